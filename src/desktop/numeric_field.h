#pragma once
// A numeric field: a single-precision value kept apart from the digits it
// shows, with increment and decrement arrows at its left.
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

namespace vx {

class NumericField : public QWidget {
public:
    NumericField(QWidget* parent, double minimum, double maximum, double increment, int digits);

    float value() const { return value_; }
    // Within the range: a value outside it goes to the nearest bound.
    void setValue(double value);
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    // Changes what is shown, never the value.
    void setDigits(int digits);
    int digits() const { return digits_; }
    void setOperable(bool operable);
    void setTextColor(int rgb);
    QString shownText() const;
    QLineEdit* editor() const { return edit_; }
    QToolButton* upArrow() const { return up_; }
    QToolButton* downArrow() const { return down_; }

    // Called after the user entered a value or stepped it.
    std::function<void()> onCommit;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void show_();
    void keepInRange();
    void commitText();
    void step(double delta);

    QToolButton* up_;
    QToolButton* down_;
    QLineEdit* edit_;
    float value_ = 0.0f;
    double minimum_, maximum_, increment_;
    int digits_;
};

}  // namespace vx
