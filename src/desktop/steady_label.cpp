/*
 * Draws a plain string through the widget's style and reports a size hint measured from the same
 * string. The hint is cached: a new text measures at once and asks the parent for a layout only if
 * the result differs, while a font or style change just drops it, to be measured at the next
 * request.
 */
#include "desktop/steady_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace vx {
namespace {

// A QLabel's default alignment and flags.
constexpr int kAlignment = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs;

}  // namespace

SteadyLabel::SteadyLabel(QWidget* parent) : QWidget(parent) {
    // As a QLabel, for the spacing a style gives labels.
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::Label));
}

QSize SteadyLabel::sizeHint() const {
    if (!hint_.isValid()) hint_ = measured();
    return hint_;
}

// As QLabel measures plain text that does not wrap: in a box 2000 wide, not centred.
QSize SteadyLabel::measured() const {
    // Applies the style's font first; metrics taken before polishing could belong to another font.
    ensurePolished();
    const int flags = kAlignment & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const QMargins m = contentsMargins();
    const QRect box = fontMetrics().boundingRect(0, 0, 2000 - m.left() - m.right(), 2000, flags, text_);
    return QSize(box.width() + m.left() + m.right(), box.height() + m.top() + m.bottom()).expandedTo(minimumSize());
}

void SteadyLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    const QSize hint = measured();
    // A hint not yet measured is invalid and so differs from the new one: the first text set asks
    // for a layout.
    if (hint != hint_) {
        hint_ = hint;
        updateGeometry();
    }
    update();
}

void SteadyLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Text set later compares against this invalid size, so it too leads to a layout.
        hint_ = QSize();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void SteadyLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // Direction follows the text, not the widget, so right-to-left text is aligned to the right
    // edge.
    const Qt::LayoutDirection direction = text_.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags = int(QStyle::visualAlignment(direction, Qt::Alignment(kAlignment))) |
                      (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    style()->drawItemText(&painter, contentsRect(), flags, option.palette, isEnabled(), text_, foregroundRole());
}

}  // namespace vx
