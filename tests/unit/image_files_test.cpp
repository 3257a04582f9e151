/*
 * Builds throwaway folders with empty image files and checks which paths the search returns for an
 * ordered folder list. Earlier folders win over later ones, so each test puts a decoy or a gap in
 * front of the expected hit. A single image is looked up folder by folder, while the program icons
 * all come from one folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "desktop/image_files.h"

namespace vx {
namespace {

TEST(ImageFiles, TheFirstFolderThatHoldsTheFileWins) {
    QTemporaryDir beside, installed, working;
    ASSERT_TRUE(beside.isValid() && installed.isValid() && working.isValid());
    // Opening for writing creates the file, and the temporary QFile closes it at once; an empty
    // file is enough, as only paths are compared.
    for (const auto* dir : {&installed, &working}) QFile(dir->filePath("power-on.png")).open(QIODevice::WriteOnly);
    QFile(working.filePath("limits-in-order.png")).open(QIODevice::WriteOnly);
    QDir(beside.path()).mkdir("trigger.png");  // a folder is no image
    const QStringList folders = {beside.path(), installed.path(), working.path()};

    // The files lie directly in the folders, so the "icon/" prefix plays no part in the match.
    EXPECT_EQ(find_image("icon/power-on.png", folders), installed.filePath("power-on.png"));
    EXPECT_EQ(find_image("icon/limits-in-order.png", folders), working.filePath("limits-in-order.png"));
    EXPECT_TRUE(find_image("icon/trigger.png", folders).isEmpty());
    EXPECT_TRUE(find_image("icon/POWER-ON.PNG", folders).isEmpty());  // names keep their letter case
}

TEST(ImageFiles, TheProgramIconComesInEverySizeOfTheFirstFolderThatHoldsIt) {
    QTemporaryDir beside, installed, working;
    ASSERT_TRUE(beside.isValid() && installed.isValid() && working.isValid());
    QFile(beside.filePath("power-on.png")).open(QIODevice::WriteOnly);
    for (const char* name : {"vx350-monitor-16.png", "vx350-monitor-48.png"})
        QFile(installed.filePath(name)).open(QIODevice::WriteOnly);
    QFile(working.filePath("vx350-monitor-32.png")).open(QIODevice::WriteOnly);

    const QStringList expected = {installed.filePath("vx350-monitor-16.png"),
                                  installed.filePath("vx350-monitor-48.png")};
    // The first folder has an image but no program icon and is passed over. Size 32 in the last
    // folder is left out, as sizes are not gathered across folders; the list comparison also fixes
    // the order, 16 before 48.
    EXPECT_EQ(find_program_icons({beside.path(), installed.path(), working.path()}), expected);
    EXPECT_TRUE(find_program_icons({beside.path()}).isEmpty());
}

}  // namespace
}  // namespace vx
