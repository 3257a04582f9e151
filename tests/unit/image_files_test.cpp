#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/qt/image_files.h"

namespace vx {
namespace {

TEST(ImageFiles, TheFirstFolderThatHoldsTheFileWins) {
    QTemporaryDir beside, installed, working;
    ASSERT_TRUE(beside.isValid() && installed.isValid() && working.isValid());
    for (const auto* dir : {&installed, &working}) QFile(dir->filePath("power.ico")).open(QIODevice::WriteOnly);
    QFile(working.filePath("buho1.bmp")).open(QIODevice::WriteOnly);
    QDir(beside.path()).mkdir("Trigger.ico");  // a folder is no image
    const QStringList folders = {beside.path(), installed.path(), working.path()};

    EXPECT_EQ(find_image("icon/power.ico", folders), installed.filePath("power.ico"));
    EXPECT_EQ(find_image("icon/buho1.bmp", folders), working.filePath("buho1.bmp"));
    EXPECT_TRUE(find_image("icon/Trigger.ico", folders).isEmpty());
    EXPECT_TRUE(find_image("icon/POWER.ICO", folders).isEmpty());  // names keep their letter case
}

}  // namespace
}  // namespace vx
