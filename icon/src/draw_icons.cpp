// Draws the window's images: the button faces, the two alarm marks, the
// banner and the probe; and, given a second folder, the program's icon for
// the desktop in the icon theme's sizes (SIZExSIZE/apps/vx350-monitor.png).
// Usage: draw_icons ICON_FOLDER [APP_ICON_FOLDER]
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

const QColor kGlyph(0xFF, 0xFF, 0xFF);
const QColor kWindow(0xEC, 0xE9, 0xD8);
const QColor kGreen(0x2E, 0x9E, 0x3E);
const QColor kIdle(0x6E, 0x6E, 0x6E);
const QColor kSlate(0x3A, 0x4A, 0x6A);
const QColor kAmber(0xF0, 0xA0, 0x20);
const QColor kRed(0xD8, 0x3A, 0x2E);
const QColor kBlue(0x20, 0x60, 0xC0);
const QColor kTeal(0x2A, 0x8A, 0x8A);
const QColor kIndigo(0x4A, 0x4A, 0xA0);

using Glyph = std::function<void(QPainter&, const QColor&)>;

QString folder;
bool failed = false;

void save(const QImage& image, const char* name) {
    QImageWriter writer(folder + "/" + name);
    if (!writer.write(image)) {
        std::fprintf(stderr, "draw_icons: %s: %s\n", name, qPrintable(writer.errorString()));
        failed = true;
    }
}

// Every button face: a rounded tile in the state's colour with a light glyph.
QImage tile(const QColor& base, const QColor& glyphColor, const Glyph& glyph) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, 32);
    shade.setColorAt(0, base.lighter(135));
    shade.setColorAt(1, base.darker(115));
    p.setPen(QPen(base.darker(160), 1));
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    glyph(p, glyphColor);
    return image;
}

void power_glyph(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(8, 9, 16, 16), 120 * 16, 300 * 16);
    p.drawLine(QPointF(16, 6), QPointF(16, 15));
}

void bolt_glyph(QPainter& p, const QColor& c) {
    QPainterPath bolt;
    bolt.moveTo(18, 5);
    bolt.lineTo(9, 18);
    bolt.lineTo(15, 18);
    bolt.lineTo(13, 27);
    bolt.lineTo(23, 13);
    bolt.lineTo(17, 13);
    bolt.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(bolt);
}

void dot_glyph(QPainter& p, const QColor& c) {
    p.setPen(QPen(kGlyph, 2));
    p.setBrush(c);
    p.drawEllipse(QPointF(16, 16), 8, 8);
}

void folder_glyph(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(6, 8, 9, 5), 1.5, 1.5);
    p.drawRoundedRect(QRectF(6, 10, 20, 15), 2, 2);
    // A sheet of cells in the folder.
    p.setPen(QPen(kBlue, 1));
    for (int x = 11; x <= 21; x += 5) p.drawLine(QPointF(x, 14), QPointF(x, 22));
    for (int y = 14; y <= 22; y += 4) p.drawLine(QPointF(9, y), QPointF(23, y));
}

void zero_glyph(QPainter& p, const QColor& c) {
    // "0" with an arrow closing in from each side.
    QFont font("DejaVu Sans", 1, QFont::Bold);
    font.setPixelSize(20);
    p.setFont(font);
    p.setPen(c);
    p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, "0");
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({QPointF(4, 12), QPointF(9, 16), QPointF(4, 20)}));
    p.drawPolygon(QPolygonF({QPointF(28, 12), QPointF(23, 16), QPointF(28, 20)}));
}

void pause_glyph(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(9, 8, 5, 16), 1, 1);
    p.drawRoundedRect(QRectF(18, 8, 5, 16), 1, 1);
}

// The mark between the two limit fields: a dash while the limits are in
// order, a red alarm when they are crossed. Opaque, on the window's colour.
QImage limit_mark(bool crossed) {
    QImage image(10, 21, QImage::Format_RGB32);
    image.fill(kWindow);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (!crossed) {
        p.setBrush(QColor(0x50, 0x50, 0x50));
        p.drawRect(QRectF(1, 9.5, 8, 2));
        return image;
    }
    p.setBrush(QColor(0xE0, 0x20, 0x20));
    p.drawRoundedRect(QRectF(0, 0, 10, 21), 3, 3);
    p.setBrush(kGlyph);
    p.drawRect(QRectF(4, 3, 2, 10));
    p.drawRect(QRectF(4, 15, 2, 2.5));
    return image;
}

