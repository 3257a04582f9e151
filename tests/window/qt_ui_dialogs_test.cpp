// The window's popups, file dialog and image files, offscreen.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "desktop/qt_ui.h"
#include "record/file_name.h"
#include "tests/support/modal_dialogs.h"

namespace vx {
namespace {

using test::when_modal;

// As the user does: the name typed into the dialog's name field, in place
// of what was picked in the list before.
void type_name(QFileDialog* dialog, const char* name) {
    // Both widgets are looked up by the object names Qt gives them inside its own dialog, so this
    // needs the widget dialog and not the platform's. A failed check returns from this helper
    // alone; the calling handler goes on.
    auto* list = dialog->findChild<QAbstractItemView*>("listView");
    auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(list && field);
    list->clearSelection();
    field->setText(name);
}

// WriteOnly truncates, so writing the same name again before the next test is fine. The file is
// closed, and so flushed, when the QFile goes out of scope.
void touch(const QString& path, const QByteArray& bytes = "x") {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

FileSelectSettings csv_settings(const QString& dir) {
    FileSelectSettings s;
    s.directory = dir.toStdString();
    s.pattern = kDataFilePattern;
    s.title = "Open a data file in the spreadsheet program";
    return s;
}

}  // namespace

// The popup and dialog tests arm when_modal before the call that opens the dialog, since that call
// returns after the dialog is closed. The handler copies what it saw into locals, because the
// dialog may be gone by the time they are compared. The one folder serves the whole class, and
// init writes its files again before each test.
class QtUiDialogsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // One name that the data file pattern takes and three that it has to refuse. mkpath also
    // succeeds when the folder is there already, as it is from the second test on.
    void init() {
        QVERIFY(dir.isValid());
        touch(dir.filePath("R240303-0905-07.csv"));
        touch(dir.filePath("notes.txt"));
        touch(dir.filePath("results-2024-03-03.csv"));
        touch(dir.filePath("captures.csv"));
        QVERIFY(QDir(dir.path()).mkpath("sub"));
    }

    void messagePopupIsModalWithOneButton() {
        QtUi ui({});
        QString title, text;
        int buttons = 0;
        bool modal = false;
        when_modal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            title = box->windowTitle(), text = box->text(), buttons = box->buttons().size();
            modal = box->isModal();
            box->buttons().first()->click();
        });
        ui.showMessage("Connect error", "Check USB cable connection!");
        QCOMPARE(title, QString("Connect error"));
        QCOMPARE(text, QString("Check USB cable connection!"));
        QCOMPARE(buttons, 1);
        QVERIFY(modal);
    }

    void fileDialogHonoursItsSettingsAndTakesDataFilesOnly() {
        QtUi ui({});
        const QString start = QFileInfo(dir.path()).absoluteFilePath();
        // Starts as false, so the check at the end also fails when the handler did not run this
        // far.
        bool txtRefused = false;
        when_modal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Open a data file in the spreadsheet program"));
            QCOMPARE(dialog->directory().absolutePath(), start);
            QCOMPARE(dialog->nameFilters(), QStringList{kDataFilePattern});
            QCOMPARE(dialog->labelText(QFileDialog::Accept), QString("Load"));
            QVERIFY(dialog->testOption(QFileDialog::ReadOnly));  // no new folders
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
            // Other folders are open to the user.
            dialog->setDirectory(start + "/sub");
            // Qt sends directoryEntered when the user walks into a folder. Sent here by hand after
            // setDirectory, it would let a handler that forces the dialog back to its start folder
            // show up in the next comparison.
            emit dialog->directoryEntered(start + "/sub");
            QCOMPARE(dialog->directory().absolutePath(), start + "/sub");
            dialog->setDirectory(start);
            type_name(dialog, "notes.txt");
            // accept is protected in QFileDialog but public in QDialog. The call through the base
            // is virtual, so the file dialog's own check of the name still runs.
            static_cast<QDialog*>(dialog)->accept();
            txtRefused = dialog->isVisible();
            // A results log and an export are CSV files, but no data files.
            for (const char* other : {"results-2024-03-03.csv", "captures.csv"}) {
                type_name(dialog, other);
                static_cast<QDialog*>(dialog)->accept();
                // Stays true while the dialog is still open after each refused name, the two CSV
                // files included. One name that closes the dialog turns it false for good.
                txtRefused = txtRefused && dialog->isVisible();
            }
            type_name(dialog, "R240303-0905-07.csv");
            static_cast<QDialog*>(dialog)->accept();
        });
        std::string path;
        QCOMPARE(ui.chooseFile(csv_settings(dir.path()), path), 1);
        QVERIFY(txtRefused);
        QCOMPARE(QString::fromStdString(path), start + "/R240303-0905-07.csv");
    }

    void cancellingGivesZeroAndNoPath() {
        QtUi ui({});
        when_modal([](QWidget* w) {
            auto* buttons = w->findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
            QVERIFY(cancel && cancel->isVisible());
            cancel->click();
        });
        // Filled beforehand, so that a cancelled dialog which clears the path would be noticed as
        // well as one which sets it.
        std::string path = "untouched";
        QCOMPARE(ui.chooseFile(csv_settings(dir.path()), path), 0);
        QCOMPARE(path, std::string("untouched"));
    }

    void imagesThatCannotBeReadLeaveTheControlAsItIs() {
        // The file exists but holds text, so it fails when it is decoded; missing.png below fails
        // because there is no such file. Both have to leave the image from loading in place.
        touch(dir.filePath("power-on.png"), "not an image");
        QtUi ui({dir.path(), VX_SOURCE_DIR "/icon"});
        QVERIFY(ui.loadWindow() >= 0);
        const QString atLoad = ui.imageFile(SW_POWER);
        QVERIFY(atLoad.endsWith("/power_key.png"));

        ui.setAttribute(SW_POWER, ATTR_IMAGE_FILE, std::string_view("icon/power-on.png"));
        QCOMPARE(ui.imageFile(SW_POWER), atLoad);
        ui.setAttribute(SW_POWER, ATTR_IMAGE_FILE, std::string_view("icon/missing.png"));
        QCOMPARE(ui.imageFile(SW_POWER), atLoad);
        ui.setAttribute(SW_POWER, ATTR_IMAGE_FILE, std::string_view("icon/power-off.png"));
        // A readable image does replace the one before. Without this check the two comparisons
        // above would also hold if the attribute were simply ignored.
        QVERIFY(ui.imageFile(SW_POWER).endsWith("/power-off.png"));

        // The good image goes in first, so that the missing one after it has something to leave in
        // place.
        ui.showImage(PICTURE_LIMITS_ALARM, "icon/limits-crossed.png");
        QVERIFY(ui.imageFile(PICTURE_LIMITS_ALARM).endsWith("/limits-crossed.png"));
        ui.showImage(PICTURE_LIMITS_ALARM, "icon/missing.png");
        QVERIFY(ui.imageFile(PICTURE_LIMITS_ALARM).endsWith("/limits-crossed.png"));
    }
};

}  // namespace vx

QTEST_MAIN(vx::QtUiDialogsTest)
#include "qt_ui_dialogs_test.moc"
