#pragma once
// Exports as CSV files: where to, asked in the data folder first, and a
// failure told with the file's name.
#include <QString>
#include <functional>
#include <string>

#include "record/data_files.h"

class QWidget;

namespace vx {

// Asks for the file, then writes what `text` gives at that moment: what is
// exported may have grown while the dialog was open. `what` names it in a
// failure, such as "The trend".
void export_csv(QWidget* parent, DataFiles& files, const QString& title, const QString& fileName,
                const QString& what, const std::function<std::string()>& text);

}  // namespace vx
