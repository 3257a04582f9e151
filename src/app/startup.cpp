/*
 * Takes the monitor from finding the meter's port to the end of its event loop. The port is opened
 * before the panel is loaded, so a missing meter is told by a popup alone. The timer starts once
 * the fields have their first values, and from then on the work is done by callbacks. Closing the
 * panel saves a running recording, closes the port and then asks the interface to quit.
 */
#include "app/startup.h"

#include <cctype>
#include <cstdio>

#include "judge/trigger.h"
#include "record/recording_run.h"
#include "window/control_ids.h"

namespace vx {
namespace {

constexpr long kBaudRate = 19200;
constexpr int kParityNone = 0;
constexpr int kDataBits = 8;
constexpr int kStopBits = 1;
constexpr int kInputQueue = 2048;
constexpr int kOutputQueue = 512;
constexpr double kPortTimeout = 1.0;
// Long enough for a 3-byte frame at 19200 baud, short enough not to be noticed.
constexpr int kLastFrameWaitMs = 200;

// The text goes through the shared message buffer, which holds 100 bytes: anything beyond 99
// characters is cut. The buffer keeps the last message told.
void popup(Context& ctx, const char* title, const char* text) {
    std::snprintf(ctx.st.ErrorMessage, sizeof ctx.st.ErrorMessage, "%s", text);
    ctx.ui.MessagePopup(title, ctx.st.ErrorMessage);
}

void close_sequence(Context& ctx) {
    auto& st = ctx.st;
    // A recording still running is saved first; its closing frame must leave
    // the port before the output queue is discarded.
    if (st.recording_data) {
        // The timer stops first, so that no tick samples or reads while the recording is being
        // closed.
        ctx.ui.SetCtrlAttribute(TIMER, ATTR_ENABLED, 0);
        record_off_fun(ctx, true);
        ctx.com.WaitOutQEmpty(st.comport, kLastFrameWaitMs);
    }
    ctx.ui.SetCtrlAttribute(TIMER, ATTR_ENABLED, 0);
    ctx.com.FlushOutQ(st.comport);
    ctx.com.FlushInQ(st.comport);
    ctx.com.CloseCom(st.comport);
    ctx.ui.QuitUserInterface(0);
}

}  // namespace

int comport_from_name(const std::string& deviceName) {
    // A usable name needs the prefix and at least one more character, so "/dev/ttyUSB0" gives 1.
    if (deviceName.size() < 4 || deviceName.compare(0, 3, "COM") != 0) return 1;
    int number = 0;
    // Looks at positions 3 and 4 only: for COM123 the number goes 1, then 1 * 10 + 2 = 12, and the
    // last digit is never reached.
    for (size_t i = 3; i < 5 && i < deviceName.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(deviceName[i]))) break;
        number = number * 10 + (deviceName[i] - '0');
    }
    return number;
}

void DisplayRS232Error(Context& ctx) { popup(ctx, kConnectErrorTitle, kConnectErrorText); }

int UsbPortCheck(Context& ctx, PortFinder& finder) {
    auto& st = ctx.st;
    std::string deviceName;
    if (!finder.findMeterPort(deviceName)) {
        popup(ctx, kDriverTitle, kDriverText);
        return -1;
    }
    st.comport = comport_from_name(deviceName);
    // The port is opened with both its number and its device name; the later calls on it use the
    // number alone.
    st.RS232Error = ctx.com.OpenComConfig(st.comport, deviceName, kBaudRate, kParityNone, kDataBits,
                                          kStopBits, kInputQueue, kOutputQueue);
    if (st.RS232Error != 0) {
        DisplayRS232Error(ctx);
        return -1;
    }
    ctx.com.SetXMode(st.comport, 0);
    ctx.com.SetCTSMode(st.comport, 0);
    ctx.com.SetComTime(st.comport, kPortTimeout);
    return 0;
}

void Init_valueSET(Context& ctx) {
    ctx.ui.SetCtrlAttribute(TEXTMSG_CUR, ATTR_TEXT_JUSTIFY, JUSTIFY_RIGHT);
    ctx.ui.SetCtrlVal(TEXTMSG_CUR, std::string_view(" "));
    ctx.ui.SetCtrlVal(TEXTMSG_TRIG, std::string_view(" "));
    ctx.st.continue_rec = 0;
}

// Trigger key and right click do the same. eventData1 is read as a key code only for a key press.
int panelCB(Context& ctx, int, int event, void*, int eventData1, int) {
    switch (event) {
    case EVENT_RIGHT_CLICK: Trigger_exe_fun(ctx); break;
    case EVENT_KEYPRESS:
        if (eventData1 == kTriggerKeyCode) Trigger_exe_fun(ctx);
        break;
    case EVENT_CLOSE: close_sequence(ctx); break;
    default: break;
    }
    return 0;
}

int run_monitor(Context& ctx, PortFinder& finder) {
    if (UsbPortCheck(ctx, finder) < 0) return -1;
    ctx.st.mWin = ctx.ui.LoadPanel();
    // A panel that fails to load or to display still ends with 0, since -1 stands for the port
    // alone.
    if (ctx.st.mWin < 0) {
        ctx.ui.DiscardPanel();
        return 0;
    }
    Init_valueSET(ctx);
    ctx.ui.SetCtrlAttribute(TIMER, ATTR_ENABLED, 1);
    if (ctx.ui.DisplayPanel() < 0) {
        ctx.ui.DiscardPanel();
        return 0;
    }
    ctx.ui.RunUserInterface();
    ctx.ui.DiscardPanel();
    return 0;
}

}  // namespace vx
