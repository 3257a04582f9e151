#pragma once
#include "window/ui.h"
#include "record/run_settings.h"

namespace vx {

// The run's settings as the window's fields hold them.
class WindowRunSettings : public RunSettingsSource {
public:
    explicit WindowRunSettings(Ui& ui) : ui_(ui) {}
    RunSettings current() override;

private:
    Ui& ui_;
};

}  // namespace vx
