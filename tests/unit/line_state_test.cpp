// The line's page core: the live state of each station from the messages the
// collector stores, the same figures and rule marks as the window's
// statistics, the alarms and when they rise and clear, the thresholds' file
// and the escaping of outside text for a page.
#include <gtest/gtest.h>

#include <cmath>

#include "line/alarm_records.h"
#include "line/alarm_settings.h"
#include "line/line_state.h"
#include "line/message_values.h"
#include "line/page_text.h"
#include "quality/capability.h"
#include "quality/control_chart.h"

namespace vx {
namespace {

// Reads a message the way it arrives, from a topic of station and kind plus a JSON body, and
// insists on exactly one result. It uses EXPECT because ASSERT cannot be used in a function that
// returns a value; after a failure an empty message is returned instead of reading from nothing.
StationMessage message(const std::string& station, const std::string& kind, const std::string& json) {
    const auto read = read_station_message("vx350/" + station + "/" + kind, json);
    EXPECT_TRUE(read && read->messages.size() == 1) << json << ": " << (read ? read->fault : "no kind");
    return read && read->messages.size() == 1 ? read->messages.front() : StationMessage{};
}

// Turns a count of seconds into a time of day after 08:00, so 601 gives 08:10:01. Minutes wrap at
// 60, so a count of 3600 or more would repeat earlier times; the tests stay below that.
std::string clock_time(int second) {
    char text[40];
    std::snprintf(text, sizeof text, "2026-12-18T08:%02d:%02d.000+01:00", second / 60 % 60, second % 60);
    return text;
}

// Seconds and text come from the same string and so cannot disagree. The optional is read
// unchecked, which holds as long as clock_time writes a form that epoch_seconds accepts.
Moment at(int second) { return {*epoch_seconds(clock_time(second)), clock_time(second)}; }

// The sequence number doubles as the second of the capture, so a higher seq is also later. The
// verdict is written as given and not worked out from the value, so callers must keep it in line
// with the fixed limits of 15 and 25.
StationMessage capture(const std::string& station, int seq, double value, const char* verdict,
                       const std::string& part = "P", const std::string& run = "r1") {
    return message(station, "capture",
                   "{\"run\":\"" + run + "\",\"seq\":" + std::to_string(seq) + ",\"time\":\"" + clock_time(seq) +
                       "\",\"value_mT\":" + std::to_string(value) +
                       ",\"mode\":\"DCx1\",\"over_range\":false,\"part\":" + json_text(part) +
                       ",\"judgment\":\"signed\",\"lower_mT\":15.0,\"upper_mT\":25.0,\"verdict\":\"" + verdict +
                       "\"}");
}

StationMessage status(const std::string& station, bool online, bool recording) {
    // An offline message carries nothing but the flag; the recording argument is dropped.
    if (!online) return message(station, "status", "{\"online\":false}");
    return message(station, "status", std::string("{\"online\":true,\"meter\":\"on\",\"mode\":\"DCx1\",\"recording\":") +
                                          (recording ? "true" : "false") + "}");
}

// Reduces the alarms in force to their kinds, in the order the line lists them, so tests can
// compare plain lists.
std::vector<std::string> active(const LineState& line, const std::string& station) {
    std::vector<std::string> kinds;
    for (const auto& alarm : line.activeAlarms(station)) kinds.push_back(alarm["alarm"]);
    return kinds;
}

TEST(AlarmSettings, TheFileIsReadStrictly) {
    struct Case {
        const char* name;
        std::string text;
        std::string problem;
        AlarmSettings expected;
    };
    // The expected settings are NG streak, minutes without a capture, control rules and offline
    // while recording. A setting the file leaves out takes its default, as the flags row shows
    // with 3 and 10. Refused texts name the line and the rejected value.
    const Case cases[] = {
        {"empty: the defaults", "", "", {3, 10, true, true}},
        {"comments, blanks and spaces", "# thresholds\n\n  ng_streak =  5 \r\nno_capture_minutes=0\n", "", {5, 0, true, true}},
        {"flags", "control_rules = off\noffline_while_recording = off\n", "", {3, 10, false, false}},
        {"an unknown name", "ng_streak = 2\nng_strek = 4\n", "line 2: no setting is named 'ng_strek'", {}},
        {"a number with a unit", "no_capture_minutes = 5 min\n",
         "line 1: no_capture_minutes: expected a whole number from 0 to 1440, got '5 min'", {}},
        {"a negative streak", "ng_streak = -1", "line 1: ng_streak: expected a whole number from 0 to 1000, got '-1'", {}},
        {"yes for on", "control_rules = yes", "line 1: control_rules: expected on or off, got 'yes'", {}},
        {"no equals sign", "ng_streak 3", "line 1: expected name = value, got 'ng_streak 3'", {}},
    };
    for (const Case& c : cases) {
        // Starts from values unlike the defaults, so an empty file passes only if the defaults are
        // really written, and a refused one only if nothing is.
        AlarmSettings read{7, 7, false, false};
        EXPECT_EQ(read_alarm_settings(c.text, read), c.problem) << c.name;
        if (!c.problem.empty()) {
            // In the misspelt-name case the first line is valid and sets 2, yet 7 must remain: a
            // file is taken whole or not at all.
            EXPECT_EQ(read.ngStreak, 7) << c.name << ": a refused file changes nothing";
            continue;
        }
        EXPECT_EQ(read.ngStreak, c.expected.ngStreak) << c.name;
        EXPECT_EQ(read.noCaptureMinutes, c.expected.noCaptureMinutes) << c.name;
        EXPECT_EQ(read.controlRules, c.expected.controlRules) << c.name;
        EXPECT_EQ(read.offlineWhileRecording, c.expected.offlineWhileRecording) << c.name;
    }
    // The documented defaults read back as the defaults.
    AlarmSettings written{9, 0, false, true}, back;
    // 9, 0 and off all differ from the defaults of 3, 10 and on, so a setting lost in writing
    // would read back wrong.
    ASSERT_EQ(read_alarm_settings(alarm_settings_text(written), back), "");
    EXPECT_EQ(back.ngStreak, 9);
    EXPECT_EQ(back.noCaptureMinutes, 0);
    EXPECT_FALSE(back.controlRules);
}

TEST(PageText, OutsideTextStaysText) {
    struct Case {
        const char* name;
        std::string text, html, attribute, url;
    };
    // Each place in a page needs its own escaping. Text between tags keeps its quotes, an
    // attribute must also escape both kinds of quote, and a URL part is percent-encoded byte by
    // byte, so ü becomes %C3%BC.
    const Case cases[] = {
        {"markup", "<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;",
         "&lt;img src=x onerror=alert(1)&gt;", "%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E"},
        {"an attribute's end", "a\" onmouseover=\"x", "a\" onmouseover=\"x", "a&quot; onmouseover=&quot;x",
         "a%22%20onmouseover%3D%22x"},
        {"quotes and ampersands", "R&D 'line'", "R&amp;D 'line'", "R&amp;D &#39;line&#39;", "R%26D%20%27line%27"},
        {"a script's end", "</script><script>", "&lt;/script&gt;&lt;script&gt;", "&lt;/script&gt;&lt;script&gt;",
         "%3C%2Fscript%3E%3Cscript%3E"},
        {"UTF-8 passes", "Prüfplatz-1", "Prüfplatz-1", "Prüfplatz-1", "Pr%C3%BCfplatz-1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(html_text(c.text), c.html) << c.name;
        EXPECT_EQ(html_attribute(c.text), c.attribute) << c.name;
        EXPECT_EQ(url_part(c.text), c.url) << c.name;
    }
}

TEST(MessageValues, IsoTimesToSeconds) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<double> seconds;
    };
    // The offset is subtracted: 01:00 at +01:00 is second 0, and 12:00 at -05:30 is 17:30 UTC. A
    // time without an offset is refused, since it names no single moment.
    const Case cases[] = {
        {"UTC", "1970-01-01T00:00:00.000+00:00", 0.0},
        {"an hour east", "1970-01-01T01:00:00.000+01:00", 0.0},
        {"milliseconds", "2026-12-15T10:27:41.123+01:00", 1797326861.123},
        {"a leap day", "2028-02-29T12:00:00.000-05:30", 1835458200.0},
        {"Z for UTC", "2026-12-15T09:27:41Z", 1797326861.0},
        {"no offset", "2026-12-15T10:27:41.123", std::nullopt},
        {"no digits after the point", "2026-12-15T10:27:41.+01:00", std::nullopt},
        {"a month 13", "2026-13-15T10:27:41.123+01:00", std::nullopt},
        {"text", "yesterday", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto seconds = epoch_seconds(c.text);
        // Stops the test on a mismatch, so the line below never reads an expected value that is
        // not there.
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value()) << c.name;
        // A double of this size steps by about 0.0000002 seconds, so the tolerance allows for
        // rounding while still checking the milliseconds.
        if (seconds) EXPECT_NEAR(*seconds, *c.seconds, 1e-6) << c.name;
    }
}

// Breaks each control-chart rule; the marks are the statistics' own (see quality_test.cpp).
const double kSeries[] = {20.0, 20.4, 19.7, 20.2, 19.9, 20.1, 19.8, 20.3, 20.0, 20.2, 23.0, 20.1, 21.6, 21.7,
                          21.0, 21.1, 20.2, 21.0, 21.1, 19.9, 19.8, 19.7, 19.9, 19.6, 19.8, 19.9, 19.7};
// One mark for each value of kSeries, paired by position: 23.0 at index 10 has mark 1, and the
// final 19.7 has mark 8. A value added to one array needs its partner in the other.
const uint8_t kMarks[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 1, 0, 2, 2, 4, 4, 0, 4, 4, 0, 0, 0, 0, 0, 4, 0, 8};

// Feeds the same messages to the line and to a list of window captures, then compares the page
// with what the statistics functions make of that list.
TEST(LineState, ThePageShowsTheWindowsFiguresAndMarks) {
    LineState line;
    std::vector<LotCapture> window;
    int seq = 0;
    for (const double v : kSeries) {
        const StationMessage m = capture("st1", ++seq, v, v > 25.0 ? "NG" : "OK");
        line.take(m, at(seq));
        window.push_back({record_of(m), "", 1});
    }
    const auto page = line.station("st1", at(seq));
    ASSERT_TRUE(page);
    const auto& points = (*page)["chart"]["points"];
    // The size is checked first because the loop below reads a point for each mark.
    ASSERT_EQ(points.size(), std::size(kMarks));
    for (std::size_t i = 0; i < std::size(kMarks); ++i) EXPECT_EQ(points[i]["rules"], kMarks[i]) << "point " << i;
    // All captures share one part, mode and pair of limits, so the first group holds the whole
    // series.
    const CaptureGroup group = capture_groups(window)[0];
    const GroupFigures figures = group_figures(window, group);
    // These comparisons allow no tolerance: the page must carry the figures exactly as
    // group_figures gives them, with no rounding of its own.
    EXPECT_EQ((*page)["captures"], figures.count);
    EXPECT_EQ((*page)["yield"], *figures.yieldPercent);
    EXPECT_EQ((*page)["ppk"], *figures.ppk);
    EXPECT_EQ((*page)["cpk"], *figures.cpk);
    EXPECT_EQ((*page)["chart"]["upper_control"], individuals_chart(window, group).upper);
    // The last capture broke a rule: its alarm is in force, named with its part and the rule.
    const auto alarms = line.activeAlarms("st1");
    // Earlier captures broke rules too, such as the one at index 10, but just the alarm for the
    // last one may be in force.
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0]["alarm"], kControlRuleAlarm);
    EXPECT_EQ(alarms[0]["text"], "part P: " + rules_text(8));
}

