#pragma once
// A station's outbox without a broker: it keeps what it is given, in order,
// a message that grows in the place of its earlier forms.
#include <string>
#include <utility>
#include <vector>

#include "publish/message_outbox.h"
#include "publish/mqtt_connection.h"

namespace vx::test {

// An outbox that takes messages until it holds `capacity` of them.
class FakeOutbox : public MessageOutbox {
public:
    bool connected() const override { return online; }
    int waiting() const override { return static_cast<int>(sent.size()) - delivered; }
    bool send(const OutgoingMessage& message, std::string& error) override {
        if (growing) sent.pop_back();
        else if (waiting() >= capacity) return error = "full", false;
        sent.push_back({std::string(message.topic), std::string(message.payload)});
        growing = message.durable && message.growing;
        return true;
    }
    void endGrowing() override { growing = false; }
    OutboxNews takeNews() override {
        ++newsTaken;
        return std::exchange(news, {});
    }

    bool online = false;
    OutboxNews news;
    int capacity = 1000;
    int delivered = 0;
    int newsTaken = 0;  // the publisher looked after its connection
    bool growing = false;  // the last message sent may still grow
    std::vector<ArrivedMessage> sent;
};

}  // namespace vx::test
