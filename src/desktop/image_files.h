#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace vx {

// Where the window's images are looked for, in order: icon/ beside the
// program, the installed data folder, icon/ below the working folder.
QStringList standard_image_folders();

// The file for an image name such as "icon/power-on.png"; empty when no folder has it.
QString find_image(const QString& name, const QStringList& folders);

// An image of the window as read from its file; a null image when it could not be read.
struct WindowImage {
    int control;
    QString file;
    QImage image;
};

// The images the window table names, each read from the first folder that
// has it; those no folder has are left out. Safe on any thread.
std::vector<WindowImage> read_window_images(const QStringList& folders);

// The program's icon in each of its sizes (vx350-monitor-48.png), from the
// first folder that has it; empty when none does.
QStringList find_program_icons(const QStringList& folders);

}  // namespace vx