TEST(LineState, AnNgStreakRaisesItsAlarmAndAnOkClearsIt) {
    struct Case {
        const char* name;
        int streak;
        std::string verdicts;  // O for OK, N for NG
        bool active;
        int changes;  // raised and cleared, in all
    };
    // The changes count raising and clearing alike. NNNONNN gives three: raised at the third
    // capture, cleared at the fourth, raised again at the seventh. In NNONN the OK sets the count
    // back, so it never gets past two.
    const Case cases[] = {
        {"three in a row", 3, "OONNN", true, 1},
        {"two are not three", 3, "NNONN", false, 0},
        {"an OK clears it", 3, "NNNO", false, 2},
        {"raised again after", 3, "NNNONNN", true, 3},
        {"longer raises once", 2, "NNNNN", true, 1},
        {"off with 0", 0, "NNNNN", false, 0},
    };
    for (const Case& c : cases) {
        AlarmSettings settings;
        settings.ngStreak = c.streak;
        // The values jump between 20 and 30, which could break a control rule; with those rules
        // off, each change counted belongs to the streak.
        settings.controlRules = false;
        LineState line(settings);
        int seq = 0;
        for (const char v : c.verdicts) {
            ++seq;
            line.take(capture("st1", seq, v == 'N' ? 30.0 : 20.0, v == 'N' ? "NG" : "OK", "A-" + std::to_string(seq)),
                      at(seq));
        }
        EXPECT_EQ(active(line, "st1") == std::vector<std::string>{kNgStreakAlarm}, c.active) << c.name;
        EXPECT_EQ(line.takeAlarmChanges().size(), static_cast<std::size_t>(c.changes)) << c.name;
    }
}

