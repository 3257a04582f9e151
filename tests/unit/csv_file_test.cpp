/*
 * Checks the text of a measured data file down to each character, then how a run is saved under a
 * name of its own. Samples are whole numbers that also carry marks: a capture has 1,000,000 added
 * to its magnitude, and 500,000 stands for a reading over range. The helpers build settings and
 * text from one fixed start time, so the expected files can be written out in full. The saving
 * tests work on files held in memory that can be told to fail, and the last one goes through the
 * session and the window to see what the File Name box shows.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <locale>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "record/csv_text.h"
#include "record/data_file.h"
#include "tests/support/fakes.h"

namespace vx {
namespace {

using test::TestRig;

// The name follows from kStart: R, then 240303 for the date, 0905 for hour and minute and 07 for
// the second. Changing one of the two means changing the other.
constexpr const char* kPath = "/data/VX-350lab/R240303-0905-07.csv";
const LocalTime kStart{2024, 3, 3, 9, 5, 7};
// Lines 1 to 4 and 13 to 14, the same in every file begun at that time.
const std::string kOpening =
    "VX-350lab Tesla Meter measured data file,\n"
    "*********************************************,\n"
    "Start Time:,2024.03.03 09:05,\n"
    "Unit:,  mT[milli-Tesla],\n";
const std::string kColumns =
    "***********************************,\n"
    "[No.],[Polarity],[value-mT],[Judgment],[Mark],\n";

// The defaults let a case name only what it needs: {} is no judgment, {true, false, 10.0f, 20.0f}
// judges the magnitude against 10 to 20 mT.
struct Judged {
    bool on = false, bySign = false;
    float minimum = 0.0f, maximum = 0.0f;
};

FileSettings settings(uint8_t mode, float cycle, Judged judged = {}, bool triggerOnly = false) {
    FileSettings file;
    file.run = RunSettings{cycle, triggerOnly};
    file.mode = mode;
    file.judgment.on = judged.on;
    file.judgment.byPolarity = judged.bySign;
    file.judgment.minimum = judged.minimum;
    file.judgment.maximum = judged.maximum;
    return file;
}

std::string text_of(const FileSettings& file, const std::vector<int32_t>& samples) {
    return data_file_text(file, kStart, samples);
}

// Line n of a text, counted from 1, without its line feed.
std::string line(const std::string& text, int n) {
    // `n` must be a line the text has: past the last line feed, npos + 1 is 0 and the count would
    // start again at the first line.
    size_t begin = 0;
    for (int i = 1; i < n; ++i) begin = text.find('\n', begin) + 1;
    return text.substr(begin, text.find('\n', begin) - begin);
}

// Must stay below kOpening and kColumns: objects like these are initialised in the order they
// stand in the file, and this one is built from the other two.
const std::string kDcX10ByPolarity =
    kOpening +
    "Mode:, DCx10,\n"
    "Record Cycle:,0.5 [SEC],\n"
    "Data Counts:,6,\n"
    "Measured Time:,0 [Min] 2 [Sec],\n"
    "MAX value:, [N]123.45 [mT],\n"
    "Judgment:,enable,\n"
    "Jud.min:,-100.00 [mT],Jud.max:,100.00 [mT],\n"
    "Determine, POL.:, +(N)-(S),\n"
    + kColumns +
    " 1, N , 123.45 , NG ,    ,\n"
    " 2, S , -123.45 , NG ,    ,\n"
    " 3, N , 100.00 , OK ,    ,\n"
    " 4, S , -50.00 , OK ,    ,\n"
    " 5, N , 25.00 , OK , T ,\n"
    " 6, N , -----, NG ,    ,\n";
const FileSettings kDcX10File = settings(MODE_DC_X10, 0.5f, {true, true, -100.0f, 100.0f});
// DC x10 counts hundredths of a mT, so 12345 is 123.45. With limits of -100 and 100 and the sign
// counted, 123.45 and -123.45 are NG and exactly 100.00 is OK. 1002500 is a capture of 2500, hence
// 25.00 with the mark T, and 500000 is over range and NG. The five periodic samples at 0.5 s make
// 2.5 s, written as 2.
const std::vector<int32_t> kDcX10Samples{12345, -12345, 10000, -5000, 1002500, 500000};

TEST(DataFileText, WholeFiles) {
    struct Case {
        const char* name;
        FileSettings file;
        std::vector<int32_t> samples;
        std::string text;
    };
    // DC x1 counts tenths, so 1234 is 123.4, and AC counts hundredths and shows no pole. In the
    // trigger-only case 1000150 is a capture of 15.0, within 10 to 20, while 25.0 lies above and
    // 0.0 below. Over-range samples count for the measured time (5 samples at 1.0 s are 5 s) but
    // not for the maximum, which is "  0.0" without a pole when nothing else is left.
    const Case cases[] = {
        {"DC x1 periodic run", settings(MODE_DC_X1, 1.0f), {1234, -567, 0, 500000, -500000},
         kOpening +
             "Mode:, DCx1,\n"
             "Record Cycle:,1.0 [SEC],\n"
             "Data Counts:,5,\n"
             "Measured Time:,0 [Min] 5 [Sec],\n"
             "MAX value:, [N]123.4 [mT],\n"
             "Judgment:,disable,\n"
             "-------------------------------,\n"
             "-------------------------------,\n" +
             kColumns +
             " 1, N , 123.4 ,    ,    ,\n"
             " 2, S , 56.7 ,    ,    ,\n"
             " 3,   , 0.0 ,    ,    ,\n"
             " 4, N , -----,    ,    ,\n"
             " 5, S , -----,    ,    ,\n"},
        {"DC x10 judged by polarity, with a capture", kDcX10File, kDcX10Samples, kDcX10ByPolarity},
        {"AC shows the max with two decimals below 150", settings(MODE_AC_X1, 1.0f, {true, false, 0.0f, 150.0f}),
         {14999, 1200, 500000},
         kOpening +
             "Mode:, AC-Auto,\n"
             "Record Cycle:,1.0 [SEC],\n"
             "Data Counts:,3,\n"
             "Measured Time:,0 [Min] 3 [Sec],\n"
             "MAX value:,149.99 [mT],\n"
             "Judgment:,enable,\n"
             "Jud.min:,0.00 [mT],Jud.max:,150.00 [mT],\n"
             "Determine POL.:, None,\n" +
             kColumns +
             " 1,   , 149.99 , OK ,    ,\n"
             " 2,   , 12.00 , OK ,    ,\n"
             " 3,   , -----, NG ,    ,\n"},
        {"AC shows the max with one decimal from 150, and never judges by polarity",
         settings(MODE_AC_X10, 1.0f, {true, true, 0.0f, 150.0f}), {1200, 15000},
         kOpening +
             "Mode:, AC-Auto,\n"
             "Record Cycle:,1.0 [SEC],\n"
             "Data Counts:,2,\n"
             "Measured Time:,0 [Min] 2 [Sec],\n"
             "MAX value:,150.0 [mT],\n"
             "Judgment:,enable,\n"
             "Jud.min:,0.00 [mT],Jud.max:,150.00 [mT],\n"
             "Determine POL.:, None,\n" +
             kColumns +
             " 1,   , 12.00 , OK ,    ,\n"
             " 2,   , 150.00 , OK ,    ,\n"},
        {"trigger only", settings(MODE_DC_X1, 2.0f, {true, false, 10.0f, 20.0f}, true),
         {1000150, -1000250, 1000000},
         kOpening +
             "Mode:, DCx1,\n"
             "Record Cycle:, Disable,\n"
             "Data Counts:,3,\n"
             "Measured Time:,Random(Triger only),\n"
             "MAX value:, [S]25.0 [mT],\n"
             "Judgment:,enable,\n"
             "Jud.min:,10.0 [mT],Jud.max:,20.0 [mT],\n"
             "Determine POL.:, None,\n" +
             kColumns +
             " 1, N , 15.0 , OK , T ,\n"
             " 2, S , 25.0 , NG , T ,\n"
             " 3,   , 0.0 , NG , T ,\n"},
        {"every sample over range", settings(MODE_DC_X1, 0.1f), {500000, -500000, 500000},
         kOpening +
             "Mode:, DCx1,\n"
             "Record Cycle:,0.1 [SEC],\n"
             "Data Counts:,3,\n"
             "Measured Time:,0 [Min] 0 [Sec],\n"
             "MAX value:,  0.0 [mT],\n"
             "Judgment:,disable,\n"
             "-------------------------------,\n"
             "-------------------------------,\n" +
             kColumns +
             " 1, N , -----,    ,    ,\n"
             " 2, S , -----,    ,    ,\n"
             " 3, N , -----,    ,    ,\n"},
        {"captures of zero and over range, stored the older way",
         settings(MODE_DC_X1, 1.0f, {true, false, 0.0f, 100.0f}), {-1000000, 1532701, 2000000},
         kOpening +
             "Mode:, DCx1,\n"
             "Record Cycle:,1.0 [SEC],\n"
             "Data Counts:,3,\n"
             "Measured Time:,0 [Min] 0 [Sec],\n"
             "MAX value:,  0.0 [mT],\n"
             "Judgment:,enable,\n"
             "Jud.min:,0.0 [mT],Jud.max:,100.0 [mT],\n"
             "Determine POL.:, None,\n" +
             kColumns +
             " 1,   , 0.0 , OK , T ,\n"
             " 2, N , -----, NG , T ,\n"
             " 3, N , -----, NG , T ,\n"},
        {"captures of zero and over range", settings(MODE_DC_X1, 1.0f, {true, false, 0.0f, 100.0f}),
         {1000000, 1500000, -1500000},
         kOpening +
             "Mode:, DCx1,\n"
             "Record Cycle:,1.0 [SEC],\n"
             "Data Counts:,3,\n"
             "Measured Time:,0 [Min] 0 [Sec],\n"
             "MAX value:,  0.0 [mT],\n"
             "Judgment:,enable,\n"
             "Jud.min:,0.0 [mT],Jud.max:,100.0 [mT],\n"
             "Determine POL.:, None,\n" +
             kColumns +
             " 1,   , 0.0 , OK , T ,\n"
             " 2, N , -----, NG , T ,\n"
             " 3, S , -----, NG , T ,\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_of(c.file, c.samples), c.text);
    }
}

// Journals of older runs hold captures as they were stored then: a capture
// of 0 as -1,000,000, one over range as the reading plus 1,500,000. Their
// files read as those of the samples stored now.
TEST(DataFileText, CapturesStoredTheOlderWayGiveTheSameLines) {
    struct Case {
        const char* name;
        uint8_t mode;
        int32_t older, now;
    };
    // Taking the older 1,500,000 off shows the reading behind each: 1532701 held 32701, -1532768
    // held -32768 and 2000000 held 500000. Stored now, all of them are 1,500,000 with the sign of
    // the reading.
    const Case cases[] = {
        {"a capture of zero", MODE_DC_X1, -1000000, 1000000},
        {"a capture over range, N", MODE_DC_X1, 1532701, 1500000},
        {"a capture over range, S", MODE_DC_X10, -1532768, -1500000},
        {"an AC capture over range", MODE_AC_X10, 2000000, 1500000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileSettings file = settings(c.mode, 1.0f, {true, false, 0.0f, 100.0f});
        // The second sample, 250, is an ordinary one in range. It gives the file a maximum and a
        // measured time, so the comparison also shows whether the capture before it upsets either.
        EXPECT_EQ(text_of(file, {c.older, 250}), text_of(file, {c.now, 250}));
    }
}

// Qt sets the C library's locale from the environment; a comma-decimal one
// must not reach the file.
TEST(DataFileText, NumbersKeepThePointUnderACommaDecimalLocale) {
    // Copied into a string at once, because the text setlocale returns may be overwritten by the
    // next call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // The C library's locale and the C++ global one are both set, as number formatting may go
    // through either.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        // The build's setup makes the locale wherever the C library has its sources.
        if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE"))
            GTEST_SKIP() << "no comma-decimal locale can exist here: the C library has no sources for de_DE";
        FAIL() << "the locale de_DE.UTF-8 is missing; scripts/build.sh makes it "
                  "(as root: localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
    }
    const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
    char probe[16];
    // Proof that the comma is in force. Without it the test would also pass where the locale
    // changes nothing.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    const std::string text = text_of(kDcX10File, kDcX10Samples);
    // Both locales are put back before the first assertion: a failing ASSERT leaves the function
    // at once, and the tests after it would run with the comma.
    std::locale::global(previous);
    std::setlocale(LC_ALL, before.c_str());
    ASSERT_STREQ(probe, "1,5") << "the locale did not take effect";
    EXPECT_EQ(text, kDcX10ByPolarity);
}

TEST(DataFileText, SampleLinesFollowModeAndJudgment) {
    struct Case {
        const char* name;
        uint8_t mode;
        bool judge, bySign;
        int32_t sample;
        const char* line;
    };
    // By magnitude -12345 is 123.45, within 100 to 200 and OK; by polarity it is -123.45, below
    // 100 and NG. With judgment off the sign is dropped even though bySign is set. Both limits
    // belong to the good range: 200.00 and -100.0 are OK.
    const Case cases[] = {
        {"DC x10 by magnitude", MODE_DC_X10, true, false, -12345, " 1, S , 123.45 , OK ,    ,"},
        {"DC x10 by polarity", MODE_DC_X10, true, true, -12345, " 1, S , -123.45 , NG ,    ,"},
        {"judgment off drops the sign", MODE_DC_X10, false, true, -12345, " 1, S , 123.45 ,    ,    ,"},
        {"equal to the maximum", MODE_DC_X10, true, false, 20000, " 1, N , 200.00 , OK ,    ,"},
        {"equal to the minimum", MODE_DC_X1, true, true, -1000, " 1, S , -100.0 , OK ,    ,"},
        {"AC over range from a trigger", MODE_AC_X10, true, false, 1500000, " 1,   , -----, NG , T ,"},
        {"AC trigger in range", MODE_AC_X1, false, false, 1012345, " 1,   , 123.45 ,    , T ,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the DC x1 case needs a negative lower limit, to meet -1000, which is -100.0 mT,
        // exactly.
        const float minimum = c.mode == MODE_DC_X1 ? -100.0f : 100.0f;
        const FileSettings file = settings(c.mode, 1.0f, {c.judge, c.bySign, minimum, 200.0f});
        EXPECT_EQ(line(text_of(file, {c.sample}), 15), c.line);
    }
}

TEST(DataFileText, MeasuredTimeCountsPeriodicSamplesOnly) {
    struct Case {
        float cycle;
        int periodic, captures;
        const char* counts;
        const char* time;
    };
    // 0.7f lies slightly under 0.7, so 100 cycles simply cut down could come out as 69 s; the file
    // must say 70 s, which is 1 min 10 s. Seven cycles of 0.3 s are 2.1 s and written as 2. Ten
    // periodic samples at 0.5 s make 5 s although 13 samples are counted. Minutes are not turned
    // into hours.
    const Case cases[] = {
        {0.7f, 100, 0, "Data Counts:,100,", "Measured Time:,1 [Min] 10 [Sec],"},
        {0.5f, 10, 3, "Data Counts:,13,", "Measured Time:,0 [Min] 5 [Sec],"},
        {0.3f, 7, 0, "Data Counts:,7,", "Measured Time:,0 [Min] 2 [Sec],"},
        {60.0f, 12000, 0, "Data Counts:,12000,", "Measured Time:,12000 [Min] 0 [Sec],"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        std::vector<int32_t> samples(static_cast<size_t>(c.periodic), 100);
        // Captures among the periodic samples, as they come in a run.
        for (int i = 0; i < c.captures; ++i) samples.insert(samples.begin() + 2 * i, 1000100);
        const std::string text = text_of(settings(MODE_DC_X1, c.cycle), samples);
        EXPECT_EQ(line(text, 7), c.counts);
        EXPECT_EQ(line(text, 8), c.time);
    }
}

TEST(Samples, LargestMagnitudeWinsFirstAndSkipsOverRange) {
    struct Case {
        const char* name;
        std::vector<int32_t> samples;
        int32_t largest;
    };
    // The result keeps its sign and loses the capture mark: -1002000 is a capture of -2000 and
    // beats 1500. Of equal magnitudes the earlier stays. A 0 means that no sample was usable,
    // whether the list is empty or holds only over-range samples and captures of zero.
    const Case cases[] = {
        {"first of equal magnitudes", {1234, -1234}, 1234},
        {"first of equal magnitudes, negative", {-1234, 1234}, -1234},
        {"capture mark taken off", {-1002000, 1500}, -2000},
        {"positive capture", {1000300, 250}, 300},
        {"over range ignored", {500000, -500000, 1532701, -1500000, 1500000, 2000000, 70}, 70},
        {"nothing usable", {500000, -1000000, 1000000}, 0},
        {"none at all", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(largest_sample(c.samples), c.largest);
    }
}

TEST(Samples, CapturesAreTheMarkedSamples) {
    // The mark begins at a magnitude of exactly 1,000,000: 999999 is no capture, nor is -500000,
    // which is only over range. The five are 1000000, -1000000, 1500000, -1532768 and 1000100.
    const std::vector<int32_t> samples{0, 1000000, -1000000, 1500000, -1532768, 999999, -500000, 1000100, 42};
    EXPECT_EQ(captures_in(samples), 5);
    EXPECT_EQ(captures_in({}), 0);
}

// A run's current file with one sample, named as begun at the fixed time.
std::unique_ptr<RecordingRun> run_of_one_sample(int32_t sample) {
    auto run = std::make_unique<RecordingRun>();
    run->file = settings(MODE_DC_X1, 1.0f);
    run->fileStart = kStart;
    std::snprintf(run->fileName, sizeof run->fileName, "R240303-0905-07.csv");
    run->samples[0] = sample;
    // Says how many entries of `samples` belong to the file, so it has to be set along with them.
    run->sampleCount = 1;
    return run;
}

TEST(SaveDataFile, AFailedWriteSaysWhichFileAndWhyAndTakesNoName) {
    struct Case {
        const char* name;
        bool failDirectory, failWrite, nameTaken;
        const char* path;
        const char* reason;
    };
    // Kept in a variable of its own because the case below holds only a pointer to its characters,
    // which must live as long as the cases do.
    const std::string numbered = "/data/VX-350lab/R240303-0905-07_2.csv";
    // Even a failed save names the path it tried: with the first name taken that is the one with
    // _2, not the name of the older file.
    const Case cases[] = {
        {"directory", true, false, false, kPath, "Cannot make the data directory /data/VX-350lab: Not a directory"},
        {"write", false, true, false, kPath, "No space left on device"},
        {"write under a taken name", false, true, true, numbered.c_str(), "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::MemoryFiles files;
        files.failMakeDirectory = c.failDirectory;
        files.failWrite = c.failWrite;
        if (c.nameTaken) files.files[kPath] = "older run";
        auto run = run_of_one_sample(1234);
        SaveOptions options;
        // The caller's note becomes the last line of the problem text, after the path and the
        // reason.
        options.keptNote = "Its samples are kept elsewhere.";

        const SaveOutcome outcome = save_data_file(*run, files, options);

        EXPECT_EQ(outcome.result, SaveResult::Failed);
        EXPECT_EQ(outcome.path, c.path);
        EXPECT_EQ(outcome.problem, std::string("The data file ") + c.path + " could not be written.\n" + c.reason +
                                       "\nIts samples are kept elsewhere.");
        // A failed save leaves no file behind: there is none, or just the older run that was there
        // before.
        EXPECT_EQ(files.files.size(), c.nameTaken ? 1u : 0u);
        // The run takes the numbered name only after a successful write, so here it keeps the one
        // it began with.
        EXPECT_STREQ(run->fileName, "R240303-0905-07.csv");
    }
}

TEST(SaveDataFile, ATakenNameGetsANumberAndTheOlderFileStays) {
    test::MemoryFiles files;
    files.files[kPath] = "older run";
    // Both rounds use the same files. The first leaves _2 behind, so the second, with a new run of
    // the same start time, finds two names taken and goes on to _3.
    for (const char* expected : {"R240303-0905-07_2.csv", "R240303-0905-07_3.csv"}) {
        SCOPED_TRACE(expected);
        auto run = run_of_one_sample(1234);
        const SaveOutcome outcome = save_data_file(*run, files);
        const std::string path = std::string("/data/VX-350lab/") + expected;
        EXPECT_EQ(outcome.result, SaveResult::Written);
        EXPECT_EQ(outcome.path, path);
        EXPECT_TRUE(outcome.problem.empty());
        ASSERT_EQ(files.files.count(path), 1u);
        // The text is built anew from the run's settings and its single sample, so the number in
        // the name must have no effect on the contents.
        EXPECT_EQ(files.files[path], text_of(run->file, {1234}));
        EXPECT_STREQ(run->fileName, expected);
    }
    EXPECT_EQ(files.files[kPath], "older run");
    EXPECT_EQ(files.directories.count("/data/VX-350lab"), 1u);
}

// The window's File Name box names a file once it is written, under the name
// it took, and is blank after a failed write, with the notice beside it.
TEST(SaveDataFile, TheFileNameBoxNamesTheFileWritten) {
    struct Case {
        const char* name;
        bool nameTaken, failWrite;
        const char* shown;
        const char* begun;  // a taken name is passed over when the file begins
    };
    const Case cases[] = {
        {"written", false, false, "R240303-0905-07.csv", "R240303-0905-07.csv"},
        {"written under a taken name", true, false, "R240303-0905-07_2.csv", "R240303-0905-07_2.csv"},
        {"not written", false, true, " ", "R240303-0905-07.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        rig.meterReady();
        // Has to be in place before the run starts, as the name is chosen then.
        if (c.nameTaken) rig.files.files[kPath] = "older run";
        rig.files.failWrite = c.failWrite;
        // A trigger-only run, so the capture below gives it the sample it needs for a file.
        ASSERT_EQ(rig.session.startRun(RunSettings{1.0f, true}), RunStart::Started);
        ASSERT_TRUE(rig.session.capture());
        // Brings the window up to date, so that the name shown during the run can be checked
        // before the run is stopped.
        rig.presenter.showChanges();
        EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), c.begun) << "the file being recorded";
        rig.parse(test::readingFrame(100));  // REC stops a run once it has brought a reading
        ASSERT_TRUE(rig.ui.commit(SW_RECORD));
        EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), c.shown);
        // An assertion, because the lines below index the first popup. A save that worked must
        // show none.
        ASSERT_EQ(rig.ui.popups().size(), c.failWrite ? 1u : 0u);
        if (!c.failWrite) continue;
        EXPECT_EQ(rig.ui.popups()[0].title, "File error");
        EXPECT_NE(rig.ui.popups()[0].message.find(kPath), std::string::npos) << rig.ui.popups()[0].message;
        EXPECT_FALSE(rig.ui.popups()[0].modal) << "a notice: the program goes on";
    }
}

}  // namespace
}  // namespace vx
