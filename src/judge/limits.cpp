#include "judge/limits.h"

#include <cmath>

#include "window/control_ids.h"
#include "window/images.h"

namespace vx {
namespace {

// Range of both limit fields in a DC mode; the minimum drops to 0.0 when
// magnitudes are judged.
struct DcRange {
    double signedMinimum;
    double maximum;
    int digits;
};
constexpr DcRange kDcRanges[] = {{-3000.0, 3000.0, 1}, {-300.0, 300.0, 2}};
constexpr double kOptionMaximum = 3000.0;
constexpr double kAcMaximum = 1500.0;
constexpr int kAcDigits = 2;
constexpr uint8_t kModeDcX1 = 0;
constexpr uint8_t kModeDcX10 = 1;
constexpr uint8_t kModeAcX10 = 3;
constexpr double kDcX10Limit = 300.0;

float field(Context& ctx, int control) {
    float v = 0.0f;
    ctx.ui.GetCtrlVal(control, v);
    return v;
}

void set_range(Context& ctx, double minimum, double maximum) {
    for (int control : {NUM_MIN, NUM_MAX}) {
        ctx.ui.SetCtrlAttribute(control, ATTR_MIN_VALUE, minimum);
        ctx.ui.SetCtrlAttribute(control, ATTR_MAX_VALUE, maximum);
    }
}

void to_magnitudes(Context& ctx) {
    for (int control : {NUM_MIN, NUM_MAX})
        ctx.ui.SetCtrlVal(control, static_cast<double>(std::fabs(field(ctx, control))));
}

void choose_polarity(Context& ctx, bool bySign) {
    ctx.st.Judge_sel = bySign;
    ctx.ui.SetCtrlVal(CKBOX_NS, bySign ? 1 : 0);
    ctx.ui.SetCtrlVal(CKBOX_NONE, bySign ? 0 : 1);
}

// Cuts v toward zero to the limit step of the mode. The nudge keeps a value
// whose single-precision form lies just below a step on that step.
float limit_step(float v, uint8_t mode) {
    const double nudge = mode == kModeDcX10 ? 0.00001 : 0.0001;
    if (v > 0) v = static_cast<float>(v + nudge);
    else if (v < 0) v = static_cast<float>(v - nudge);
    const bool tenths = mode == kModeDcX1;
    const float factor = tenths ? 10.0f : 100.0f;
    const double divisor = tenths ? 10.0 : 100.0;
    const auto k = static_cast<int>(v * factor);
    v = static_cast<float>(k / divisor);
    if (mode == kModeDcX10) {
        if (v > kDcX10Limit) v = static_cast<float>(kDcX10Limit);
        else if (v < -kDcX10Limit) v = static_cast<float>(-kDcX10Limit);
    }
    return v;
}

void adjust(Context& ctx, int control, int other) {
    auto& st = ctx.st;
    st.range_err = 0;
    const float v = limit_step(field(ctx, control), st.measure_mode);
    ctx.ui.SetCtrlVal(control, static_cast<double>(v));
    const float w = field(ctx, other);
    const float minimum = control == NUM_MIN ? v : w;
    const float maximum = control == NUM_MIN ? w : v;
    if (maximum < minimum) {
        st.range_err = 1;
        ctx.ui.DisplayImageFile(PICTURE_3, img::kLimitsCrossed);
    } else {
        ctx.ui.DisplayImageFile(PICTURE_3, img::kLimitsInOrder);
    }
}

void dc_ranges(Context& ctx, const DcRange& range) {
    if (ctx.st.Judge_sel) {
        for (int control : {NUM_MIN, NUM_MAX})
            ctx.ui.SetCtrlAttribute(control, ATTR_MIN_VALUE, range.signedMinimum);
    } else {
        to_magnitudes(ctx);
        for (int control : {NUM_MIN, NUM_MAX}) ctx.ui.SetCtrlAttribute(control, ATTR_MIN_VALUE, 0.0);
    }
    for (int control : {NUM_MIN, NUM_MAX}) ctx.ui.SetCtrlAttribute(control, ATTR_MAX_VALUE, range.maximum);
    for (int control : {NUM_MIN, NUM_MAX}) ctx.ui.SetCtrlAttribute(control, ATTR_PRECISION, range.digits);
}

}  // namespace

void JUDG_value_Scan1(Context& ctx) { adjust(ctx, NUM_MIN, NUM_MAX); }

void JUDG_value_Scan2(Context& ctx) { adjust(ctx, NUM_MAX, NUM_MIN); }

int Judge_max_min1(Context& ctx, int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) JUDG_value_Scan1(ctx);
    return 0;
}

int Judge_max_min2(Context& ctx, int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) JUDG_value_Scan2(ctx);
    return 0;
}

int Judge_Select1(Context& ctx, int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    choose_polarity(ctx, true);
    set_range(ctx, -kOptionMaximum, kOptionMaximum);
    JUDG_value_Scan2(ctx);
    return 0;
}

int Judge_Select2(Context& ctx, int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) return 0;
    choose_polarity(ctx, false);
    to_magnitudes(ctx);
    set_range(ctx, 0.0, kOptionMaximum);
    JUDG_value_Scan2(ctx);
    return 0;
}

void Judge_Area_set(Context& ctx, uint8_t mode) {
    if (mode == kModeDcX1 || mode == kModeDcX10) {
        dc_ranges(ctx, kDcRanges[mode]);
    } else if (mode == kModeAcX10) {
        choose_polarity(ctx, false);
        for (int control : {NUM_MIN, NUM_MAX}) {
            ctx.ui.SetCtrlAttribute(control, ATTR_MIN_VALUE, 0.0);
            ctx.ui.SetCtrlAttribute(control, ATTR_MAX_VALUE, kAcMaximum);
            ctx.ui.SetCtrlAttribute(control, ATTR_PRECISION, kAcDigits);
        }
    }
    JUDG_value_Scan2(ctx);
}

}  // namespace vx
