#pragma once
// What the window should show, control by control, and what it was last
// given: a flush writes only what differs, so a control is touched only when
// what it shows changes.
#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <string_view>

#include "meter/measure_mode.h"
#include "window/control_ids.h"
#include "window/ui.h"

namespace vx {

struct ControlLook {
    std::optional<std::string> text;
    std::optional<int> textColor;
    std::optional<std::string> image;
    std::optional<bool> dimmed;
    std::optional<int> controlMode;
    std::optional<LimitRange> range;  // numeric fields: bounds and digits
    std::optional<double> value;      // numeric fields
    std::optional<int> box;           // boxes: 1 checked

    bool operator==(const ControlLook&) const = default;
};

class WindowView {
public:
    ControlLook& operator[](int control) {
        touched_.set(index(control));
        return wanted_[index(control)];
    }
    void setTitle(std::string_view title) { title_ = title; }
    void setFocus(int control) { focus_ = control; }
    // The user changed the control's value: what it was given before no longer holds.
    void forgetValue(int control);
    // Writes what changed since the last flush.
    void flush(Ui& ui);

private:
    static std::size_t index(int control) { return static_cast<std::size_t>(control - kFirstControlId); }
    void write(Ui& ui, int control, const ControlLook& wanted, ControlLook& written);

    static constexpr std::size_t kControls = kLastControlId - kFirstControlId + 1;
    std::array<ControlLook, kControls> wanted_{}, written_{};
    // The controls asked for since the last flush: the others show what they should.
    std::bitset<kControls> touched_;
    std::string title_, titleWritten_;
    std::optional<int> focus_;
};

}  // namespace vx
