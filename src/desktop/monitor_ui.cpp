#include "desktop/monitor_ui.h"

#include "window/control_ids.h"

namespace vx {

MonitorUi::MonitorUi(QStringList imageFolders, DataFiles& files, TrendClock& clock, const LocalTimeZone& zone,
                     Launcher& launcher)
    : QtUi(std::move(imageFolders)), feed_(history_, clock), viewer_(feed_, files, zone, launcher) {
    feed_.setView(&viewer_);
}

int MonitorUi::loadWindow() {
    const int loaded = QtUi::loadWindow();
    if (loaded >= 0) viewer_.attach(*window(), *widget(DISPLAY_READING));
    return loaded;
}

void MonitorUi::discardWindow() {
    viewer_.close();
    QtUi::discardWindow();
}

}  // namespace vx
