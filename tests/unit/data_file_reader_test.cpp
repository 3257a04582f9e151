// Data files read back as the program writes them, and damaged ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/csv_text.h"
#include "record/data_file_reader.h"
#include "record/sample.h"
#include "trend/file_trend.h"

namespace vx {
namespace {

constexpr LocalTime kStart{2024, 3, 3, 9, 5, 0};

// Judging by sign takes limits of -20 to 20, judging by magnitude 10 to 20. So 150 counts in DC
// x1, which are 15.0 mT, pass either way, while 50 counts, 5.0 mT, would pass only by sign.
FileSettings settings(uint8_t mode, float cycle, bool judged, bool bySign, bool triggerOnly = false) {
    FileSettings file;
    file.run = RunSettings{cycle, triggerOnly};
    file.mode = mode;
    file.judgment.on = judged;
    file.judgment.byPolarity = bySign;
    file.judgment.minimum = bySign ? -20.0f : 10.0f;
    file.judgment.maximum = 20.0f;
    return file;
}

int32_t capture_of(int32_t counts) { return encode_sample(Sample{counts, false, true, counts < 0}); }
// With counts of 0 there is no sign to read the pole from, so the caller has to give it.
int32_t over_range(bool negative, bool captured = false) {
    return encode_sample(Sample{0, true, captured, negative});
}

std::string text_of(const FileSettings& file, const std::vector<int32_t>& samples) {
    return data_file_text(file, kStart, samples);
}

std::string line_of(const std::string& text, int number) {
    size_t at = 0;
    for (int i = 1; i < number; ++i) at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) - at);
}