TEST(LineState, ACaptureSentAgainCountsOnce) {
    LineState line;
    // The second round repeats the same run and sequence numbers. Three captures must be counted,
    // not six, and the streak alarm must be raised once.
    for (int i = 0; i < 2; ++i)
        for (int seq = 1; seq <= 3; ++seq) line.take(capture("st1", seq, 30.0, "NG"), at(seq));
    const auto page = line.station("st1", at(3));
    EXPECT_EQ((*page)["captures"], 3);
    EXPECT_EQ((*page)["captures_today"], 3);
    EXPECT_EQ((*page)["ng_list"].size(), 3u);
    EXPECT_EQ(line.takeAlarmChanges().size(), 1u);
}

TEST(LineState, ARunStartsALot) {
    LineState line;
    line.take(capture("st1", 1, 20.0, "OK", "A", "r1"), at(1));
    line.take(capture("st1", 2, 30.0, "NG", "B", "r1"), at(2));
    // Sequence number 1 comes again but under another run, so it is a new capture and not a
    // repeat. The figures start over with it: one OK and no NG, while both runs stay listed.
    line.take(capture("st1", 1, 21.0, "OK", "C", "r2"), at(3));
    const auto page = line.station("st1", at(3));
    EXPECT_EQ((*page)["captures"], 1);
    EXPECT_EQ((*page)["ok"], 1);
    EXPECT_EQ((*page)["ng"], 0);
    EXPECT_EQ((*page)["runs"].size(), 2u);
}

