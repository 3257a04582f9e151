#pragma once
#include <QString>
#include <QStringList>

namespace vx {

// Where the window's images are looked for, in order: icon/ beside the
// program, the installed data folder, icon/ below the working folder.
QStringList standard_image_folders();

// The file for an image name such as "icon/power-on.png"; empty when no folder has it.
QString find_image(const QString& name, const QStringList& folders);

// The program's icon in each of its sizes (vx350-monitor-48.png), from the
// first folder that has it; empty when none does.
QStringList find_program_icons(const QStringList& folders);

}  // namespace vx
