/*
 * Looks for two things that would stop Qt at its start: a platform plugin whose file is missing,
 * and an X display that does not answer. The display is tried only for xcb or when no platform is
 * named.
 */
#include "app/display_check.h"

#include <QDir>
#include <QLibraryInfo>
#include <cstdlib>
#include <cstring>

#include "posix/display_socket.h"

namespace vx {
namespace {

// "-platform NAME" on the command line wins over QT_QPA_PLATFORM; options
// after the colon ("offscreen:fontengine=...") are the plugin's.
std::string platform_asked(int argc, char** argv) {
    // The loop runs to the end, so the last -platform counts; one without a name after it is
    // passed over.
    std::string platform;
    if (const char* variable = std::getenv("QT_QPA_PLATFORM")) platform = variable;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) platform = argv[i + 1];
    // Without a colon find returns npos, and substr keeps the whole name.
    return platform.substr(0, platform.find(':'));
}

}  // namespace

std::string display_problem(int argc, char** argv) {
    const std::string platform = platform_asked(argc, argv);
    if (!platform.empty()) {
        const QString folder = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
        const QString plugin = "libq" + QString::fromStdString(platform) + ".so";
        if (!QDir(folder).exists(plugin))
            return "the platform " + platform + " is not available: no " + plugin.toStdString() + " in " +
                   folder.toStdString();
        if (platform != "xcb") return {};
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return {};
    std::string why;
    return local_x_display_answers(display, why) ? std::string() : why;
}

}  // namespace vx
