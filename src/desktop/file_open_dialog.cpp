#include "desktop/file_open_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>

namespace vx {
namespace {

QStringList split_patterns(const std::string& list) {
    return QString::fromStdString(list).split(';', Qt::SkipEmptyParts);
}

}  // namespace

FileOpenDialog::FileOpenDialog(QWidget* parent, const FileSelectSettings& settings)
    : QFileDialog(parent, QString::fromStdString(settings.title), QString::fromStdString(settings.directory)),
      patterns_(split_patterns(settings.patternList)),
      restrictExtension_(settings.restrictExtension),
      allowCancel_(settings.allowCancel) {
    // The toolkit's own dialog: a desktop's native one ignores most of these settings.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setOption(QFileDialog::ReadOnly, !settings.allowNewFolder);
    QStringList filters = patterns_;
    if (!restrictExtension_) filters << "*";
    setNameFilters(filters);
    selectNameFilter(QString::fromStdString(settings.defaultPattern));
    if (settings.loadButton) setLabelText(QFileDialog::Accept, "Load");
    if (settings.restrictDirectory) {
        const QString start = QFileInfo(QString::fromStdString(settings.directory)).absoluteFilePath();
        connect(this, &QFileDialog::directoryEntered, this, [this, start](const QString& dir) {
            if (QFileInfo(dir).absoluteFilePath() != start) setDirectory(start);
        });
    }
    if (!allowCancel_)
        if (auto* buttons = findChild<QDialogButtonBox*>())
            if (auto* cancel = buttons->button(QDialogButtonBox::Cancel)) cancel->hide();
}

void FileOpenDialog::accept() {
    for (const QString& chosen : selectedFiles()) {
        const QFileInfo file(chosen);
        // A folder typed into the name field is entered, not taken.
        if (restrictExtension_ && !file.isDir() && !QDir::match(patterns_, file.fileName())) return;
    }
    QFileDialog::accept();
}

void FileOpenDialog::reject() {
    if (allowCancel_) QFileDialog::reject();
}

int file_select_popup(QWidget* parent, const FileSelectSettings& settings, std::string& path) {
    FileOpenDialog dialog(parent, settings);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
    path = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath().toStdString();
    return 1;
}

}  // namespace vx
