#pragma once
// Image files the program sets, relative to the icon folder.

namespace vx::img {

inline constexpr const char* kPowerOn = "icon/power-on.png";
inline constexpr const char* kPowerOff = "icon/power-off.png";
inline constexpr const char* kTrigger = "icon/trigger.png";
inline constexpr const char* kTriggerLit = "icon/trigger-lit.png";
inline constexpr const char* kRecordRunning = "icon/record-running.png";
inline constexpr const char* kRecordIdle = "icon/record-idle.png";
inline constexpr const char* kLimitsInOrder = "icon/limits-in-order.png";
inline constexpr const char* kLimitsCrossed = "icon/limits-crossed.png";

}  // namespace vx::img
