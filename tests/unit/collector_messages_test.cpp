// What the collector reads from the broker and what it tells back: every
// payload that is not JSON of the expected shape is refused with words that
// name its kind, acknowledgements come as ranges, and refusals and a failing
// database are told once, not once a message.
#include <gtest/gtest.h>

#include "publish/acknowledgements.h"
#include "publish/collector_messages.h"
#include "publish/refused_messages.h"
#include "publish/sample_batch.h"
#include "publish/station_messages.h"
#include "store/store_retry.h"

namespace vx {
namespace {

// Only half of a receipt. The tests add a "msg" number where the receipt should count; used alone,
// it is the case "an outbox without msg", which is refused. The value has 16 hex digits, and the
// refused twin further down differs in its last letter, g.
constexpr const char* kOutbox = "\"outbox\":\"0123456789abcdef\"";

// `members` follows a comma, so it must hold at least one member; an empty string would leave a
// trailing comma and the payload would be no JSON. The cases that only need a good sample pass
// "part":"" for this reason.
std::string sample(const std::string& members) {
    return "{\"station\":\"st1\",\"run\":\"r1\",\"seq\":3,\"index\":3,\"value_mT\":-1.5," + members + "}";
}

// A change of one limit: upper_mT goes from 50.0 to 45.0 while the mode, the judgment and the
// lower limit equal their old_ twins. A reader that mixed up a member with its old_ twin would
// therefore show in upper_mT alone.
constexpr const char* kJudgment =
    R"({"time":"2026-12-18T10:00:00.000+01:00","station":"st1","run":"r1","seq":2,"operator":"Ann","meter":"VX-0042",)"
    R"("calibration_due":"2027-03-31","lot":"L7","mode":"DCx1","judgment":"magnitude","lower_mT":10.0,)"
    R"("upper_mT":45.0,"old_mode":"DCx1","old_judgment":"magnitude","old_lower_mT":10.0,"old_upper_mT":50.0})";

// A batch of samples of run r1, sharing its judgment; `samples` is the list's inside.
std::string batch(const std::string& samples, const std::string& shared = R"("run":"r1","judgment":"signed")") {
    // `shared` stands between two commas and so may not be empty, while `samples` may be, which
    // gives the refused "batch of none". Replacing `shared` also drops the default run: that is
    // how a case gets samples without a run anywhere.
    return "{\"station\":\"st1\"," + shared + ",\"samples\":[" + samples + "]}";
}

// One topic and payload with the exact words expected back. The fault is compared as a whole, so
// rewording a refusal in the reader means changing it here too.
struct ReadCase {
    const char* name;
    std::string topic, payload;
    std::string fault;  // "" when it is read
};

// Each faulty payload is meant to have one fault, so the words show which check caught it. For a
// batch, a fault inside the list is told with "one of its samples: " before the words a single
// sample would get, while faults of the batch itself, such as its station or receipt, come without
// that prefix.
TEST(CollectorMessages, OnlyJsonOfTheExpectedShapeIsRead) {
    // The byte 0xFF occurs nowhere in valid UTF-8, and JSON text must be UTF-8, so this is refused
    // as no JSON before any member is looked at. The C++ escape \xFF ends at the backslash that
    // follows it, as that is no hex digit.
    const std::string bad0xFF = std::string("{\"run\":\"r\xFF\",\"seq\":1}");
    // The station comes from the topic and the payload's own must agree when it gives one:
    // sample() says st1, so the same text on vx350/st2/sample is refused. Numbers are checked by
    // value as well as by type: seq 0, -4, 2.5 and 3.3e56 are all valid JSON but no sequence
    // number. In contrast 1e999 fits no double and already fails as JSON.
    const ReadCase cases[] = {
        {"a sample with its receipt", "vx350/st1/sample", sample(std::string(kOutbox) + ",\"msg\":7"), ""},
        {"a sample of an older station", "vx350/st1/sample", sample("\"part\":\"\""), ""},
        {"a file of no samples", "vx350/st1/file", R"({"run":"r1","name":"R.csv","samples":0})", ""},
        {"an offline status", "vx350/st1/status", R"({"station":"st1","online":false})", ""},
        {"a capture with who judged, the meter and the lot", "vx350/st1/capture",
         sample(R"("operator":"Ann","meter":"VX-0042","calibration_due":"2027-03-31","lot":"L7")"), ""},
        {"a change of judgment", "vx350/st1/judgment", kJudgment, ""},
        {"a run's first judgment", "vx350/st1/judgment",
         R"({"run":"r1","seq":1,"judgment":"off","old_judgment":"","old_lower_mT":null})", ""},
        {"a judgment without its seq", "vx350/st1/judgment", R"({"run":"r1","judgment":"off"})", "its seq is missing"},
        {"a judgment without its run", "vx350/st1/judgment", R"({"seq":1,"judgment":"off"})", "its run is missing"},
        {"an old limit as text", "vx350/st1/judgment", R"({"run":"r1","seq":1,"old_lower_mT":"10"})",
         "its old_lower_mT is wrong"},
        {"a limit past any number", "vx350/st1/judgment", R"({"run":"r1","seq":1,"upper_mT":1e999})",
         "the payload is no JSON"},
        {"an escape in the operator", "vx350/st1/judgment", R"({"run":"r1","seq":1,"operator":"\u001b[2J"})",
         "its operator holds a control character"},
        {"a lot as a number", "vx350/st1/file", R"({"run":"r1","name":"R.csv","lot":7})", "its lot is wrong"},
        {"NaN", "vx350/st1/sample", R"({"run":"r1","seq":NaN})", "the payload is no JSON"},
        {"a leading zero", "vx350/st1/sample", R"({"run":"r1","seq":01})", "the payload is no JSON"},
        {"a lone surrogate", "vx350/st1/sample", R"({"run":"\ud800","seq":1})", "the payload is no JSON"},
        {"a raw 0xFF byte", "vx350/st1/sample", bad0xFF, "the payload is no JSON"},
        {"text after the object", "vx350/st1/sample", R"({"run":"r1","seq":1} x)", "the payload is no JSON"},
        {"an array", "vx350/st1/sample", "[1]", "the payload is no JSON object"},
        {"seq 0", "vx350/st1/sample", R"({"run":"r1","seq":0})", "its seq is wrong"},
        {"a negative seq", "vx350/st1/sample", R"({"run":"r1","seq":-4})", "its seq is wrong"},
        {"a seq with a fraction", "vx350/st1/sample", R"({"run":"r1","seq":2.5})", "its seq is wrong"},
        {"a seq past 64 bits", "vx350/st1/sample", R"({"run":"r1","seq":3.3e56})", "its seq is wrong"},
        {"a seq as text", "vx350/st1/sample", R"({"run":"r1","seq":"1"})", "its seq is wrong"},
        {"no seq", "vx350/st1/capture", R"({"run":"r1"})", "its seq is missing"},
        {"a negative count", "vx350/st1/file", R"({"run":"r1","name":"R.csv","samples":-1})", "its samples is wrong"},
        {"a bell in the part", "vx350/st1/capture", sample(R"("part":"P\u0007")"), "its part holds a control character"},
        {"a C1 control in the run", "vx350/st1/sample", R"({"run":"r\u009b1","seq":1})",
         "its run holds a control character"},
        {"a control character in the station", "vx350/st\x01/sample", sample("\"part\":\"\""),
         "the topic names no station"},
        {"a control character in the payload's station", "vx350/st1/sample", R"({"station":"st\u001b1"})",
         "its station holds a control character"},
        {"another station's payload", "vx350/st2/sample", sample("\"part\":\"\""), "its station is not the topic's"},
        {"an outbox without msg", "vx350/st1/sample", sample(kOutbox), "its outbox or msg is wrong"},
        {"msg 0", "vx350/st1/sample", sample(std::string(kOutbox) + ",\"msg\":0"), "its outbox or msg is wrong"},
        {"an outbox that is no hex", "vx350/st1/sample", sample(R"("outbox":"0123456789abcdeg","msg":1)"),
         "its outbox or msg is wrong"},
        {"too large", "vx350/st1/sample", sample("\"part\":\"" + std::string(kLargestPayload, 'x') + "\""),
         "the payload is larger than 16384 bytes"},
        {"a batch of samples", "vx350/st1/samples", batch(R"({"seq":1,"value_mT":2.5},{"seq":2,"value_mT":null})"), ""},
        {"a batch of whole samples", "vx350/st1/samples", batch(R"({"run":"r1","seq":1},{"run":"r2","seq":1})", "\"part\":null"),
         ""},
        {"a batch without samples", "vx350/st1/samples", R"({"run":"r1"})", "its samples are missing or no list"},
        {"a batch of none", "vx350/st1/samples", batch(""), "its samples are missing or no list"},
        {"a batch of one object", "vx350/st1/samples", R"({"run":"r1","samples":{"seq":1}})",
         "its samples are missing or no list"},
        {"a number among the samples", "vx350/st1/samples", batch(R"({"seq":1},2)"), "one of its samples is no JSON object"},
        {"a sample of seq 0 among good ones", "vx350/st1/samples", batch(R"({"seq":1},{"seq":0},{"seq":3})"),
         "one of its samples: its seq is wrong"},
        {"a sample without a run anywhere", "vx350/st1/samples", batch(R"({"seq":1})", "\"part\":\"\""),
         "one of its samples: its run is missing"},
        {"a sample of another station", "vx350/st1/samples", batch(R"({"seq":1,"station":"st2"})"),
         "one of its samples: its station is not the topic's"},
        {"a control character in a sample's pole", "vx350/st1/samples", batch(R"({"seq":1,"pole":"N\u0007"})"),
         "one of its samples: its pole holds a control character"},
        {"a shared limit as text", "vx350/st1/samples", batch(R"({"seq":1})", R"("run":"r1","lower_mT":"1")"),
         "one of its samples: its lower_mT is wrong"},
        {"a batch of another station", "vx350/st2/samples", batch(R"({"seq":1})"), "its station is not the topic's"},
        {"a batch with a bad receipt", "vx350/st1/samples", batch(R"({"seq":1})", R"("run":"r1","msg":1)"),
         "its outbox or msg is wrong"},
        {"a batch too large", "vx350/st1/samples", batch(R"({"seq":1})", "\"part\":\"" + std::string(kLargestPayload, 'x') + "\""),
         "the payload is larger than 16384 bytes"},
    };
    for (const ReadCase& c : cases) {
        const auto read = read_station_message(c.topic, c.payload);
        // Two levels of answer: no value at all means that the topic is none the reader handles, a
        // value with a fault means that the message was refused. The assertion stops the test
        // here, since the next lines look into the value.
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(read->fault, c.fault) << c.name;
        // Messages and a fault exclude each other. This matters most for batches: one bad sample
        // among good ones must leave no message behind, or part of a refused batch would be
        // stored.
        EXPECT_EQ(read->messages.empty(), !c.fault.empty()) << c.name;
    }
    // The payload is an acceptable JSON object, so only the last part of the topic, which is no
    // known kind, can be the cause of the empty answer.
    EXPECT_FALSE(read_station_message("vx350/st1/reading", "{}").has_value());
}

// The receipt has to survive a refusal, because without its outbox and number the collector could
// not tell the station which message it turned down.
TEST(CollectorMessages, ARefusedMessageKeepsItsReceiptAndAReadOneItsValues) {
    // Only the seq is wrong here. The receipt, outbox 0123456789abcdef with msg 9, is well formed
    // and must be read although the rest is refused.
    const auto refused = read_station_message("vx350/st1/sample", R"({"run":"r1","seq":0,)" + std::string(kOutbox) +
                                                                      R"(,"msg":9})");
    ASSERT_TRUE(refused && refused->receipt);
    EXPECT_EQ(refused->receipt->outbox, "0123456789abcdef");
    EXPECT_EQ(refused->receipt->msg, 9);
    // The payload names no station, so st1 can only have come from the topic.
    EXPECT_EQ(refused->station, "st1");

    const auto read = read_station_message("vx350/st1/sample", sample(R"("part":"P-1","over_range":false)"));
    ASSERT_TRUE(read && read->messages.size() == 1);
    // A reference into `read`, which therefore has to stay alive as long as `m` is used.
    const StationMessage& m = read->messages.front();
    EXPECT_EQ(m.kind->table, std::string("samples"));
    std::map<std::string, FieldValue> values;
    // Values and fields run in parallel: values[i] belongs in the column fields[i] names. Going
    // through the column names keeps these checks independent of the order of the fields.
    for (std::size_t i = 0; i < m.values.size(); ++i) values[m.kind->fields[i].column] = m.values[i];
    EXPECT_EQ(values["station"], FieldValue(std::string("st1")));
    EXPECT_EQ(values["seq"], FieldValue(int64_t{3}));
    EXPECT_EQ(values["value_mT"], FieldValue(-1.5));
    EXPECT_EQ(values["over_range"], FieldValue(false));
    EXPECT_EQ(values["part"], FieldValue(std::string("P-1")));
    // A member the payload leaves out becomes an empty value rather than a fault or a default such
    // as "" or 0. Only members like run and seq are faults when missing.
    EXPECT_EQ(values["verdict"], FieldValue(std::monostate{}));
    EXPECT_EQ(values["operator"], FieldValue(std::monostate{})) << "a station before operators named none";

    const auto judgment = read_station_message("vx350/st1/judgment", kJudgment);
    ASSERT_TRUE(judgment && judgment->messages.size() == 1);
    const StationMessage& j = judgment->messages.front();
    EXPECT_EQ(j.kind->table, std::string("judgments"));
    std::map<std::string, FieldValue> judged;
    for (std::size_t i = 0; i < j.values.size(); ++i) judged[j.kind->fields[i].column] = j.values[i];
    // The whole map is compared, so a column too many fails as well as a missing or wrong one. The
    // limits can be compared exactly, since 10, 45 and 50 have exact binary forms.
    EXPECT_EQ(judged, (std::map<std::string, FieldValue>{
                          {"station", std::string("st1")},         {"run", std::string("r1")},
                          {"seq", int64_t{2}},                     {"time", std::string("2026-12-18T10:00:00.000+01:00")},
                          {"operator", std::string("Ann")},        {"meter", std::string("VX-0042")},
                          {"calibration_due", std::string("2027-03-31")}, {"lot", std::string("L7")},
                          {"mode", std::string("DCx1")},           {"judgment", std::string("magnitude")},
                          {"lower_mT", 10.0},                      {"upper_mT", 45.0},
                          {"old_mode", std::string("DCx1")},       {"old_judgment", std::string("magnitude")},
                          {"old_lower_mT", 10.0},                  {"old_upper_mT", 50.0},
                      }));
    // A payload the client would not keep whole is refused by its size alone.
    EXPECT_EQ(read_station_message("vx350/st1/sample", "", true)->fault, "the payload is larger than 16384 bytes");
}

// A batch a station makes says each of its samples as a sample message of its own would.
TEST(CollectorMessages, ABatchIsReadAsItsSamplesEachWithTheBatchsReceipt) {
    SampleBatch made;
    std::vector<ResultRecord> samples;
    // Station, context, run, file number and judgment stay the same, as a batch holds them once.
    // The rest varies from sample to sample: seq runs 11 to 14, odd ones are N and even ones S,
    // sample 2 is Ng and sample 3 has the last flag of its reading set. A value taken from the
    // wrong sample or from the shared part would show.
    for (int i = 1; i <= 4; ++i) {
        ResultRecord r;
        r.kind = RecordKind::Sample;
        r.time.second = i;
        r.station = "st1";
        r.context = {"Ann", "VX-0042", "2027-03-31", "L7"};
        r.run = "r1";
        r.seq = 10 + i;
        r.fileNumber = 2;
        r.index = i;
        set_judgment(r, Judgment{});
        set_reading(r, ShownReading{100 * i, MODE_DC_X1, i == 3}, i % 2 ? Pole::N : Pole::S,
                    i == 2 ? Verdict::Ng : Verdict::Ok);
        ASSERT_TRUE(made.add(r));
        samples.push_back(r);
    }
    // Differs from the last accepted sample in its file number alone, so that must be what add()
    // turns down. The refused record leaves the batch as it was: four messages are expected below,
    // not five.
    ResultRecord otherFile = samples.back();
    otherFile.fileNumber = 3;
    EXPECT_FALSE(made.add(otherFile)) << "a batch holds what it shares";
    // The outbox and number are put into the finished payload, so one receipt covers the batch as
    // a whole.
    const auto read = read_station_message("vx350/st1/samples", with_outbox_place(made.payload(), "0123456789abcdef", 5));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->fault, "") << made.payload();
    ASSERT_EQ(read->messages.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The yardstick: the same record sent as a message of its own. Comparing with this reading
        // instead of written-out values keeps the two ways of sending equal when a field is added
        // to only one of them.
        const auto alone = read_station_message("vx350/st1/sample", record_payload(samples[i]));
        ASSERT_TRUE(alone && alone->messages.size() == 1);
        const StationMessage& inBatch = read->messages[i];
        // The batch came on the topic "samples" and the single message on "sample", yet both must
        // give the same kind and so end in the same table.
        EXPECT_EQ(inBatch.kind, alone->messages[0].kind);
        EXPECT_EQ(inBatch.values, alone->messages[0].values) << "sample " << i + 1;
        // Each sample carries the receipt of its batch, number 5 four times over, because the
        // batch has no other number to acknowledge.
        ASSERT_TRUE(inBatch.receipt);
        EXPECT_EQ(inBatch.receipt->msg, 5);
    }

    // A sample's own member comes before the batch's.
    const auto own = read_station_message("vx350/st1/samples", batch(R"({"seq":1},{"seq":2,"run":"r2"})"));
    ASSERT_TRUE(own && own->messages.size() == 2);
    // Index 1 is the run in the order of the sample's fields. The first sample has no run and
    // takes r1 from the batch; the second brings r2, which wins.
    EXPECT_EQ(own->messages[0].values[1], FieldValue(std::string("r1")));
    EXPECT_EQ(own->messages[1].values[1], FieldValue(std::string("r2")));
    // A refused batch is acknowledged as refused, as one message.
    const auto refused = read_station_message(
        "vx350/st1/samples", batch(R"({"seq":1},{"seq":-1})", std::string(kOutbox) + R"(,"msg":8,"run":"r1")"));
    // The first sample, seq 1, is good and the second, seq -1, is not. The batch fails as a whole
    // but keeps receipt 8, so the station can be told.
    ASSERT_TRUE(refused && refused->receipt);
    EXPECT_TRUE(refused->messages.empty());
    EXPECT_EQ(refused->receipt->msg, 8);
}

// Acknowledgements are gathered by station and outbox, and consecutive numbers are joined into
// pairs of first and last, both included.
TEST(Acknowledgements, TellEachStationsOutboxItsNumbersAsRangesWithTheRefusedAmongThem) {
    Acknowledgements acks;
    for (const int64_t msg : {1, 2, 3, 5, 9, 10}) acks.held("st1", {"aaaaaaaaaaaaaaaa", msg});
    // The refused 4 also counts as answered: it closes the gap between 3 and 5, so msgs says
    // [1,5], and it is named once more under "refused" as [4,4]. The numbers 6 to 8 never came, so
    // [9,10] stays a range of its own.
    acks.refused("st1", {"aaaaaaaaaaaaaaaa", 4});
    acks.held("st1", {"bbbbbbbbbbbbbbbb", 1});
    acks.held("st2", {"aaaaaaaaaaaaaaaa", 1});
    // The quote in the collector's name must come out escaped, or the payload would be no JSON.
    const auto messages = acks.messages("c\"1");
    // Three groups: two outboxes of st1 and one of st2. The same outbox text under another station
    // is kept apart, as the topic to answer on differs.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].topic, "vx350/st1/stored");
    EXPECT_EQ(messages[0].payload,
              R"({"collector":"c\"1","outbox":"aaaaaaaaaaaaaaaa","msgs":[[1,5],[9,10]],"refused":[[4,4]]})");
    // With nothing refused the member "refused" is left out rather than sent as an empty list.
    EXPECT_EQ(messages[1].payload, R"({"collector":"c\"1","outbox":"bbbbbbbbbbbbbbbb","msgs":[[1,1]]})");
    EXPECT_EQ(messages[2].topic, "vx350/st2/stored");

