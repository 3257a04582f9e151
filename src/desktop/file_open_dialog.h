#pragma once
// The file-open dialog with every setting the caller asks for.
#include <QFileDialog>
#include <string>

#include "window/ui.h"

namespace vx {

class FileOpenDialog : public QFileDialog {
public:
    FileOpenDialog(QWidget* parent, const FileSelectSettings& settings);
    // With the extension restricted, a file outside the patterns is not taken.
    void accept() override;
    // Refused when cancelling is not allowed.
    void reject() override;

private:
    QStringList patterns_;
    bool restrictExtension_;
    bool allowCancel_;
};

// > 0 and the chosen file's full path in `path`; 0 when cancelled.
int file_select_popup(QWidget* parent, const FileSelectSettings& settings, std::string& path);

}  // namespace vx
