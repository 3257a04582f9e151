// The entry of the publishing module (see publish/publishing.h).
#include "app/station_publishing.h"

extern "C" __attribute__((visibility("default"))) vx::Publishing* vx_station_publishing() {
    return new vx::StationPublishing;
}
