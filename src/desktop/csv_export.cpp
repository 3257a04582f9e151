#include "desktop/csv_export.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

namespace vx {

void export_csv(QWidget* parent, DataFiles& files, const QString& title, const QString& fileName,
                const QString& what, const std::function<std::string()>& text) {
    const std::string folder = files.dataDirectory();
    std::string notMade;  // the dialog then opens where it can, and the user picks a folder
    files.makeDirectory(folder, notMade);

    QFileDialog dialog(parent, title, QString::fromStdString(folder));
    // The toolkit's own dialog, as for opening data files; it asks before replacing a file.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter("CSV files (*.csv)");
    dialog.setDefaultSuffix("csv");
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;

    const QString path = dialog.selectedFiles().first();
    std::string error;
    if (files.replaceWhole(QFile::encodeName(path).toStdString(), text(), error)) return;
    QMessageBox box(QMessageBox::Warning, "File error",
                    QString("%1 was not saved to %2.\n%3").arg(what, path, QString::fromStdString(error)),
                    QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace vx
