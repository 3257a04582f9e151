/*
 * Carries out the Ui calls on Qt widgets and passes what the user does back to one handler. Calls
 * name a control by number, which is looked up in controls_; loadWindow fills that map,
 * discardWindow empties it, and a number it lacks leaves the call without effect. The handler is
 * tested at each event, so it may be set before or after loading. The window must be loaded before
 * it can be shown, and a quit is remembered even when no event loop is running yet.
 */
#include "desktop/qt_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <future>

#include "desktop/file_open_dialog.h"
#include "desktop/image_files.h"
#include "desktop/main_window.h"
#include "desktop/numeric_field.h"
#include "desktop/picture_button.h"
#include "window/control_ids.h"

namespace vx {
namespace {

constexpr int kTickMs = 100;

// A string_view need not end in a null character, so its length is passed along.
QString to_qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Null for a missing control as well as for one of another kind, so callers need a single test.
NumericField* numeric_of(const QtControl* c) { return c ? dynamic_cast<NumericField*>(c->widget) : nullptr; }

// Goes by the control's kind, not the widget's class: a PictureButton is a QAbstractButton too,
// but must not be checked or read like a box.
QAbstractButton* box_of(const QtControl* c) {
    if (!c || (c->def->kind != Kind::CheckBox && c->def->kind != Kind::OptionBox)) return nullptr;
    return static_cast<QAbstractButton*>(c->widget);
}

}  // namespace

QtUi::QtUi(QStringList imageFolders) : imageFolders_(std::move(imageFolders)) {
    // Qt's default coarse timer may be off by 5 percent, which would be 5 ms here.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    // The timer acts as a control without a widget: its ticks go out under TICK_TIMER, and
    // ATTR_ENABLED on that number starts and stops it.
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        if (handler_) handler_->controlEvent(TICK_TIMER, EVENT_TIMER_TICK, 0, 0);
    });
}

QtUi::~QtUi() = default;

int QtUi::loadWindow() {
    // Qt aborts when a widget is made without a QApplication, so this has to be tested before the
    // first one.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return -1;
    // Decoded on a thread of their own while the controls are made.
    std::future<std::vector<WindowImage>> images =
        std::async(std::launch::async, read_window_images, imageFolders_);
    window_ = std::make_unique<MainWindow>();
    window_->setWindowTitle(kWindowTitle);
    // The program's icon for every window it opens.
    QIcon icon;
    for (const QString& file : find_program_icons(imageFolders_)) icon.addFile(file);
    QGuiApplication::setWindowIcon(icon);
    window_->setFixedSize(kClientWidth, kClientHeight);
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(kWindowBackground));
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
    window_->onClose = [this] {
        if (handler_) handler_->windowEvent(EVENT_CLOSE, 0, 0);
    };
    window_->onRightClick = [this] {
        if (handler_) handler_->windowEvent(EVENT_RIGHT_CLICK, 0, 0);
    };
    window_->onKey = [this](int keyCode) {
        if (handler_) handler_->windowEvent(EVENT_KEYPRESS, keyCode, 0);
    };
    window_->onFirstPaint = [this] {
        if (afterFirstPaint) afterFirstPaint();
    };
    // User input goes through QtUi::commit, which holds back what a dimmed control or an indicator
    // reports.
    controls_ = build_controls(*window_, [this](int control) { commit(control); });
    std::vector<QWidget*> focusOrder;
    // at() throws for a control that build_controls did not make, so the tab order may name
    // existing controls only.
    for (int control : tab_order()) focusOrder.push_back(controls_.at(control).widget);
    window_->setFocusOrder(std::move(focusOrder));
    // get() waits for the decoding thread. That thread delivers QImages, which may be used outside
    // the GUI thread; putImage turns them into pixmaps here, on the GUI thread.
    for (const WindowImage& read : images.get()) putImage(controls_.at(read.control), read.file, read.image);
    return 1;
}

int QtUi::showWindow() {
    if (!window_) return -1;
    window_->show();
    return 0;
}

void QtUi::runEventLoop() {
    // A quit asked for before the loop runs would otherwise be lost and the loop would not end.
    // The flag is not reset, so a later call returns at once too.
    if (quitRequested_) return;
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    // The loop lives on this stack frame; a later quitEventLoop must not reach it.
    loop_ = nullptr;
}

void QtUi::quitEventLoop(int code) {
    quitRequested_ = true;
    if (loop_) loop_->exit(code);
}

