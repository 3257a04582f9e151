/*
 * Two modal file pickers, one to open and one to save, that share a settings structure and a
 * result convention: 1 with an absolute path, or 0 with the path left as it was. Opening goes
 * through a dialog subclass that checks names against the pattern on acceptance, while saving uses
 * the plain dialog.
 */
#include "desktop/file_open_dialog.h"

#include <QFileInfo>

namespace vx {

FileOpenDialog::FileOpenDialog(QWidget* parent, const FileSelectSettings& settings)
    : QFileDialog(parent, QString::fromStdString(settings.title), QString::fromStdString(settings.directory)),
      pattern_(QString::fromStdString(settings.pattern)) {
    // The toolkit's own dialog: a desktop's native one ignores the label and
    // would hand back any file.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setOption(QFileDialog::ReadOnly);  // no new folders
    // The filter only narrows what is listed; a name typed by hand gets past it, which is why
    // accept checks the pattern again.
    setNameFilter(pattern_);
    setLabelText(QFileDialog::Accept, "Load");
}

// Returning without calling the base class leaves the dialog open for another choice.
void FileOpenDialog::accept() {
    for (const QString& chosen : selectedFiles()) {
        const QFileInfo file(chosen);
        // A folder typed into the name field is entered, not taken.
        if (!file.isDir() && !QDir::match(pattern_, file.fileName())) return;
    }
    QFileDialog::accept();
}

int file_select_popup(QWidget* parent, const FileSelectSettings& settings, std::string& path) {
    FileOpenDialog dialog(parent, settings);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
    path = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath().toStdString();
    return 1;
}

int file_save_popup(QWidget* parent, const FileSelectSettings& settings, std::string& path) {
    QFileDialog dialog(parent, QString::fromStdString(settings.title), QString::fromStdString(settings.directory),
                       QString::fromStdString(settings.pattern));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added when the typed name has no suffix: "run1" becomes "run1.csv".
    dialog.setDefaultSuffix("csv");
    if (!settings.fileName.empty()) dialog.selectFile(QString::fromStdString(settings.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
    path = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath().toStdString();
    return 1;
}

}  // namespace vx
