/*
 * Looks up one exported function in the program's own shared libraries, trying a short list of
 * folders in turn and logging each reason it gives back null.
 */
#include "platform/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <climits>

namespace zenrun {

namespace {

QByteArray programFolder() {
    char path[PATH_MAX];
    // One byte is left spare and the buffer stays unterminated. The folder is the text before the
    // last slash, so /usr/bin/zenrun gives /usr/bin.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    QByteArray folder(path, n);
    return folder.left(folder.lastIndexOf('/'));
}

}  // namespace

void* moduleFunction(const char* module, const char* function) {
    QList<QByteArray> folders;
    if (const QByteArray own = qgetenv("ZENRUN_MODULE_DIR"); !own.isEmpty()) folders << own;
    if (const QByteArray program = programFolder(); !program.isEmpty())
        folders << program + "/lib/zenrun" << program + "/../lib/zenrun";
    for (const QByteArray& folder : folders) {
        const QByteArray path = folder + '/' + module;
        // A missing file only moves on to the next folder. A file that exists but fails to open,
        // or lacks the function, ends the search.
        if (access(path.constData(), F_OK) != 0) continue;
        void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            qWarning("%s: %s", module, dlerror());
            return nullptr;
        }
        void* f = dlsym(handle, function);
        if (!f) qWarning("%s has no %s", path.constData(), function);
        return f;  // kept loaded for the rest of the run
    }
    qWarning("%s is not installed", module);
    return nullptr;
}

}  // namespace zenrun
