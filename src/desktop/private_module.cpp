/*
 * Looks for a module among those already loaded, then beside the program, then in the installed
 * folder, and takes a symbol's address from it. No handle is closed, so addresses handed out stay
 * valid.
 */
#include "desktop/private_module.h"

#include <dlfcn.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace vx {
namespace {

// Where an installed program keeps its modules, from its own folder.
constexpr const char* kInstalledFromBin = "/../" VX_MODULE_DIR "/";

void* open_module(const char* module, std::string& error) {
    // RTLD_NOLOAD only finds a module already in the process; it loads nothing.
    if (void* linked = dlopen(module, RTLD_NOW | RTLD_NOLOAD)) return linked;
    const QString programDir = QCoreApplication::applicationDirPath();
    for (const QString& folder : {programDir + "/", programDir + kInstalledFromBin}) {
        const QString path = folder + module;
        if (!QFileInfo(path).isFile()) continue;
        // The first file found decides: when it does not load, its own error is reported and the
        // next folder is not tried.
        if (void* loaded = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL)) return loaded;
        error = dlerror();
        return nullptr;
    }
    error = std::string(module) + " is neither beside the program nor in " +
            QFile::encodeName(programDir + kInstalledFromBin).toStdString();
    return nullptr;
}

}  // namespace

void* private_module_symbol(const char* module, const char* symbol, std::string& error) {
    void* handle = open_module(module, error);
    if (!handle) return nullptr;
    if (void* address = dlsym(handle, symbol)) return address;
    error = std::string(module) + " has no " + symbol;
    return nullptr;
}

}  // namespace vx
