#pragma once
#include "app/monitor_state.h"
#include "platform/clock.h"
#include "platform/data_files.h"
#include "platform/launcher.h"
#include "platform/serial_port.h"
#include "platform/ui.h"

namespace vx {

// The state and the platform services every subsystem function works on.
struct Context {
    MonitorState& st;
    Ui& ui;
    SerialPort& com;
    Clock& clock;
    DataFiles& files;
    Launcher& launcher;
};

// The toolkit's control-callback form.
using CtrlCallback = int (*)(Context& ctx, int panel, int control, int event, void* callbackData,
                             int eventData1, int eventData2);

}  // namespace vx