// Whatever the program writes, it reads back sample for sample, verdict for verdict.
TEST(DataFileReader, ReadsBackEveryKindOfFileTheProgramWrites) {
    struct Case {
        const char* name;
        FileSettings file;
        std::vector<int32_t> samples;
    };
    const Case cases[] = {
        {"DC x1 by magnitude", settings(MODE_DC_X1, 0.1f, true, false),
         {150, -250, 0, over_range(true), over_range(false), capture_of(-120)}},
        {"DC x1 signed", settings(MODE_DC_X1, 1.0f, true, true), {150, -250, capture_of(-30000), 29999}},
        {"DC x10 judgment off", settings(MODE_DC_X10, 60.0f, false, false), {12345, -5, 7, over_range(true, true)}},
        {"AC captures only", settings(MODE_AC_X1, 1.0f, true, false, true), {capture_of(1234), capture_of(150000)}},
        {"no samples", settings(MODE_AC_X10, 0.5f, false, false), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = data_file_text(c.file, kStart, c.samples);
        const DataFileRead read = read_data_file(text);
        EXPECT_EQ(read.problem, "");
        EXPECT_TRUE(read.headerWhole);
        EXPECT_EQ(read.start.year, 2024);
        EXPECT_EQ(read.start.minute, 5);
        EXPECT_EQ(mode_rules(read.mode).fileName, mode_rules(c.file.mode).fileName);
        EXPECT_EQ(read.run.triggerOnly, c.file.run.triggerOnly);
        // The cycle is not compared for a file of captures only; file_history spaces such samples
        // by kCaptureSpacingMs instead.
        if (!c.file.run.triggerOnly) {
            EXPECT_FLOAT_EQ(read.run.cycleSeconds, c.file.run.cycleSeconds);
        }
        EXPECT_EQ(read.judgment.on, c.file.judgment.on);
        if (c.file.judgment.on) {
            EXPECT_EQ(read.judgment.byPolarity, c.file.judgment.byPolarity);
            EXPECT_FLOAT_EQ(read.judgment.minimum, c.file.judgment.minimum);
            EXPECT_FLOAT_EQ(read.judgment.maximum, c.file.judgment.maximum);
        }
        // Has to end the test on a mismatch, because the loop below indexes both lists up to the
        // length of the written one.
        ASSERT_EQ(read.samples.size(), c.samples.size());
        for (size_t i = 0; i < c.samples.size(); ++i) {
            SCOPED_TRACE(i);
            const Sample written = decode_sample(c.samples[i]), back = decode_sample(read.samples[i].stored);
            EXPECT_EQ(back.overRange, written.overRange);
            EXPECT_EQ(back.captured, written.captured);
            // AC has no sign, and an over-range reading no counts.
            if (!written.overRange) {
                EXPECT_EQ(back.counts, is_ac_mode(c.file.mode) ? std::abs(written.counts) : written.counts);
            } else if (!is_ac_mode(c.file.mode)) {
                EXPECT_EQ(back.negative, written.negative);
            }
            // The expected verdict is worked out anew from the written sample. In the first case
            // 150 counts are 15.0 mT, within 10 to 20, and -250 counts are 25.0 by magnitude, so
            // Ng.
            EXPECT_EQ(read.samples[i].verdict,
                      judge_value(written.counts, written.overRange, c.file.mode, c.file.judgment));
        }
    }
}

// Damage at each place: the message names the line, what came before it is kept.
TEST(DataFileReader, NamesTheLineAtFaultAndKeepsWhatIsWhole) {
    const std::string whole = text_of(settings(MODE_DC_X1, 0.1f, true, false), {150, -250, 300, 400});
    const auto replaced = [&](int line, const std::string& with) {
        std::string text;
        for (int i = 1; i <= 18; ++i) text += (i == line ? with : line_of(whole, i)) + "\n";
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        const char* problem;
        // Samples handed back in spite of the problem; where a fifth line is added beyond the
        // stated count, it is still among them.
        size_t whole;
        bool headerWhole;
    };
    const Case cases[] = {
        {"another file", "time,seconds,value_mT\n1,2,3\n",
         "line 1: not a data file of this program: it does not begin with "
         "\"VX-350lab Tesla Meter measured data file,\"",
         0, false},
        {"empty", "", "line 1: the file ends inside its header of 14 lines", 0, false},
        {"header cut short", whole.substr(0, whole.find("Judgment:")),
         "line 10: the file ends inside its header of 14 lines", 0, false},
        {"unknown mode", replaced(5, "Mode:, DCx100,"), "line 5: not a measuring mode: \"Mode:, DCx100,\"", 0, false},
        {"damaged value", replaced(16, " 2, S , 2x.0 , NG ,    ,"),
         "line 16: a value that is not a number with 1 decimal: \" 2, S , 2x.0 , NG ,    ,\"", 1, true},
        {"numbers out of order", replaced(17, " 4, N , 30.0 , NG ,    ,"),
         "line 17: not sample number 3: \" 4, N , 30.0 , NG ,    ,\"", 2, true},
        {"pole against the value", replaced(15, " 1, S , -15.0 , OK ,    ,"),
         "line 15: a polarity that does not go with its value: \" 1, S , -15.0 , OK ,    ,\"", 0, true},
        {"a field missing", replaced(18, " 4, N , 40.0 , NG "),
         "line 18: not a sample line of five fields: \" 4, N , 40.0 , NG \"", 3, true},
        {"cut off in a line", whole.substr(0, whole.size() - 5), "line 18: the line is cut off: the file ends in it",
         3, true},
        {"lines missing", whole.substr(0, whole.find(" 3, ")),
         "line 17: the file ends after 2 samples, but its \"Data Counts:\" line says 4", 2, true},
        {"a line too many", whole + " 5, N , 50.0 , NG ,    ,\n",
         "line 19: a sample beyond the 4 its \"Data Counts:\" line says", 5, true},
        {"a maximum the samples do not have", replaced(9, "MAX value:, [N]99.0 [mT],"),
         "line 9: does not follow from the file's samples: \"MAX value:, [N]99.0 [mT],\"", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DataFileRead read = read_data_file(c.text);
        EXPECT_EQ(read.problem, c.problem);
        EXPECT_EQ(read.samples.size(), c.whole);
        EXPECT_EQ(read.headerWhole, c.headerWhole);
    }
}

// At a cycle of 0.5 s the third sample, index 2, lies 1000 ms after the start. steadyMs counts
// from zero and wallMs from the start handed to file_history, which the test chooses freely.
TEST(FileTrend, SamplesAtTheStartTimePlusTheirIndexTimesTheCycle) {
    const FileSettings file = settings(MODE_DC_X10, 0.5f, true, true);
    const std::string text = text_of(file, {1234, capture_of(-2000), over_range(true)});
    const DataFileRead read = read_data_file(text);
    const int64_t startMs = 1'709'453'100'000;
    const TrendHistory history = file_history(read, startMs);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].wallMs, startMs);
    EXPECT_EQ(history[1].wallMs, startMs + 500);
    EXPECT_EQ(history[2].steadyMs, 1000);
    EXPECT_DOUBLE_EQ(history[0].value, 12.34);
    EXPECT_DOUBLE_EQ(history[1].value, -20.0);
    EXPECT_TRUE(history[1].capture);
    // -2000 counts in DC x10 are exactly the minimum of -20.0, and a value on the limit still
    // passes.
    EXPECT_EQ(history[1].verdict, Verdict::Ok);
    EXPECT_TRUE(history[2].overRange);
    // Over range is Ng by itself: its counts of 0 would lie within the limits.
    EXPECT_EQ(history[2].verdict, Verdict::Ng);
    EXPECT_EQ(file_limits(read), std::pair(-20.0, 20.0));

    // A file of captures only: the second point is expected at kCaptureSpacingMs, not worked out
    // from the cycle given here.
    const DataFileRead captures =
        read_data_file(text_of(settings(MODE_DC_X1, 1.0f, false, false, true), {capture_of(5), capture_of(6)}));
    EXPECT_EQ(file_history(captures, 0)[1].steadyMs, kCaptureSpacingMs);
    EXPECT_EQ(file_limits(captures), std::nullopt);
}

}  // namespace
}  // namespace vx
