#pragma once
// The simulated meter as a model: fed with command bytes and stepped on a
// clock of milliseconds it does not read itself, so tests step it without waiting.
#include <cstdint>
#include <vector>

#include "meter_frames.h"
#include "sim_options.h"

namespace vx::sim {

// A reading every 0.1 s: two per 0.2 s read interval of the monitor, the two
// readings a 0.1 s record cycle takes turns with.
inline constexpr int64_t kReadingIntervalMs = 100;
inline constexpr int64_t kStatusIntervalMs = 500;
inline constexpr int64_t kLoadingMs = 2000;
// The sequence number runs 1 to this and starts again: in range in every mode.
inline constexpr int kCounterTop = 15000;

struct ReceivedCommand {
    enum class Kind { Command, UnknownCode, BadCheck, Stray };
    int64_t atMs = 0;
    std::vector<uint8_t> bytes;
    Kind kind = Kind::Command;
};

class MeterSim {
public:
    explicit MeterSim(const SimOptions& options);

    // Sends what falls due up to ms.
    void advanceTo(int64_t ms);
    // Bytes from the monitor arriving at ms; a frame may be split across calls.
    void receive(const uint8_t* bytes, size_t count, int64_t ms);

    std::vector<uint8_t> takeOutput();
    std::vector<ReceivedCommand> takeCommands();
    // Due to vanish: the program closes the port.
    bool vanished() const { return now_ >= options_.vanishAtMs; }

    bool on() const { return on_; }
    bool loading() const { return loading_; }
    bool holding() const { return hold_; }
    MeterMode mode() const { return mode_; }
    uint8_t statusFlags() const;
    uint8_t errorCode() const;

private:
    int64_t nextEventMs() const;
    void runEventsAt(int64_t ms);
    double fieldNow() const;
    Reading nextReading();
    void sendStatus(bool evenIfUnchanged);
    void send(MeterFrame frame);
    void sendBurst();
    void sendGarbage();
    bool garbageOnly() const;
    bool faultDue(const TimedFault& fault, long& count) const;
    void parseCommands();
    ReceivedCommand::Kind press(uint8_t code);
    void powerOn();

    SimOptions options_;
    int64_t now_ = 0;
    bool on_ = false;
    bool loading_ = false;
    int64_t loadingEndMs_ = kNever;
    bool hold_ = false;
    bool autoOffDisabled_ = false;
    MeterMode mode_ = MeterMode::DcX1;
    double zeroOffsetmT_ = 0;
    double shownmT_ = 0;  // the field of the last reading; frozen in hold
    int counter_ = 0;
    Reading last_;
    int64_t nextReadingMs_ = 0;
    int64_t nextStatusMs_ = 0;
    int lastFlags_ = -1;
    int lastError_ = -1;
    bool burstSent_ = false;
    int64_t garbageSent_ = 0;
    long badCheckCount_ = 0;
    long strayCount_ = 0;
    std::vector<uint8_t> out_;
    std::vector<uint8_t> rx_;
    std::vector<ReceivedCommand> commands_;
};

}  // namespace vx::sim