void QtUi::discardWindow() {
    // The timer stops first, so no tick reaches the handler for a window that is going. The map
    // holds plain pointers to widgets and is emptied before the window is destroyed.
    timer_.stop();
    controls_.clear();
    window_.reset();
}

QtControl* QtUi::find(int control) {
    auto it = controls_.find(control);
    return it == controls_.end() ? nullptr : &it->second;
}

void QtUi::commit(int control) {
    const QtControl* c = find(control);
    // The last gate before the handler: it is tested here, at the time of the event, because a
    // control can be dimmed or made an indicator at any moment.
    if (!handler_ || !c || !c->widget || !c->widget->isEnabled() || c->mode == CONTROL_INDICATOR) return;
    handler_->controlEvent(control, EVENT_COMMIT, 0, 0);
}

void QtUi::setImage(int control, std::string_view name) {
    QtControl* c = find(control);
    if (!c) return;
    const QString file = find_image(to_qt(name), imageFolders_);
    // An unknown name keeps the present picture. A file already shown is not read again, so
    // callers may repeat a name at little cost, but a changed file under the same name is not
    // noticed.
    if (file.isEmpty() || file == c->imageFile) return;
    putImage(*c, file, QImageReader(file).read());
}

void QtUi::putImage(QtControl& c, const QString& file, const QImage& image) {
    // An image that could not be decoded leaves the old one in place. imageFile then still names
    // what is shown, so asking for the same file again makes another attempt.
    if (image.isNull()) return;
    if (auto* button = dynamic_cast<PictureButton*>(c.widget)) button->setImage(QPixmap::fromImage(image));
    else if (auto* picture = qobject_cast<QLabel*>(c.widget)) picture->setPixmap(QPixmap::fromImage(image));
    else return;
    c.imageFile = file;
}

void QtUi::setValue(int control, std::string_view text) {
    if (QtControl* c = find(control)) set_text(*c, to_qt(text));
}

void QtUi::setValue(int control, double value) {
    if (auto* field = numeric_of(find(control))) field->setValue(value);
}

void QtUi::setValue(int control, int value) {
    const QtControl* c = find(control);
    // For a box any nonzero value means checked, 2 as well as 1; a numeric field takes the number
    // itself.
    if (auto* box = box_of(c)) box->setChecked(value != 0);
    else if (auto* field = numeric_of(c)) field->setValue(value);
}

// The variable stays as it was when the control is not numeric, so the caller should give it a
// value first. The overload for boxes does the same.
void QtUi::getValue(int control, float& value) {
    if (auto* field = numeric_of(find(control))) value = field->value();
}

void QtUi::getValue(int control, int& value) {
    if (auto* box = box_of(find(control))) value = box->isChecked() ? 1 : 0;
}

void QtUi::setAttribute(int control, Attribute attr, int value) {
    if (control == TICK_TIMER && attr == ATTR_ENABLED) {
        // Starting a timer that already runs begins its 100 ms anew.
        if (value) timer_.start();
        else timer_.stop();
        return;
    }
    QtControl* c = find(control);
    if (!c || !c->widget) return;
    switch (attr) {
    case ATTR_DIMMED:
        c->widget->setEnabled(!value);
        if (c->label) c->label->setEnabled(!value);
        break;
    case ATTR_CONTROL_MODE:
        c->mode = value;
        // A numeric indicator becomes read-only instead of disabled, so its digits are not greyed;
        // only its arrows are disabled.
        if (auto* field = numeric_of(c)) field->setOperable(value != CONTROL_INDICATOR);
        if (auto* box = box_of(c)) {
            // An indicator box shows its state and ignores the user: no
            // clicks, and no focus for keys to reach it, also when it had it.
            const bool indicator = value == CONTROL_INDICATOR;
            box->setAttribute(Qt::WA_TransparentForMouseEvents, indicator);
            box->setFocusPolicy(indicator ? Qt::NoFocus : Qt::StrongFocus);
            if (indicator) box->clearFocus();
        }
        break;
    case ATTR_TEXT_COLOR: set_text_color(*c, value); break;
    case ATTR_TEXT_JUSTIFY:
        // Other justifications leave the alignment as it is, so right alignment is not undone
        // here.
        if (value == JUSTIFY_RIGHT) set_right_aligned(*c);
        break;
    case ATTR_PRECISION:
        if (auto* field = numeric_of(c)) field->setDigits(value);
        break;
    case ATTR_MIN_VALUE:
    case ATTR_MAX_VALUE: setAttribute(control, attr, static_cast<double>(value)); break;
    case ATTR_IMAGE_FILE:
    case ATTR_ENABLED: break;
    }
}

