#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <initializer_list>
#include <locale>
#include <string>
#include <vector>

#include "record/data_file.h"
#include "tests/support/fakes.h"

namespace vx {
namespace {

using test::TestRig;

constexpr const char* kPath = "/data/VX-350lab/R240303-0905-07.csv";
// Lines 1 to 4 and 13 to 14, the same in every file begun at that time.
const std::string kOpening =
    "VX-350lab Tesla Meter measured data file,\n"
    "*********************************************,\n"
    "Start Time:,2024.03.03 09:05,\n"
    "Unit:,  mT[milli-Tesla],\n";
const std::string kColumns =
    "***********************************,\n"
    "[No.],[Polarity],[value-mT],[Judgment],[Mark],\n";

struct CsvFileTest : ::testing::Test {
    TestRig rig;

    CsvFileTest() {
        auto& st = rig.session;
        st.run.fileStart.year = 2024, st.run.fileStart.month = 3, st.run.fileStart.day = 3, st.run.fileStart.hour = 9, st.run.fileStart.minute = 5, st.run.fileStart.second = 7;
        std::snprintf(st.run.fileName, sizeof st.run.fileName, "R240303-0905-07.csv");
    }
    void settings(uint8_t mode, double cycle, bool judge, double minimum = 0.0, double maximum = 0.0) {
        rig.session.meter.mode = mode;
        rig.ui.setValue(NUM_RECORD_CYCLE, cycle);
        rig.ui.setValue(CHECK_JUDGMENT, judge ? 1 : 0);
        rig.ui.setValue(NUM_MIN, minimum);
        rig.ui.setValue(NUM_MAX, maximum);
    }
    void samples(std::initializer_list<int32_t> values, int triggers = 0) {
        rig.session.run.sampleCount = 0;
        for (int32_t v : values) rig.session.run.samples[rig.session.run.sampleCount++] = v;
        rig.session.run.triggerSamples = triggers;
    }
    std::string save() {
        rig.saveDataFile();
        EXPECT_EQ(rig.files.files.count(kPath), 1u);
        return rig.files.files[kPath];
    }
    // Line n of the last saved file, counted from 1, without its line feed.
    std::string line(int n) {
        const std::string& text = rig.files.files[kPath];
        size_t begin = 0;
        for (int i = 1; i < n; ++i) begin = text.find('\n', begin) + 1;
        return text.substr(begin, text.find('\n', begin) - begin);
    }
};

TEST_F(CsvFileTest, DcX1PeriodicRun) {
    settings(0, 1.0, false);
    samples({1234, -567, 0, 500000, -500000});
    EXPECT_EQ(save(),
              kOpening +
              "Mode:, DCx1,\n"
              "Record Cycle:,1.0 [SEC],\n"
              "Data Counts:,5,\n"
              "Measured Time:,0 [Min] 5 [Sec],\n"
              "MAX value:, [N]123.4 [mT],\n"
              "Judgment:,disable,\n"
              "-------------------------------,\n"
              "-------------------------------,\n"
              + kColumns +
              " 1, N , 123.4 ,    ,    ,\n"
              " 2, S , 56.7 ,    ,    ,\n"
              " 3,   , 0.0 ,    ,    ,\n"
              " 4, N , -----,    ,    ,\n"
              " 5, S , -----,    ,    ,\n");
}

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

TEST_F(CsvFileTest, DcX10RunJudgedByPolarity) {
    settings(1, 0.5, true, -100.0, 100.0);
    rig.session.trigger.byPolarity = 1;
    samples({12345, -12345, 10000, -5000, 1002500, 500000}, 1);
    EXPECT_EQ(save(), kDcX10ByPolarity);
    // The trigger mark is gone from the buffer once written.
    EXPECT_EQ(rig.session.run.samples[4], 2500);
}

// Qt sets the C library's locale from the environment; a comma-decimal one
// must not reach the file.
TEST_F(CsvFileTest, NumbersKeepThePointUnderACommaDecimalLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
    const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    settings(1, 0.5, true, -100.0, 100.0);
    rig.session.trigger.byPolarity = 1;
    samples({12345, -12345, 10000, -5000, 1002500, 500000}, 1);
    const std::string text = save();
    std::locale::global(previous);
    std::setlocale(LC_ALL, before.c_str());
    ASSERT_STREQ(probe, "1,5") << "the locale did not take effect";
    EXPECT_EQ(text, kDcX10ByPolarity);
}

TEST_F(CsvFileTest, AcRunShowsTheMaxWithTwoDecimalsBelow150) {
    settings(2, 1.0, true, 0.0, 150.0);
    samples({14999, 1200, 500000});
    EXPECT_EQ(save(),
              kOpening +
              "Mode:, AC-Auto,\n"
              "Record Cycle:,1.0 [SEC],\n"
              "Data Counts:,3,\n"
              "Measured Time:,0 [Min] 3 [Sec],\n"
              "MAX value:,149.99 [mT],\n"
              "Judgment:,enable,\n"
              "Jud.min:,0.00 [mT],Jud.max:,150.00 [mT],\n"
              "Determine POL.:, None,\n"
              + kColumns +
              " 1,   , 149.99 , OK ,    ,\n"
              " 2,   , 12.00 , OK ,    ,\n"
              " 3,   , -----, NG ,    ,\n");
}

TEST_F(CsvFileTest, AcRunShowsTheMaxWithOneDecimalFrom150) {
    settings(3, 1.0, true, 0.0, 150.0);
    rig.session.trigger.byPolarity = 1;  // AC files never judge by polarity
    samples({1200, 15000});
    EXPECT_EQ(save(),
              kOpening +
              "Mode:, AC-Auto,\n"
              "Record Cycle:,1.0 [SEC],\n"
              "Data Counts:,2,\n"
              "Measured Time:,0 [Min] 2 [Sec],\n"
              "MAX value:,150.0 [mT],\n"
              "Judgment:,enable,\n"
              "Jud.min:,0.00 [mT],Jud.max:,150.00 [mT],\n"
              "Determine POL.:, None,\n"
              + kColumns +
              " 1,   , 12.00 , OK ,    ,\n"
              " 2,   , 150.00 , OK ,    ,\n");
}

TEST_F(CsvFileTest, TriggerOnlyRun) {
    settings(0, 2.0, true, 10.0, 20.0);
    rig.session.run.triggerOnly = 1;
    samples({1000150, -1000250, -1000000});
    EXPECT_EQ(save(),
              kOpening +
              "Mode:, DCx1,\n"
              "Record Cycle:, Disable,\n"
              "Data Counts:,3,\n"
              "Measured Time:,Random(Triger only),\n"
              "MAX value:, [S]25.0 [mT],\n"
              "Judgment:,enable,\n"
              "Jud.min:,10.0 [mT],Jud.max:,20.0 [mT],\n"
              "Determine POL.:, None,\n"
              + kColumns +
              " 1, N , 15.0 , OK , T ,\n"
              " 2, S , 25.0 , NG , T ,\n"
              " 3,   , 0.0 , NG , T ,\n");
    EXPECT_EQ(rig.session.run.samples[0], 150);
    EXPECT_EQ(rig.session.run.samples[1], -250);
    EXPECT_EQ(rig.session.run.samples[2], 0);
}

TEST_F(CsvFileTest, AllSamplesOverRange) {
    settings(0, 0.1, false);
    samples({500000, -500000, 500000});
    EXPECT_EQ(save(),
              kOpening +
              "Mode:, DCx1,\n"
              "Record Cycle:,0.1 [SEC],\n"
              "Data Counts:,3,\n"
              "Measured Time:,0 [Min] 0 [Sec],\n"
              "MAX value:,  0.0 [mT],\n"
              "Judgment:,disable,\n"
              "-------------------------------,\n"
              "-------------------------------,\n"
              + kColumns +
              " 1, N , -----,    ,    ,\n"
              " 2, S , -----,    ,    ,\n"
              " 3, N , -----,    ,    ,\n");
}

TEST_F(CsvFileTest, TriggerSamplesOfZeroAndOverRange) {
    settings(0, 1.0, true, 0.0, 100.0);
    samples({-1000000, 1532701, 2000000}, 3);
    EXPECT_EQ(save(),
              kOpening +
              "Mode:, DCx1,\n"
              "Record Cycle:,1.0 [SEC],\n"
              "Data Counts:,3,\n"
              "Measured Time:,0 [Min] 0 [Sec],\n"
              "MAX value:,  0.0 [mT],\n"
              "Judgment:,enable,\n"
              "Jud.min:,0.0 [mT],Jud.max:,100.0 [mT],\n"
              "Determine POL.:, None,\n"
              + kColumns +
              " 1,   , 0.0 , OK , T ,\n"
              " 2, N , -----, NG , T ,\n"
              " 3, N , -----, NG , T ,\n");
}

TEST_F(CsvFileTest, SampleLinesFollowModeAndJudgment) {
    struct Case {
        const char* name;
        uint8_t mode;
        bool judge, bySign;
        int32_t sample;
        const char* line;
    };
    const Case cases[] = {
        {"DC x10 by magnitude", 1, true, false, -12345, " 1, S , 123.45 , OK ,    ,"},
        {"DC x10 by polarity", 1, true, true, -12345, " 1, S , -123.45 , NG ,    ,"},
        {"judgment off drops the sign", 1, false, true, -12345, " 1, S , 123.45 ,    ,    ,"},
        {"equal to the maximum", 1, true, false, 20000, " 1, N , 200.00 , OK ,    ,"},
        {"equal to the minimum", 0, true, true, -1000, " 1, S , -100.0 , OK ,    ,"},
        {"AC over range from a trigger", 3, true, false, 2000000, " 1,   , -----, NG , T ,"},
        {"AC trigger in range", 2, false, false, 1012345, " 1,   , 123.45 ,    , T ,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings(c.mode, 1.0, c.judge, c.mode == 0 ? -100.0 : 100.0, 200.0);
        rig.session.trigger.byPolarity = c.bySign;
        samples({c.sample});
        rig.files.files.clear();
        save();
        EXPECT_EQ(line(15), c.line);
    }
}

TEST_F(CsvFileTest, MeasuredTimeCountsPeriodicSamplesOnly) {
    struct Case {
        double cycle;
        int periodic, triggers;
        const char* counts;
        const char* time;
    };
    const Case cases[] = {
        {0.7, 100, 0, "Data Counts:,100,", "Measured Time:,1 [Min] 10 [Sec],"},
        {0.5, 10, 3, "Data Counts:,13,", "Measured Time:,0 [Min] 5 [Sec],"},
        {0.3, 7, 0, "Data Counts:,7,", "Measured Time:,0 [Min] 2 [Sec],"},
        {60.0, 12000, 0, "Data Counts:,12000,", "Measured Time:,12000 [Min] 0 [Sec],"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        settings(0, c.cycle, false);
        rig.session.run.sampleCount = static_cast<uint16_t>(c.periodic + c.triggers);
        for (int i = 0; i < rig.session.run.sampleCount; ++i) rig.session.run.samples[i] = i < c.periodic ? 100 : 1000100;
        rig.session.run.triggerSamples = c.triggers;
        rig.files.files.clear();
        save();
        EXPECT_EQ(line(7), c.counts);
        EXPECT_EQ(line(8), c.time);
    }
}

// Notes whether the tick could run while each file was written.
struct TimerProbeFiles : test::MemoryFiles {
    explicit TimerProbeFiles(test::FakeUi& ui) : ui(ui) {}
    test::FakeUi& ui;
    std::vector<bool> timerAtWrite;
    WriteResult writeWhole(const std::string& path, std::string_view bytes, std::string& error) override {
        timerAtWrite.push_back(ui.timerEnabled());
        return MemoryFiles::writeWhole(path, bytes, error);
    }
};

TEST_F(CsvFileTest, TickIsOffForTheWriteAndComesBackOnlyIfItWasOn) {
    for (bool timerWasOn : {true, false}) {
        SCOPED_TRACE(timerWasOn ? "timer on" : "timer off, as on closing or after a link failure");
        TimerProbeFiles files(rig.ui);
        rig.ui.setAttribute(TICK_TIMER, ATTR_ENABLED, timerWasOn ? 1 : 0);
        samples({100});
        rig.saveDataFile(files);
        ASSERT_EQ(files.timerAtWrite.size(), 1u);
        EXPECT_FALSE(files.timerAtWrite[0]);
        EXPECT_EQ(rig.ui.timerEnabled(), timerWasOn);
        EXPECT_EQ(files.files.count(kPath), 1u);
    }
}

TEST_F(CsvFileTest, FailedWriteIsReportedWithTheFileAndTheReasonAndNamesNoFile) {
    struct Case {
        const char* name;
        bool failDirectory, failWrite, nameTaken;
        const char* path;
        const char* reason;
    };
    const std::string numbered = "/data/VX-350lab/R240303-0905-07_2.csv";
    const Case cases[] = {
        {"directory", true, false, false, kPath, "Cannot make the data directory /data/VX-350lab: Not a directory"},
        {"write", false, true, false, kPath, "No space left on device"},
        {"write under a taken name", false, true, true, numbered.c_str(), "No space left on device"},
    };
    for (const auto& c : cases) {
        for (bool timerWasOn : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.name << (timerWasOn ? ", timer on" : ", timer off"));
            TestRig rig;
            rig.files.failMakeDirectory = c.failDirectory;
            rig.files.failWrite = c.failWrite;
            if (c.nameTaken) rig.files.files[kPath] = "older run";
            rig.ui.setAttribute(TICK_TIMER, ATTR_ENABLED, timerWasOn ? 1 : 0);
            std::snprintf(rig.session.run.fileName, sizeof rig.session.run.fileName, "R240303-0905-07.csv");
            rig.ui.setValue(DISPLAY_FILE_NAME, std::string_view(rig.session.run.fileName));
            rig.session.run.sampleCount = 1;

            rig.saveDataFile();

            ASSERT_EQ(rig.ui.popups().size(), 1u);
            const auto& popup = rig.ui.popups()[0];
            EXPECT_EQ(popup.title, "File error");
            EXPECT_NE(popup.message.find(c.path), std::string::npos) << popup.message;
            EXPECT_NE(popup.message.find(c.reason), std::string::npos) << popup.message;
            EXPECT_FALSE(popup.timerEnabled);
            EXPECT_EQ(rig.files.files.size(), c.nameTaken ? 1u : 0u);
            EXPECT_EQ(rig.ui.timerEnabled(), timerWasOn);
            // Neither the run's name nor a numbered one: no file was written.
            EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), " ");
        }
    }
}

TEST_F(CsvFileTest, TakenNameGetsANumberAndTheOlderFileStays) {
    rig.files.files[kPath] = "older run";
    settings(0, 1.0, false);
    for (const char* expected : {"R240303-0905-07_2.csv", "R240303-0905-07_3.csv"}) {
        SCOPED_TRACE(expected);
        std::snprintf(rig.session.run.fileName, sizeof rig.session.run.fileName, "R240303-0905-07.csv");
        samples({1234});
        rig.saveDataFile();
        const std::string path = std::string("/data/VX-350lab/") + expected;
        ASSERT_EQ(rig.files.files.count(path), 1u);
        EXPECT_NE(rig.files.files[path].find(" 1, N , 123.4 ,"), std::string::npos);
        EXPECT_STREQ(rig.session.run.fileName, expected);
        EXPECT_EQ(rig.ui.text(DISPLAY_FILE_NAME), expected);
    }
    EXPECT_EQ(rig.files.files[kPath], "older run");
    EXPECT_EQ(rig.files.directories.count("/data/VX-350lab"), 1u);
}

TEST(MaxValue, LargestMagnitudeWinsFirstAndSkipsOverRange) {
    struct Case {
        const char* name;
        std::initializer_list<int32_t> samples;
        int32_t max;
    };
    const Case cases[] = {
        {"first of equal magnitudes", {1234, -1234}, 1234},
        {"first of equal magnitudes, negative", {-1234, 1234}, -1234},
        {"trigger mark taken off", {-1002000, 1500}, -2000},
        {"positive trigger", {1000300, 250}, 300},
        {"over range ignored", {500000, -500000, 1532701, -1500000, 2000000, 70}, 70},
        {"nothing usable", {500000, -1000000}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t largest = 0;
        for (int32_t v : c.samples) largest = larger_sample(largest, v);
        EXPECT_EQ(largest, c.max);
    }
}

}  // namespace
}  // namespace vx
