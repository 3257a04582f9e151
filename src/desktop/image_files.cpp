#include "desktop/image_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vx {

QStringList standard_image_folders() {
    const QString programDir = QCoreApplication::applicationDirPath();
    return {programDir + "/icon", programDir + "/../share/vx350-monitor/icon", QDir::currentPath() + "/icon"};
}

QString find_image(const QString& name, const QStringList& folders) {
    const QString fileName = QFileInfo(name).fileName();
    for (const auto& folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (QFileInfo(path).isFile()) return QDir::cleanPath(path);
    }
    return {};
}

QStringList find_program_icons(const QStringList& folders) {
    for (const auto& folder : folders) {
        const QDir dir(folder);
        QStringList files;
        for (const QString& name : dir.entryList({"vx350-monitor-*.png"}, QDir::Files)) files << dir.filePath(name);
        if (!files.isEmpty()) return files;
    }
    return {};
}

}  // namespace vx
