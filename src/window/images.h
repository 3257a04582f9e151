#pragma once
// Image files the program sets, relative to the icon folder.

namespace vx::img {

inline constexpr const char* kPowerOn = "icon/power.ico";
inline constexpr const char* kPowerOff = "icon/power2.ico";
inline constexpr const char* kTrigger = "icon/Trigger.ico";
inline constexpr const char* kTriggerLit = "icon/Trigger2.ico";
inline constexpr const char* kRecordRunning = "icon/record2.ico";
inline constexpr const char* kRecordIdle = "icon/record1.ico";
inline constexpr const char* kLimitsInOrder = "icon/buho1.bmp";
inline constexpr const char* kLimitsCrossed = "icon/buho2.bmp";

}  // namespace vx::img