// The changes are the stations' own judgment records: a capture under other
// limits adds none, and a record sent twice is listed once.
TEST(LineState, JudgmentChangesAreTheStationsRecords) {
    LineState line;
    const std::string change = "{\"run\":\"r1\",\"seq\":2,\"time\":\"" + clock_time(2) +
                               "\",\"operator\":\"Ann\",\"mode\":\"DCx1\",\"judgment\":\"signed\",\"lower_mT\":15.0,"
                               "\"upper_mT\":25.0,\"old_mode\":\"DCx1\",\"old_judgment\":\"magnitude\","
                               "\"old_lower_mT\":10.0,\"old_upper_mT\":50.0}";
    line.take(message("st1", "judgment", change), at(2));
    // The arrival moment differs from the first one, so the repeat has to be recognised by what
    // the message says.
    line.take(message("st1", "judgment", change), at(3));
    line.take(capture("st1", 1, 20.0, "OK"), at(4));
    const auto page = line.station("st1", at(4));
    ASSERT_EQ((*page)["judgments"].size(), 1u);
    const auto& listed = (*page)["judgments"][0];
    EXPECT_EQ(listed["operator"], "Ann");
    EXPECT_EQ(listed["old_judgment"], "magnitude");
    EXPECT_EQ(listed["old_upper_mT"], 50.0);
    EXPECT_EQ(listed["upper_mT"], 25.0);
}

