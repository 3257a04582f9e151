#pragma once
// The text beside a check or option box: a click on it is a click on the box.
#include <QLabel>

class QAbstractButton;

namespace vx {

class BoxLabel : public QLabel {
public:
    BoxLabel(const QString& text, QWidget* parent, QAbstractButton& box);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QAbstractButton& box_;
};

}  // namespace vx