    // Many ranges go in several messages, each whole.
    Acknowledgements scattered;
    // Only odd numbers, so no two can be joined. With n ranges allowed in a message, msg runs 1,
    // 3, ... 2n+1, which makes n+1 ranges: one more than fits.
    for (int64_t msg = 1; msg <= 2 * static_cast<int64_t>(kRangesPerAcknowledgement) + 2; msg += 2)
        scattered.held("st1", {"aaaaaaaaaaaaaaaa", msg});
    const auto parts = scattered.messages("c");
    ASSERT_EQ(parts.size(), 2u);
    // The second message holds the one range left over, 2n+1. The written 513 means n = 256, so a
    // change of kRangesPerAcknowledgement needs a new number here.
    EXPECT_NE(parts[1].payload.find("\"msgs\":[[513,513]]"), std::string::npos);
}

// The caller passes the time into each call, so the minutes pass without waiting. A kind is the
// words of the fault; the topic does not divide it.
TEST(RefusedMessages, TellTheFirstOfAKindAtOnceThenACountAMinute) {
    using namespace std::chrono_literals;
    RefusedMessages refused;
    const auto t0 = RefusedMessages::Clock::time_point{} + 1h;
    const auto first = refused.refused("the payload is no JSON", "vx350/a/sample", t0);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "refused a message on 'vx350/a/sample': the payload is no JSON; more like it are counted and "
                      "told once a minute");
    // The topic differs from the first one, yet these are the same kind: they are only counted,
    // and the last topic is kept for the later line.
    for (int i = 0; i < 500; ++i) EXPECT_FALSE(refused.refused("the payload is no JSON", "vx350/b/sample", t0 + 1s));
    EXPECT_TRUE(refused.refused("its seq is wrong", "vx350/a/sample", t0 + 2s));
    // The minute runs from the first message at t0: nothing at 59 s, the line at 60 s. It says 500
    // because the first was already told and is not counted again.
    EXPECT_TRUE(refused.due(t0 + 59s).empty());
    EXPECT_EQ(refused.due(t0 + 60s), std::vector<std::string>{"refused 500 more messages in the last minute: the "
                                                              "payload is no JSON (the last on 'vx350/b/sample')"});
    // A kind with nothing new counted since its last line stays silent. That holds for both kinds
    // here; the wrong seq has come only once and was told then.
    EXPECT_TRUE(refused.due(t0 + 200s).empty());
    // This kind was told at t0 + 2 s, so the line at t0 + 302 s covers 300 s, the "5 minutes" it
    // speaks of. The topic holds a raw escape character, which must be shown as the text \x1B so
    // that it cannot act on a terminal.
    refused.refused("its seq is wrong", "vx350/\x1b[2J/sample", t0 + 300s);
    EXPECT_EQ(refused.due(t0 + 302s), std::vector<std::string>{"refused 1 more message in the last 5 minutes: its seq "
                                                               "is wrong (the last on 'vx350/\\x1B[2J/sample')"});
    refused.refused("its seq is wrong", "vx350/a/sample", t0 + 303s);
    // The message at 303 s is counted but its minute is not over. rest() gives such counts out
    // without waiting, as is needed at the end, and clears them, so a second call has nothing.
    EXPECT_EQ(refused.rest().size(), 1u);
    EXPECT_TRUE(refused.rest().empty());
    // Told and counted ones together: 1 + 500 of no JSON, then 1 + 1 + 1 with a wrong seq.
    EXPECT_EQ(refused.total(), 504);
}