// The banner's plate: pink, rounded, shading into the window's colour along `shade`.
void draw_plate(QPainter& p, const QRectF& rect, qreal radius, qreal border, const QLineF& shade) {
    QLinearGradient back(shade.p1(), shade.p2());
    back.setColorAt(0, QColor(0xFF, 0xE3, 0xF1));
    back.setColorAt(1, kWindow);
    p.setPen(QPen(QColor(0xFF, 0x95, 0xCA), border));
    p.setBrush(back);
    p.drawRoundedRect(rect, radius, radius);
}

void draw_magnet(QPainter& p) {
    // A horseshoe magnet opening upwards, N pole red, S pole blue.
    p.setPen(QPen(QColor(0x70, 0x70, 0x78), 22, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(30, 30, 70, 70), 180 * 16, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD8, 0x3A, 0x2E));
    p.drawRect(QRectF(19, 28, 22, 38));
    p.setBrush(QColor(0x20, 0x60, 0xC0));
    p.drawRect(QRectF(89, 28, 22, 38));
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    for (int r = 0; r < 3; ++r) p.drawArc(QRectF(30 - 8 * r, 6 - 6 * r + 10, 70 + 16 * r, 40 + 12 * r), 0, 180 * 16);
}

// Designed at 704 x 118 and stored at twice the size the window shows it
// (156 x 29): more pixels only cost decoding at start and scaling at each paint.
QImage banner() {
    QImage image(312, 58, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(312.0 / 704, 58.0 / 118);
    draw_plate(p, QRectF(2, 2, 700, 114), 18, 4, QLineF(0, 0, 704, 0));
    draw_magnet(p);
    QFont font("DejaVu Sans", 1, QFont::Bold);
    font.setPixelSize(78);
    p.setFont(font);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.drawText(QRectF(140, 0, 550, 118), Qt::AlignVCenter | Qt::AlignLeft, "VX-350lab");
    return image;
}

// The banner's magnet on a tile of the banner's colours, drawn on a 128-unit
// canvas and scaled to the size asked for.
QImage app_icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 128.0, size / 128.0);
    draw_plate(p, QRectF(4, 4, 120, 120), 22, 6, QLineF(0, 0, 0, 128));
    // The magnet with its field lines spans x 19 to 111 and y 4 to 111.
    p.translate(-1, 6.5);
    draw_magnet(p);
    return image;
}

QImage probe() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Cable, handle, shaft and the sensing tip, from bottom left to top right.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2, Qt::SolidLine, Qt::RoundCap));
    QPainterPath cable;
    cable.moveTo(9, 23);
    cable.cubicTo(4, 26, 6, 30, 1, 31);
    p.drawPath(cable);
    p.translate(16, 16);
    p.rotate(-45);
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
    p.setBrush(QColor(0x40, 0x40, 0x48));
    p.drawRoundedRect(QRectF(-13, -3.5, 12, 7), 2, 2);
    p.setBrush(QColor(0xC0, 0xC0, 0xC8));
    p.drawRect(QRectF(-1, -1.5, 13, 3));
    p.setBrush(kAmber);
    p.drawRoundedRect(QRectF(11, -2.5, 5, 5), 1, 1);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: draw_icons ICON_FOLDER [APP_ICON_FOLDER]\n");
        return 2;
    }
    folder = QString::fromLocal8Bit(argv[1]);

    const QImage powerOff = tile(kIdle, QColor(0xD8, 0xD8, 0xD8), power_glyph);
    const QImage triggerIdle = tile(kSlate, QColor(0xE8, 0xE0, 0xA0), bolt_glyph);
    const QImage recordIdle = tile(kIdle, kRed, dot_glyph);

    save(tile(kGreen, kGlyph, power_glyph), "power-on.png");
    save(powerOff, "power-off.png");
    save(triggerIdle, "trigger.png");
    save(tile(kAmber, kGlyph, bolt_glyph), "trigger-lit.png");
    save(recordIdle, "record-idle.png");
    save(tile(kRed, kGlyph, dot_glyph), "record-running.png");
    save(limit_mark(false), "limits-in-order.png");
    save(limit_mark(true), "limits-crossed.png");

    // The faces at load show the idle states.
    save(powerOff, "power_key.png");
    save(triggerIdle, "trigger_key.png");
    save(recordIdle, "record_key.png");
    save(tile(kBlue, kGlyph, folder_glyph), "open.png");
    save(tile(kTeal, kGlyph, zero_glyph), "zero.png");
    save(tile(kIndigo, kGlyph, pause_glyph), "hold.png");
    save(banner(), "banner.png");
    save(probe(), "probe.png");

    if (argc == 3) {
        folder = QString::fromLocal8Bit(argv[2]);
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString apps = QString("%1x%1/apps").arg(size);
            if (!QDir(folder).mkpath(apps)) failed = true;
            save(app_icon(size), qPrintable(apps + "/vx350-monitor.png"));
        }
    }
    return failed ? 1 : 0;
}
