#pragma once
#include <string>

#include "app/context.h"
#include "platform/port_finder.h"

namespace vx {

inline constexpr const char* kConnectErrorTitle = "Connect error";
inline constexpr const char* kConnectErrorText = "Check USB cable connection!";
inline constexpr const char* kDriverTitle = "Driver not installed";
inline constexpr const char* kDriverText = "After installing the driver, please try again.\n";

// Start-up after the toolkit is ready, the event loop and the end of the run.
// Returns the exit status: -1 when the meter's port cannot be found or opened.
int run_monitor(Context& ctx, PortFinder& finder);

int UsbPortCheck(Context& ctx, PortFinder& finder);
void DisplayRS232Error(Context& ctx);
void Init_valueSET(Context& ctx);
int panelCB(Context& ctx, int panel, int event, void* callbackData, int eventData1, int eventData2);

// The port number that names a device: the two characters after "COM" as a
// decimal number (COM3 3, COM12 12, COM123 12); 1 for names without a COM number.
int comport_from_name(const std::string& deviceName);

}  // namespace vx
