// Draws the program's icon for the desktop in every size the icon theme
// keeps. Usage: draw_app_icon FOLDER  (writes FOLDER/SIZExSIZE/apps/vx350-monitor.png)
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// Drawn on a 256-unit canvas, scaled down to each size.
constexpr double kCanvas = 256.0;

const QColor kBackTop(0xFF, 0xE3, 0xF1);
const QColor kBackBottom(0xEC, 0xE9, 0xD8);
const QColor kBorder(0xFF, 0x95, 0xCA);
const QColor kSteel(0x70, 0x70, 0x78);
const QColor kNorth(0x20, 0x60, 0xC0);
const QColor kSouth(0xD8, 0x3A, 0x2E);
const QColor kFieldLine(0x50, 0x50, 0x50);

// A horseshoe magnet opening upwards with its field lines over the gap, on
// the banner's colours, so the window and its icon look alike.
void draw_icon(QPainter& p, int size) {
    QLinearGradient back(0, 0, 0, kCanvas);
    back.setColorAt(0, kBackTop);
    back.setColorAt(1, kBackBottom);
    p.setPen(QPen(kBorder, 12));
    p.setBrush(back);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    p.setPen(QPen(kSteel, 52, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(62, 70, 132, 132), 180 * 16, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kNorth);
    p.drawRect(QRectF(36, 84, 52, 54));
    p.setBrush(kSouth);
    p.drawRect(QRectF(168, 84, 52, 54));

    // Thin lines vanish at the small sizes; two bold ones read better there.
    const int lines = size < 32 ? 2 : 3;
    const double width = size < 32 ? 14 : 8;
    p.setPen(QPen(kFieldLine, width, size < 32 ? Qt::SolidLine : Qt::DashLine, Qt::RoundCap));
    // From the top of one pole to the top of the other, innermost first.
    const double poleTop = 84;
    for (int r = 0; r < lines; ++r) {
        const double spread = static_cast<double>(r) / (lines - 1);
        const double rx = 44 + 50 * spread, ry = 24 + 40 * spread;
        p.drawArc(QRectF(128 - rx, poleTop - ry, 2 * rx, 2 * ry), 0, 180 * 16);
    }
}

QImage icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kCanvas, size / kCanvas);
    draw_icon(p, size);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_app_icon FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool failed = false;
    for (int size : kSizes) {
        const QString apps = QString("%1x%1/apps").arg(size);
        const QString name = apps + "/vx350-monitor.png";
        if (!folder.mkpath(apps) || !icon(size).save(folder.filePath(name), "PNG")) {
            std::fprintf(stderr, "draw_app_icon: cannot write %s\n", qPrintable(folder.filePath(name)));
            failed = true;
        }
    }
    return failed ? 1 : 0;
}
