// The publisher's rules without a broker: URLs, samples several to a message
// and the outbox's bound.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "publish/broker_address.h"
#include "publish/mqtt_connection.h"
#include "publish/station_publisher.h"
#include "tests/support/fake_outbox.h"
#include "tests/support/memory_results_log.h"

namespace vx {
namespace {

// One URL and what reading it has to yield. The fields tls and port count only where problem is
// "", since the loop leaves them unread for a refused URL; the false and 0 in those rows are
// fillers.
struct UrlCase {
    const char* url;
    const char* problem;  // "" when it names a broker
    bool tls;
    int port;
};

TEST(BrokerAddress, ReadsABrokerOrSaysWhyNot) {
    const UrlCase cases[] = {
        {"mqtt://broker.lab", "", false, 1883},
        {"mqtts://broker.lab", "", true, 8883},
        {"mqtt://127.0.0.1:1884/", "", false, 1884},
        {"http://broker.lab", "unknown scheme 'http', expected mqtt:// or mqtts://", false, 0},
        {"broker.lab:1883", "expected mqtt://HOST[:PORT] or mqtts://HOST[:PORT]", false, 0},
        {"mqtt://", "the URL names no host", false, 0},
        {"mqtt://broker.lab:0", "the port '0' is not a number from 1 to 65535", false, 0},
        {"mqtt://broker.lab:12x", "the port '12x' is not a number from 1 to 65535", false, 0},
        {"mqtt://user@broker.lab", "a host name takes letters, digits, '-', '_' and '.' only", false, 0},
    };
    for (const UrlCase& c : cases) {
        BrokerAddress address;
        EXPECT_EQ(read_broker_address(c.url, address), c.problem) << c.url;
        // After a refusal the address holds nothing that the test relies on, so its fields are
        // left unchecked.
        if (*c.problem) continue;
        EXPECT_EQ(address.tls, c.tls) << c.url;
        EXPECT_EQ(address.port, c.port) << c.url;
    }
}

using test::FakeOutbox;

// A publisher wired to a fake outbox and a stepping clock, already in a recording run when a test
// gets it. What the publisher tells people is collected in told, with the trouble flag of each
// line at the same index in troubles.
struct PublisherRig {
    explicit PublisherRig(int sampleBound = 3)
        : publisher(outbox, "line-1", clock, [this](const std::string& line, bool trouble) {
              told.push_back(line);
              troubles.push_back(trouble);
          }, sampleBound) {
        // The outbox starts offline and a status goes out only while connected, so this call
        // leaves nothing in outbox.sent and the tests can count messages from zero.
        publisher.runStateChanged(RunState::Recording);
    }
    // As the session numbers them: every sample and capture of the run takes the next seq.
    ResultRecord record(RecordKind kind) {
        ResultRecord record;
        record.kind = kind;
        record.run = "r1";
        // Counted up before use, so the first record has seq 1. The number is spent even when the
        // publisher then holds the sample back, and that is what makes gaps visible.
        record.seq = ++seq;
        record.fileNumber = 1;
        record.reading = ShownReading{234, MODE_DC_X1, false};
        return record;
    }
    void sample(int index) {
        ResultRecord stored = record(RecordKind::Sample);
        stored.index = index;
        publisher.sampleStored(stored);
    }
    void second() {
        // kSampleBatchTicks ticks end the open batch, so a sample that comes after this call
        // starts a new message.
        for (int tick = 0; tick < kSampleBatchTicks; ++tick) publisher.tickEnded();
    }
    void capture(const char* part) {
        ResultRecord captured = record(RecordKind::Capture);
        captured.part = part;
        publisher.captureJudged(captured);
    }
    int64_t seq = 0;
    FakeOutbox outbox;
    test::SteppingClock clock;
    std::vector<std::string> told;
    std::vector<bool> troubles;
    // Declared last on purpose: members are built in the order of declaration, and the publisher
    // is handed the outbox and the clock, while its callback writes to told and troubles. Moved
    // up, it could touch members that do not exist yet.
    StationPublisher publisher;
};

TEST(StationPublisher, SamplesStopAtTheBoundWithOneNoticeWhileCapturesGoOn) {
    PublisherRig rig;
    for (int i = 1; i <= 5; ++i) {
        rig.sample(i);
        // Ending the batch after each sample gives each its own message. Without this the samples
        // would share one growing message and the counts below would not hold.
        rig.second();
    }
    rig.capture("P-1");
    // Samples 1 to 3 fill the bound of 3, samples 4 and 5 are held back, and the capture goes in
    // all the same: 3 + 1 = 4 messages.
    ASSERT_EQ(rig.outbox.sent.size(), 4u);
    EXPECT_EQ(rig.outbox.sent[2].topic, "vx350/line-1/samples");
    EXPECT_NE(rig.outbox.sent[3].payload.find("\"part\":\"P-1\""), std::string::npos);
    EXPECT_EQ(rig.outbox.sent[3].topic, "vx350/line-1/capture");
    // Two samples were held back but one line was told: the notice comes when holding back begins,
    // not per sample.
    ASSERT_EQ(rig.told.size(), 1u);
    EXPECT_NE(rig.told[0].find("samples stop going into the outbox"), std::string::npos);
    // Once the broker took them, samples go in again; the seq of those held
    // back (4 and 5) is missing, so the collector sees the gap.
    rig.outbox.delivered = 4;
    rig.sample(6);
    // The sample that goes in again brings a second line, this time not marked as trouble.
    EXPECT_EQ(rig.troubles, (std::vector<bool>{true, false}));
    ASSERT_EQ(rig.outbox.sent.size(), 5u);
    // Message 3 is the capture. It took seq 6 after the five samples, so the sample with index 6
    // below carries seq 7.
    EXPECT_NE(rig.outbox.sent[3].payload.find("\"seq\":6,"), std::string::npos);
    EXPECT_NE(rig.outbox.sent[4].payload.find("\"index\":6,"), std::string::npos);
    EXPECT_NE(rig.outbox.sent[4].payload.find("\"seq\":7,"), std::string::npos);
}

// Each sample goes into the outbox at once, in a message that grows; what
// ends the batch sends it, before any durable message that follows.
TEST(StationPublisher, SamplesGoSeveralToAMessageUntilSomethingEndsTheBatch) {
    // Each row does one thing after three samples and says which messages the outbox then holds
    // and whether the last one may still grow.
    const struct {
        const char* name;
        std::function<void(PublisherRig&)> after;  // after samples 1 to 3
        std::vector<std::string> topics;           // of the durable messages, in the outbox's order
        bool lastGrows;
    } cases[] = {
        {"nothing yet", [](PublisherRig&) {}, {"samples"}, true},
        {"nine ticks", [](PublisherRig& r) { for (int t = 1; t < kSampleBatchTicks; ++t) r.publisher.tickEnded(); },
         {"samples"}, true},
        {"a second", [](PublisherRig& r) { r.second(); }, {"samples"}, false},
        {"a capture", [](PublisherRig& r) { r.capture("P-1"); }, {"samples", "capture"}, false},
        {"a judgment", [](PublisherRig& r) { r.publisher.judgmentRecorded(r.record(RecordKind::Judgment)); },
         {"samples", "judgment"}, false},
        {"a file written",
         [](PublisherRig& r) {
             const ResultRecord file = r.record(RecordKind::FileWritten);
             r.publisher.fileWritten({"", file, ""});
         },
         {"samples", "file"}, false},
        {"the run's end", [](PublisherRig& r) { r.publisher.runStateChanged(RunState::Idle); }, {"samples"}, false},
        {"the program's end", [](PublisherRig& r) { r.publisher.sendSamples(); }, {"samples"}, false},
        {"a sample of the next file",
         [](PublisherRig& r) {
             // A batch belongs to one file: the sample with file number 2 closes the message of
             // file 1 and opens another, which is why two messages are expected and the last still
             // grows.
             ResultRecord next = r.record(RecordKind::Sample);
             next.fileNumber = 2;
             r.publisher.sampleStored(next);
         },
         {"samples", "samples"}, true},
    };
    for (const auto& c : cases) {
        // A fresh rig per row starts seq at 1 again, and the larger bound keeps the three samples
        // from being held back.
        PublisherRig rig(kOutboxSampleBound);
        for (int i = 1; i <= 3; ++i) rig.sample(i);
        c.after(rig);
        std::vector<std::string> topics;
        // Status messages are left out because the rows list durable messages only. Of the rest
        // the part after the last slash is kept, so "vx350/line-1/samples" becomes "samples".
        for (const ArrivedMessage& m : rig.outbox.sent)
            if (m.topic != "vx350/line-1/status") topics.push_back(m.topic.substr(m.topic.rfind('/') + 1));
        EXPECT_EQ(topics, c.topics) << c.name;
        EXPECT_EQ(rig.outbox.growing, c.lastGrows) << c.name;
        // Whatever ended the batch, the first message has to hold all three samples, each seq
        // beside its own index.
        const std::string& first = rig.outbox.sent.front().payload;
        EXPECT_NE(first.find(R"("file_number":1,)"), std::string::npos) << c.name << ": " << first;
        for (const char* seq : {R"("seq":1,"index":1,)", R"("seq":2,"index":2,)", R"("seq":3,"index":3,)"})
            EXPECT_NE(first.find(seq), std::string::npos) << c.name << ": " << first;
    }
}

TEST(StationPublisher, ABatchEndsAtItsCountAndAtItsSize) {
    PublisherRig rig(kOutboxSampleBound);
    // One sample more than a batch holds: the one numbered kSampleBatchSamples is the last of the
    // first message, and the next one opens the second, which is still growing.
    for (int i = 1; i <= kSampleBatchSamples + 1; ++i) rig.sample(i);
    ASSERT_EQ(rig.outbox.sent.size(), 2u);
    EXPECT_TRUE(rig.outbox.growing);
    const std::string last = "\"seq\":" + std::to_string(kSampleBatchSamples) + ",",
                      next = "\"seq\":" + std::to_string(kSampleBatchSamples + 1) + ",";
    EXPECT_NE(rig.outbox.sent[0].payload.find(last), std::string::npos);
    EXPECT_EQ(rig.outbox.sent[0].payload.find(next), std::string::npos);
    EXPECT_NE(rig.outbox.sent[1].payload.find(next), std::string::npos);

    // A long part ID fills the batch's bytes before its count.
    PublisherRig named(kOutboxSampleBound);
    int samples = 0;
    // A second message appears only once the first is closed, so this stops at the first sample
    // that no longer went into the first batch.
    while (named.outbox.sent.size() < 2) {
        ResultRecord sample = named.record(RecordKind::Sample);
        sample.part = std::string(6000, 'p');
        named.publisher.sampleStored(sample);
        ++samples;
    }
    // Counts the sample in the second message too, and is still below the batch's count, so it was
    // the size that closed the first message.
    EXPECT_LT(samples, kSampleBatchSamples);
    // The batch closes after reaching kSampleBatchBytes, not before, so its payload may run over
    // that limit; here by less than 1024 bytes.
    EXPECT_GE(named.outbox.sent[0].payload.size(), kSampleBatchBytes);
    EXPECT_LT(named.outbox.sent[0].payload.size(), kSampleBatchBytes + 1024);
}

TEST(StationPublisher, ReadingsAndStatusGoOutOnlyWhileConnected) {
    PublisherRig rig;
    const ShownReading reading{234, MODE_DC_X1, false};
    rig.publisher.readingShown({reading, Pole::N, true, 0, {}});
    EXPECT_TRUE(rig.outbox.sent.empty());
    rig.outbox.online = true;
    rig.publisher.readingShown({reading, Pole::N, true, 0, {}});
    rig.publisher.runStateChanged(RunState::Idle);
    // The reading shown while offline was dropped rather than kept for later: only the second
    // reading and the status are here.
    ASSERT_EQ(rig.outbox.sent.size(), 2u);
    EXPECT_EQ(rig.outbox.sent[0].topic, "vx350/line-1/reading");
    // In DC x1 the value counts tenths of a millitesla, so 234 goes out as 23.4.
    EXPECT_NE(rig.outbox.sent[0].payload.find("\"value_mT\":23.4"), std::string::npos);
    EXPECT_NE(rig.outbox.sent[1].payload.find("\"recording\":false"), std::string::npos);
}

// What the window shows as a notice: a line told while the broker is away.
TEST(StationPublisher, LinesToldWhileTheBrokerIsAwayAreTrouble) {
    PublisherRig rig;
    // The outbox is still offline at this tick, so the line is told as trouble; the one after
    // online is set is not.
    rig.outbox.news.lines = {"cannot connect to the broker at mqtt://broker.lab:1883: refused"};
    rig.publisher.tickEnded();
    rig.outbox.online = true;
    rig.outbox.news = {true, {"connected to the broker at mqtt://broker.lab:1883"}};
    rig.publisher.tickEnded();
    ASSERT_EQ(rig.told.size(), 2u);
    // The publisher puts "publishing: " in front of the outbox's own line.
    EXPECT_EQ(rig.told[1], "publishing: connected to the broker at mqtt://broker.lab:1883");
    EXPECT_EQ(rig.troubles, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace vx
