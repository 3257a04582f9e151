#pragma once
// A sunken box filled with one colour, as the window's areas are. Its frame
// is drawn once into a picture: a repaint of a part of the box copies the
// part of the frame it touches instead of drawing the frame again.
#include <QFrame>
#include <QImage>

namespace vx {

class PanelFrame : public QFrame {
public:
    PanelFrame(QWidget* parent, const QColor& fill);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QImage frame_;  // the frame's lines on a transparent inside
};

}  // namespace vx