void QtUi::setAttribute(int control, Attribute attr, double value) {
    // The two numeric overloads hand over to each other without looping: limits go from int to
    // double, all else from double to int. The cast cuts toward zero, so 2.9 becomes 2.
    if (attr != ATTR_MIN_VALUE && attr != ATTR_MAX_VALUE)
        return setAttribute(control, attr, static_cast<int>(value));
    auto* field = numeric_of(find(control));
    if (!field) return;
    if (attr == ATTR_MIN_VALUE) field->setMinimum(value);
    else field->setMaximum(value);
}

void QtUi::setAttribute(int control, Attribute attr, std::string_view value) {
    if (attr == ATTR_IMAGE_FILE) setImage(control, value);
}

// Attributes without an answer here, the limits among them, leave `value` untouched, as an unknown
// control does.
void QtUi::getAttribute(int control, Attribute attr, int& value) {
    if (control == TICK_TIMER && attr == ATTR_ENABLED) {
        value = timer_.isActive() ? 1 : 0;
        return;
    }
    const QtControl* c = find(control);
    if (!c || !c->widget) return;
    switch (attr) {
    case ATTR_DIMMED: value = c->widget->isEnabled() ? 0 : 1; break;
    case ATTR_CONTROL_MODE: value = c->mode; break;
    case ATTR_TEXT_COLOR: value = c->textColor; break;
    case ATTR_PRECISION:
        if (auto* field = numeric_of(c)) value = field->digits();
        break;
    default: break;
    }
}

void QtUi::setWindowTitle(std::string_view title) {
    if (window_) window_->setWindowTitle(to_qt(title));
}

void QtUi::setFocus(int control) {
    if (const QtControl* c = find(control); c && c->widget) c->widget->setFocus();
}

void QtUi::showImage(int control, std::string_view path) { setImage(control, path); }

void QtUi::showMessage(std::string_view title, std::string_view message) {
    QWidget* parent = window_ && window_->isVisible() ? window_.get() : nullptr;
    QMessageBox box(QMessageBox::NoIcon, to_qt(title), to_qt(message), QMessageBox::Ok, parent);
    // Qt would otherwise guess the format and could take a message containing angle brackets for
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtUi::showNotice(std::string_view title, std::string_view message) {
    // Messages that come while a notice is open are added to it instead of piling up windows. The
    // visibility test also covers a box that is closed but not yet deleted.
    if (notice_ && notice_->isVisible()) {
        notice_->setText(notice_->text() + "\n\n" + to_qt(message));
        return;
    }
    QWidget* parent = window_ && window_->isVisible() ? window_.get() : nullptr;
    notice_ = new QMessageBox(QMessageBox::Warning, to_qt(title), to_qt(message), QMessageBox::Ok, parent);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWindowModality(Qt::NonModal);
    // The box deletes itself when closed, and notice_, being a QPointer, becomes null with it.
    notice_->setAttribute(Qt::WA_DeleteOnClose);
    // Unlike showMessage, this returns at once and the program goes on while the notice stands.
    notice_->show();
}

int QtUi::chooseFile(const FileSelectSettings& settings, std::string& path) {
    return file_select_popup(window_.get(), settings, path);
}

int QtUi::chooseSaveFile(const FileSelectSettings& settings, std::string& path) {
    return file_save_popup(window_.get(), settings, path);
}

bool QtUi::ask(std::string_view title, std::string_view question, std::string_view yes, std::string_view no) {
    QWidget* parent = window_ && window_->isVisible() ? window_.get() : nullptr;
    QMessageBox box(QMessageBox::Question, to_qt(title), to_qt(question), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    // The safe answer first: it is the default, and what Escape and closing give.
    QPushButton* safe = box.addButton(to_qt(no), QMessageBox::RejectRole);
    QPushButton* chosen = box.addButton(to_qt(yes), QMessageBox::DestructiveRole);
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
    box.exec();
    // Every way out but the yes button counts as no.
    return box.clickedButton() == chosen;
}

QWidget* QtUi::window() const { return window_.get(); }

QWidget* QtUi::widget(int control) const {
    auto it = controls_.find(control);
    return it == controls_.end() ? nullptr : it->second.widget;
}

QWidget* QtUi::label(int control) const {
    auto it = controls_.find(control);
    return it == controls_.end() ? nullptr : it->second.label;
}

QString QtUi::imageFile(int control) const {
    auto it = controls_.find(control);
    return it == controls_.end() ? QString() : it->second.imageFile;
}

}  // namespace vx