// failed() returns the text to tell, empty when there is nothing new, and sets the time that
// next() gives. No real time passes in this test.
TEST(StoreRetry, WaitsLongerEachTimeAndSaysWhyOnceAndWhenItIsWellAgain) {
    using namespace std::chrono_literals;
    StoreRetry retry("results.db");
    const auto t0 = StoreRetry::Clock::time_point{} + 1h;
    const std::string first = retry.failed("the database is locked by another program", 40, t0);
    EXPECT_EQ(first, "cannot store into results.db: the database is locked by another program; 40 messages wait in "
                     "memory, none of them acknowledged, and no more are taken until they are stored; trying again "
                     "in growing pauses (up to 5 s)");
    EXPECT_EQ(retry.next(), t0 + 100ms);
    std::vector<StoreRetry::Clock::duration> pauses;
    auto now = t0;
    for (int i = 0; i < 8; ++i) {
        now = retry.next();
        // The same reason again gives no text, but it still lengthens the pause.
        EXPECT_EQ(retry.failed("the database is locked by another program", 40, now), "");
        pauses.push_back(retry.next() - now);
    }
    // Each pause doubles from the 100 ms after the first failure, until 6400 ms would pass the
    // bound and 5 s is taken instead.
    EXPECT_EQ(pauses, (std::vector<StoreRetry::Clock::duration>{200ms, 400ms, 800ms, 1600ms, 3200ms, 5s, 5s, 5s}));
    // A new reason is told although the store was failing already.
    EXPECT_NE(retry.failed("the disk is full", 40, now).find("the disk is full"), std::string::npos);
    // The 12.5 s count from the first failure at t0, not from the change of reason, while the
    // reason named is the latest.
    EXPECT_EQ(retry.succeeded(t0 + 12500ms), "results.db takes messages again, after 12.5 s (the disk is full)");
    // Only the success that ends a failure has something to say.
    EXPECT_EQ(retry.succeeded(t0 + 13s), "");
    EXPECT_FALSE(retry.failing());
}

}  // namespace
}  // namespace vx
