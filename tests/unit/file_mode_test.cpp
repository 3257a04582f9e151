// A file holds samples of one mode only: the meter's mode changing during a
// run ends the file in its own mode, and the run goes on in a continuation
// file in the new one. The two ranges of AC are one mode to a file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "link/frame.h"
#include "tests/support/fakes.h"
#include "tests/unit/meter_rig.h"

namespace vx {
namespace {

using test::onFlags;
using test::readingFrame;
using test::statusFrame;
using test::TestRig;
using test::operator+;

const std::string kDir = "/data/VX-350lab/";

// The lines of a data file: header lines by number from 1, and the value field of every sample line.
struct FileLines {
    std::vector<std::string> header;
    std::vector<std::string> values;
};

FileLines lines_of(const std::string& text) {
    FileLines file;
    size_t begin = 0;
    for (int number = 1; begin < text.size(); ++number) {
        const size_t end = text.find('\n', begin);
        const std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        if (number <= 14) {
            file.header.push_back(line);
            continue;
        }
        const size_t first = line.find(',', line.find(',') + 1) + 2;
        file.values.push_back(line.substr(first, line.find(' ', first) - first));
    }
    return file;
}

void expectAll(const std::vector<std::string>& values, const std::string& value) {
    EXPECT_FALSE(values.empty());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], value) << "sample " << i + 1;
}

// A DC x1 run at 0.1 s judged up to 2000.0 mT, whose meter goes to DC x10
// in the middle of a batch. With `capture`, a capture takes the new mode's
// reading at once, while a reading of the old mode still waits to be sampled.
TEST(FileMode, AChangeOfModeEndsTheFileInItsOwnModeAndSettings) {
    for (bool capture : {false, true}) {
        SCOPED_TRACE(capture ? "a capture at the change" : "samples only");
        TestRig rig;
        rig.receive(statusFrame(onFlags(MODE_DC_X1)) + readingFrame(1234) + readingFrame(1234));
        ASSERT_TRUE(rig.ui.toggleBox(CHECK_JUDGMENT));
        rig.ui.enterValue(NUM_MAX, 2000.0);
        rig.ui.enterValue(NUM_RECORD_CYCLE, 0.1);
        ASSERT_TRUE(rig.ui.commit(SW_RECORD));
        for (int batch = 0; batch < 5; ++batch) rig.receive(readingFrame(1234) + readingFrame(1234));
        rig.clock.time.second = 30;

        rig.receive(readingFrame(1234) + readingFrame(1234) + statusFrame(onFlags(MODE_DC_X10)) + readingFrame(12340));
        if (capture) {
            rig.session.toggleTrigger();
            ASSERT_TRUE(rig.session.capture());
        }
        for (int batch = 0; batch < 5; ++batch) rig.receive(readingFrame(12340) + readingFrame(12340));
        ASSERT_TRUE(rig.ui.commit(SW_RECORD));

        ASSERT_EQ(rig.files.files.size(), 2u);
        const FileLines before = lines_of(rig.files.files[kDir + "C240303-0905-07.csv"]);
        const FileLines after = lines_of(rig.files.files[kDir + "C240303-0905-30.csv"]);
        ASSERT_EQ(before.header.size(), 14u);
        ASSERT_EQ(after.header.size(), 14u);
        EXPECT_EQ(before.header[4], "Mode:, DCx1,");
        EXPECT_EQ(before.header[8], "MAX value:, [N]123.4 [mT],");
        EXPECT_EQ(before.header[10], "Jud.min:,0.0 [mT],Jud.max:,2000.0 [mT],");
        expectAll(before.values, "123.4");
        EXPECT_EQ(after.header[4], "Mode:, DCx10,");
        EXPECT_EQ(after.header[8], "MAX value:, [N]123.40 [mT],");
        // The limits as the new mode cut them.
        EXPECT_EQ(after.header[10], "Jud.min:,0.00 [mT],Jud.max:,300.00 [mT],");
        expectAll(after.values, "123.40");
        EXPECT_TRUE(rig.files.journals.empty());
        EXPECT_TRUE(rig.ui.popups().empty());
    }
}

TEST(FileMode, AChangeOfRangeInAcIsNoChangeOfTheFile) {
    TestRig rig;
    rig.receive(statusFrame(onFlags(MODE_AC_X10)) + readingFrame(12340) + readingFrame(12340));
    rig.ui.enterValue(NUM_RECORD_CYCLE, 0.1);
    ASSERT_TRUE(rig.ui.commit(SW_RECORD));
    for (int batch = 0; batch < 3; ++batch) rig.receive(readingFrame(12340) + readingFrame(12340));
    rig.receive(readingFrame(2000, true) + statusFrame(onFlags(MODE_AC_X1)) + readingFrame(2000, true));
    for (int batch = 0; batch < 3; ++batch) rig.receive(readingFrame(2000, true) + readingFrame(2000, true));
    ASSERT_TRUE(rig.ui.commit(SW_RECORD));

    ASSERT_EQ(rig.files.files.size(), 1u);
    const FileLines file = lines_of(rig.files.files[kDir + "R240303-0905-07.csv"]);
    EXPECT_EQ(file.header[4], "Mode:, AC-Auto,");
    EXPECT_EQ(file.header[8], "MAX value:,200.0 [mT],");
    std::map<std::string, int> seen;
    for (const auto& v : file.values) ++seen[v];
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_GT(seen["123.40"], 0);
    EXPECT_GT(seen["200.00"], 0);
}

}  // namespace
}  // namespace vx
