/*
 * Paints the button's bevel in the current style and lays the image over it, without the button's
 * own text or icon.
 */
#include "desktop/picture_button.h"

#include <QPixmap>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace vx {
namespace {

constexpr int kImageSize = 32;
constexpr int kImageMargin = 3;

}  // namespace

PictureButton::PictureButton(QWidget* parent) : QPushButton(parent) {}

void PictureButton::setImage(const QPixmap& image) {
    // Kept as an icon so that QIcon can derive the disabled look from the same picture.
    image_ = QIcon(image);
    update();
}

void PictureButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    if (image_.isNull()) return;
    const QRect place(kImageMargin, (height() - kImageSize) / 2, kImageSize, kImageSize);
    image_.paint(&painter, place, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

}  // namespace vx
