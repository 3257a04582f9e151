#pragma once
// A command button showing a 32 x 32 image at its left; its captions are
// separate labels laid over it.
#include <QIcon>
#include <QPushButton>

namespace vx {

class PictureButton : public QPushButton {
public:
    explicit PictureButton(QWidget* parent);
    void setImage(const QPixmap& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon image_;
};

}  // namespace vx
