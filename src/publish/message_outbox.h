#pragma once
// Where a station's messages go: durable ones are kept on the disk until a
// collector acknowledges them; news of the connection is for the tick.
#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct OutgoingMessage {
    std::string_view topic;
    std::string_view payload;
    int qos = 1;  // 1: kept until the broker has it; 0: sent while connected, else dropped
    bool retained = false;
    // Kept until a collector's database holds it (samples, captures, judgments, files).
    bool durable = false;
    // Durable and still growing (a batch of samples): kept at once, so that a
    // killed program loses none of it, but not sent. The next durable message
    // takes its place while it grows; one that does not grow, or endGrowing(), ends it.
    bool growing = false;
};

// What happened since the tick last asked.
struct OutboxNews {
    bool connected = false;          // a connection was made (again)
    std::vector<std::string> lines;  // for the user, one line each
};

class MessageOutbox {
public:
    virtual ~MessageOutbox() = default;
    virtual bool connected() const = 0;
    // Messages that still wait: for a collector's acknowledgement, or for the broker.
    virtual int waiting() const = 0;
    // False, with the reason, when the message did not go in.
    virtual bool send(const OutgoingMessage& message, std::string& error) = 0;
    // The message that grew goes out as it was kept last. An outbox that keeps
    // nothing sent each form as it came, and has nothing to do.
    virtual void endGrowing() {}
    virtual OutboxNews takeNews() = 0;
};

}  // namespace vx
