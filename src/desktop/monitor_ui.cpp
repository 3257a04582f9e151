/*
 * Ties the trend and captures viewers to the life of the meter's window: they are attached once it
 * has loaded and closed before it is discarded.
 */
#include "desktop/monitor_ui.h"

#include "window/control_ids.h"

namespace vx {

MonitorUi::MonitorUi(QStringList imageFolders, DataFiles& files, TrendClock& clock, const LocalTimeZone& zone,
                     Launcher& launcher)
    : QtUi(std::move(imageFolders)), feed_(history_, clock), viewer_(feed_, files, zone, launcher), captures_(files) {
    feed_.setView(&viewer_);
}

int MonitorUi::loadWindow() {
    const int loaded = QtUi::loadWindow();
    // A negative result means that no window was made, and window() would then be null.
    if (loaded >= 0) viewer_.attach(*window(), *widget(DISPLAY_READING));
    if (loaded >= 0) captures_.attach(*window(), *widget(DISPLAY_CAPTURE));
    return loaded;
}

int MonitorUi::showWindow() {
    if (beforeShow) beforeShow();
    return QtUi::showWindow();
}

void MonitorUi::discardWindow() {
    if (beforeDiscard) beforeDiscard();
    captures_.close();
    viewer_.close();
    QtUi::discardWindow();
}

}  // namespace vx
