#include "desktop/box_label.h"

#include <QAbstractButton>
#include <QMouseEvent>

namespace vx {

BoxLabel::BoxLabel(const QString& text, QWidget* parent, QAbstractButton& box) : QLabel(text, parent), box_(box) {
    setBuddy(&box);
}

void BoxLabel::mousePressEvent(QMouseEvent* event) {
    // Other buttons go on to the window: a right click there captures.
    if (event->button() == Qt::LeftButton) event->accept();
    else QLabel::mousePressEvent(event);
}

void BoxLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A box that lets the mouse through, an indicator, lets its label's clicks through too.
    const bool onLabel = rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && onLabel && box_.isEnabled() &&
        !box_.testAttribute(Qt::WA_TransparentForMouseEvents))
        box_.click();
    QLabel::mouseReleaseEvent(event);
}

}  // namespace vx
