/*
 * Loads the charts module when it is first needed, and shows a modal warning if that fails.
 */
#include "desktop/chart_windows.h"

#include <QMessageBox>

#include "desktop/private_module.h"

namespace vx {

const ChartWindowMakers* chart_window_makers(QWidget* parent) {
    static const ChartWindowMakers* makers = nullptr;
    if (makers) return makers;
    std::string error;
    // Only a successful load is remembered; after a failure the next call tries again and may warn
    // again.
    if (auto* entry = reinterpret_cast<const ChartWindowMakers* (*)()>(
            private_module_symbol(kChartsModule, kChartsEntry, error)))
        return makers = entry();
    QMessageBox box(QMessageBox::Warning, "Charts",
                    "The charts cannot be shown: the program is not installed whole.\n" + QString::fromStdString(error),
                    QMessageBox::Ok, parent);
    box.exec();
    return nullptr;
}

}  // namespace vx
