#pragma once
// The file-open dialog: one existing file matching the pattern, with a Load
// button.
#include <QFileDialog>
#include <string>

#include "window/ui.h"

namespace vx {

class FileOpenDialog : public QFileDialog {
public:
    FileOpenDialog(QWidget* parent, const FileSelectSettings& settings);
    // A file outside the pattern is not taken.
    void accept() override;

private:
    QString pattern_;
};

// > 0 and the chosen file's full path in `path`; 0 when cancelled.
int file_select_popup(QWidget* parent, const FileSelectSettings& settings, std::string& path);
// The same for a file to save: a new name, or an existing file the user
// agreed to replace.
int file_save_popup(QWidget* parent, const FileSelectSettings& settings, std::string& path);

}  // namespace vx
