#pragma once
// A label of plain text that changes often, drawn and measured as a QLabel
// draws and measures plain text. A QLabel's new text lays its whole window
// out again, even when it needs the same room; this one asks for a new
// layout only when its size hint changes, which for figures of the same
// number of digits is seldom.
#include <QString>
#include <QWidget>

namespace vx {

class SteadyLabel : public QWidget {
    Q_OBJECT
public:
    explicit SteadyLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QSize measured() const;

    QString text_;
    mutable QSize hint_;  // invalid until first asked
};

}  // namespace vx