TEST(LineState, OfflineWhileRecordingAndNoCaptureWhileInUse) {
    struct Case {
        const char* name;
        bool recording;
        bool captured;
        int minutesLater;
        bool goesOffline;
        std::vector<std::string> alarms;
    };
    // The threshold counts as reached at exactly 10 minutes. A station that has not captured
    // anything in its run gets no such alarm, since there is no capture to measure from.
    const Case cases[] = {
        {"offline while recording", true, false, 0, true, {kOfflineAlarm}},
        {"offline while idle", false, false, 0, true, {}},
        {"no capture for 10 min while recording", true, true, 10, false, {kNoCaptureAlarm}},
        {"9 min is not 10", true, true, 9, false, {}},
        {"no capture while idle", false, true, 30, false, {}},
        {"never captured in the run", true, false, 30, false, {}},
    };
    for (const Case& c : cases) {
        LineState line;
        line.take(status("st1", true, c.recording), at(0));
        if (c.captured) line.take(capture("st1", 1, 20.0, "OK"), at(1));
        // The capture came at second 1, so ten minutes later is second 601, exactly 600 seconds
        // on; the nine-minute row stops at 540.
        line.check(at(1 + c.minutesLater * 60));
        // This message does not say whether the station was recording, so the line must remember
        // that from the status taken at second 0.
        if (c.goesOffline) line.take(status("st1", false, false), at(2));
        EXPECT_EQ(active(line, "st1"), c.alarms) << c.name;
        // The station back, or a capture: cleared.
        line.take(status("st1", true, c.recording), at(3));
        // Both messages are sent in every row, so the return of the station ends the offline alarm
        // and the new capture ends the other one.
        line.take(capture("st1", 2, 20.0, "OK"), at(4));
        EXPECT_TRUE(active(line, "st1").empty()) << c.name;
    }
}

TEST(LineState, StationsThatNeedAttentionComeFirst) {
    AlarmSettings settings;
    // A streak of one lets a single NG raise the alarm.
    settings.ngStreak = 1;
    LineState line(settings);
    line.take(status("a-good", true, false), at(0));
    line.take(status("b-offline", false, false), at(0));
    line.take(status("c-alarm", true, true), at(0));
    line.take(capture("c-alarm", 1, 30.0, "NG"), at(1));
    line.take(status("d-good", true, false), at(0));
    std::vector<std::string> order;
    for (const auto& tile : line.overview(at(2))) order.push_back(tile["station"]);
    // The names are chosen against the expected order: sorted by name, a-good would lead. An alarm
    // comes before being offline, and stations without trouble follow.
    EXPECT_EQ(order, (std::vector<std::string>{"c-alarm", "b-offline", "a-good", "d-good"}));
}

TEST(LineState, AlarmsAsStoredComeBackAsTheyWere) {
    const AlarmChange raised{"st1", kNgStreakAlarm, "3 NG in a row", clock_time(5), true};
    // Sends the change through its stored form and back; each field must survive, as a restart has
    // just the stored form to go by.
    const AlarmChange back = alarm_change_of(alarm_message(raised));
    EXPECT_EQ(back.station, raised.station);
    EXPECT_EQ(back.alarm, raised.alarm);
    EXPECT_EQ(back.text, raised.text);
    EXPECT_EQ(back.time, raised.time);
    EXPECT_TRUE(back.raised);
    LineState line;
    // Restoring puts the alarm in force without a single capture being taken; the restored
    // clearing below must remove it again.
    line.restoreAlarm(raised);
    EXPECT_EQ(active(line, "st1"), std::vector<std::string>{kNgStreakAlarm});
    line.restoreAlarm({"st1", kNgStreakAlarm, "3 NG in a row", clock_time(6), false});
    EXPECT_TRUE(active(line, "st1").empty());
    // With no alarm in force the payload must still be valid JSON, with an alarms entry that is
    // empty.
    const auto payload = nlohmann::json::parse(alarm_payload("st1", line.activeAlarms("st1"), clock_time(7)));
    EXPECT_TRUE(payload["alarms"].empty());
}

}  // namespace
}  // namespace vx
