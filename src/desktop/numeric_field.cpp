/*
 * Keeps a single-precision value beside the text that shows it at a chosen number of digits. Typed
 * text, arrow clicks and calls from the program all end in setValue, which clamps the value and
 * rewrites the text; only the user's two paths then call onCommit. The editor's modified flag
 * tells text the user typed from text the field wrote itself.
 */
#include "desktop/numeric_field.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <algorithm>

namespace vx {
namespace {

constexpr int kArrowWidth = 14;

QToolButton* make_arrow(QWidget* parent, Qt::ArrowType type) {
    auto* arrow = new QToolButton(parent);
    arrow->setArrowType(type);
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setAutoRepeat(true);
    return arrow;
}

}  // namespace

NumericField::NumericField(QWidget* parent, double minimum, double maximum, double increment, int digits)
    : QWidget(parent),
      up_(make_arrow(this, Qt::UpArrow)),
      down_(make_arrow(this, Qt::DownArrow)),
      edit_(new QLineEdit(this)),
      minimum_(minimum),
      maximum_(maximum),
      increment_(increment),
      digits_(digits) {
    // Digits with a point whatever the user's locale.
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression("[-+]?[0-9]*\\.?[0-9]*"), edit_));
    edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Focus given to the field as a whole lands in the editor.
    setFocusProxy(edit_);
    connect(edit_, &QLineEdit::returnPressed, this, [this] { commitText(); });
    // Leaving the field commits typed text only. Untouched text would round the value to the shown
    // digits: 1.2345 shown as 1.23 would become 1.23.
    connect(edit_, &QLineEdit::editingFinished, this, [this] {
        if (edit_->isModified()) commitText();
    });
    connect(up_, &QToolButton::clicked, this, [this] { step(increment_); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-increment_); });
    show_();
}

void NumericField::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    up_->setGeometry(0, 0, kArrowWidth, half);
    // The lower arrow takes the odd pixel: a height of 25 gives 12 and 13.
    down_->setGeometry(0, half, kArrowWidth, height() - half);
    edit_->setGeometry(kArrowWidth, 0, width() - kArrowWidth, height());
}

void NumericField::setValue(double value) {
    value_ = static_cast<float>(std::clamp(value, minimum_, maximum_));
    show_();
}

void NumericField::keepInRange() {
    // Bounds set one after the other can cross: going from 0..10 to 20..30, the minimum 20 lies
    // above the maximum 10 until that follows. The value waits until then, since std::clamp needs
    // ordered bounds.
    if (minimum_ <= maximum_) setValue(value_);
}

void NumericField::setMinimum(double minimum) {
    minimum_ = minimum;
    keepInRange();
}

void NumericField::setMaximum(double maximum) {
    maximum_ = maximum;
    keepInRange();
}

void NumericField::setDigits(int digits) {
    digits_ = digits;
    show_();
}

void NumericField::setOperable(bool operable) {
    edit_->setReadOnly(!operable);
    up_->setEnabled(operable);
    down_->setEnabled(operable);
}

void NumericField::setTextColor(int rgb) {
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Text, QColor::fromRgb(static_cast<QRgb>(rgb)));
    edit_->setPalette(palette);
}

QString NumericField::shownText() const { return QString::number(static_cast<double>(value_), 'f', digits_); }

void NumericField::show_() {
    edit_->setText(shownText());
    edit_->setModified(false);
}

void NumericField::commitText() {
    if (edit_->isReadOnly()) return;
    bool ok = false;
    const double entered = edit_->text().trimmed().toDouble(&ok);
    // The validator lets an empty field or a lone minus sign through; these bring the last value
    // back without a commit.
    if (!ok) return show_();
    setValue(entered);
    if (onCommit) onCommit();
}

void NumericField::step(double delta) {
    // Steps from the held value, not the shown digits: 1.26 shown as 1.3 goes up by 0.1 to 1.36.
    setValue(static_cast<double>(value_) + delta);
    if (onCommit) onCommit();
}

}  // namespace vx
