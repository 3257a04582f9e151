#pragma once
// The window and its toolkit operations on Qt Widgets.
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "desktop/window_builder.h"
#include "window/ui.h"

class QEventLoop;
class QImage;

namespace vx {

class MainWindow;

class QtUi : public Ui {
public:
    // Images are looked for in `imageFolders`, in order.
    explicit QtUi(QStringList imageFolders);
    ~QtUi() override;

    void setEventHandler(UiEvents* handler) override { handler_ = handler; }
    int loadWindow() override;
    int showWindow() override;
    void runEventLoop() override;
    void quitEventLoop(int code) override;
    void discardWindow() override;

    void setValue(int control, std::string_view text) override;
    void setValue(int control, double value) override;
    void setValue(int control, int value) override;
    void getValue(int control, float& value) override;
    void getValue(int control, int& value) override;

    void setAttribute(int control, Attribute attr, int value) override;
    void setAttribute(int control, Attribute attr, double value) override;
    void setAttribute(int control, Attribute attr, std::string_view value) override;
    void getAttribute(int control, Attribute attr, int& value) override;

    void setWindowTitle(std::string_view title) override;
    void setFocus(int control) override;
    void showImage(int control, std::string_view path) override;
    void showMessage(std::string_view title, std::string_view message) override;
    void showNotice(std::string_view title, std::string_view message) override;
    int chooseFile(const FileSelectSettings& settings, std::string& path) override;
    int chooseSaveFile(const FileSelectSettings& settings, std::string& path) override;
    bool ask(std::string_view title, std::string_view question, std::string_view yes, std::string_view no) override;

    // The window and the widget of a control, for looking at them; null before loading.
    QWidget* window() const;
    QWidget* widget(int control) const;
    // The separate label of a box or numeric field.
    QWidget* label(int control) const;
    // The image file a button or picture shows; empty while it shows none.
    QString imageFile(int control) const;
    bool timerActive() const { return timer_.isActive(); }

    // Once the window's first paint is done: for work the user need not wait for.
    std::function<void()> afterFirstPaint;

private:
    QtControl* find(int control);
    void commit(int control);
    void setImage(int control, std::string_view name);
    void putImage(QtControl& control, const QString& file, const QImage& image);

    QStringList imageFolders_;
    UiEvents* handler_ = nullptr;
    std::unique_ptr<MainWindow> window_;
    std::map<int, QtControl> controls_;
    QTimer timer_;
    QEventLoop* loop_ = nullptr;
    QPointer<QMessageBox> notice_;
    bool quitRequested_ = false;
};

}  // namespace vx
