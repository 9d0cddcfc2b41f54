// SPDX-License-Identifier: GPL-3.0-or-later
#include "plotterloader.h"

#include <QCoreApplication>
#include <QString>

#include <dlfcn.h>

#include <stdexcept>
#include <string>

// Present when the plotter is linked into the program itself.
extern "C" void kestrune_attach_plotter(QWidget* window) __attribute__((weak));

namespace {

using Attach = void (*)(QWidget*);

// The module beside the program (in the build tree), else in the program's
// private library folder, found from where the program itself lies so that
// an installed tree works wherever it was put.
Attach load_plotter()
{
    const QString folder = QCoreApplication::applicationDirPath();
    std::string failures;
    for (const QString& path :
         {folder + "/kestrune-plotter.so",
          folder + "/" KESTRUNE_PLOTTER_FROM_PROGRAM "/kestrune-plotter.so"}) {
        void* module = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            failures += std::string(failures.empty() ? "" : "; ") + dlerror();
            continue;
        }
        // Kept loaded for the life of the program: its code runs in every
        // plotter window from now on.
        if (auto* attach = reinterpret_cast<Attach>(dlsym(module, "kestrune_attach_plotter")))
            return attach;
        failures += std::string(failures.empty() ? "" : "; ") + dlerror();
    }
    throw std::runtime_error("cannot load the bar graph plotter: " + failures);
}

} // namespace

void attach_plotter(QWidget* window)
{
    if (kestrune_attach_plotter != nullptr) {
        kestrune_attach_plotter(window);
        return;
    }
    static Attach attach = nullptr;
    if (attach == nullptr)
        attach = load_plotter();
    attach(window);
}
