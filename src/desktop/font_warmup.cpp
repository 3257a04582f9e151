#include "desktop/font_warmup.h"

#include <fontconfig/fontconfig.h>

namespace vx {

// The toolkit's own start of fontconfig then finds the configuration loaded.
FontWarmup::FontWarmup() : thread_([] { FcInit(); }) {}

FontWarmup::~FontWarmup() { wait(); }

void FontWarmup::wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace vx
