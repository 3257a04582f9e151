/*
 * Locates the program's picture files by trying a list of folders in order, and reads the window's
 * images into memory. Earlier folders win over later ones.
 */
#include "desktop/image_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include "window/window_table.h"

namespace vx {

QStringList standard_image_folders() {
    const QString programDir = QCoreApplication::applicationDirPath();
    return {programDir + "/icon", programDir + "/../share/vx350-monitor/icon", QDir::currentPath() + "/icon"};
}

QString find_image(const QString& name, const QStringList& folders) {
    // The folder part of the name is dropped because the folders searched already end in icon:
    // "icon/power-on.png" is looked for as "power-on.png".
    const QString fileName = QFileInfo(name).fileName();
    for (const auto& folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (QFileInfo(path).isFile()) return QDir::cleanPath(path);
    }
    return {};
}

std::vector<WindowImage> read_window_images(const QStringList& folders) {
    std::vector<WindowImage> images;
    for (const auto& d : window_table()) {
        if (!d.image) continue;
        const QString file = find_image(QString::fromUtf8(d.image), folders);
        // A file that is found but cannot be decoded still gets an entry, with a null image.
        if (!file.isEmpty()) images.push_back({d.id, file, QImageReader(file).read()});
    }
    return images;
}

QStringList find_program_icons(const QStringList& folders) {
    for (const auto& folder : folders) {
        const QDir dir(folder);
        QStringList files;
        for (const QString& name : dir.entryList({"vx350-monitor-*.png"}, QDir::Files)) files << dir.filePath(name);
        // The sizes come from one folder and are not mixed with those of a later one.
        if (!files.isEmpty()) return files;
    }
    return {};
}

}  // namespace vx
