#pragma once
// A program's publishing to a broker as its programs hold it: the window
// loads it from a module of its own when it publishes (see
// desktop/private_module.h), so that it starts without the MQTT client and TLS.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "publish/publish_options.h"
#include "record/clock.h"
#include "session/session_events.h"

namespace vx {

struct PublishSettings {
    PublishOptions options;
    std::string station;
    std::string program;  // with the station, the client's id and the name of its outbox
    std::string dataDirectory;
};

class Publishing {
public:
    // A line to tell; `trouble` when the user should see it.
    using Tell = std::function<void(const std::string& line, bool trouble)>;

    virtual ~Publishing() = default;
    // False with the reason (certificate or key files that will not do, a
    // credentials file others can read, an outbox in use or not writable, a
    // client that cannot be made); a broker out of reach is no reason.
    virtual bool open(const PublishSettings& settings, Clock& clock, Tell tell, std::string& error) = 0;
    // The observers a session tells: none when nothing is published.
    virtual std::vector<SessionObserver*> observers() = 0;
    // Waits a while for the acknowledgements still missing, says what waits
    // on and where, and the station says it goes offline.
    virtual void close() = 0;
};

// The publishing module's one entry: `Publishing* vx_station_publishing()`, a new one.
inline constexpr const char* kPublishingModule = "libvx350-publishing.so";
inline constexpr const char* kPublishingEntry = "vx_station_publishing";

}  // namespace vx
