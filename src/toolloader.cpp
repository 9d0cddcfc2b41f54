// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolloader.h"

#include <QCoreApplication>
#include <QString>

#include <dlfcn.h>

#include <stdexcept>
#include <string>

// Present when the tools are linked into the program itself.
extern "C" {
void kestrune_attach_form(QWidget* window) __attribute__((weak));
void kestrune_attach_calculator(QWidget* window) __attribute__((weak));
void kestrune_attach_lottery(QWidget* window) __attribute__((weak));
void kestrune_attach_plotter(QWidget* window) __attribute__((weak));
void kestrune_attach_paint(QWidget* window) __attribute__((weak));
}

namespace {

using Attach = void (*)(QWidget*);

// Loads a module from beside the program (in the build tree), else from the
// program's private library folder, found from where the program itself
// lies so that an installed tree works wherever it was put. Kept loaded for
// the life of the program: its code runs in every window of its tools from
// then on. Null, with what went wrong added to `failures`, when it cannot.
void* load_module(const char* file, int scope, std::string& failures)
{
    const QString folder = QCoreApplication::applicationDirPath();
    for (const QString& path :
         {folder + "/" + file, folder + "/" KESTRUNE_MODULES_FROM_PROGRAM "/" + file}) {
        if (void* module = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | scope))
            return module;
        failures += std::string(failures.empty() ? "" : "; ") + dlerror();
    }
    return nullptr;
}

// The tools' module. Its symbols go into the program's global scope, where
// the plotter's module, loaded later, finds the values and console lines
// that it shares with the tools.
void* tools_module(std::string& failures)
{
    static void* module = nullptr;
    if (module == nullptr)
        module = load_module("kestrune-tools.so", RTLD_GLOBAL, failures);
    return module;
}

void* plotter_module(std::string& failures)
{
    static void* module = nullptr;
    if (module == nullptr && tools_module(failures) != nullptr)
        module = load_module("kestrune-plotter.so", RTLD_LOCAL, failures);
    return module;
}

Attach entry(void* module, const char* name, std::string& failures)
{
    if (module == nullptr)
        return nullptr;
    if (auto* attach = reinterpret_cast<Attach>(dlsym(module, name)))
        return attach;
    failures += std::string(failures.empty() ? "" : "; ") + dlerror();
    return nullptr;
}

// Builds a tool with its entry point `built_in` when the program has it,
// else with the one named `name` in `module`.
void attach(QWidget* window, Attach built_in, void* (*module)(std::string&), const char* name,
            const char* tool)
{
    if (built_in != nullptr) {
        built_in(window);
        return;
    }
    std::string failures;
    Attach loaded = entry(module(failures), name, failures);
    if (loaded == nullptr)
        throw std::runtime_error(std::string("cannot load the ") + tool + ": " + failures);
    loaded(window);
}

} // namespace

void attach_form(QWidget* window)
{
    attach(window, kestrune_attach_form, tools_module, "kestrune_attach_form", "form");
}

void attach_calculator(QWidget* window)
{
    attach(window, kestrune_attach_calculator, tools_module, "kestrune_attach_calculator",
           "calculator");
}

void attach_lottery(QWidget* window)
{
    attach(window, kestrune_attach_lottery, tools_module, "kestrune_attach_lottery",
           "lottery number picker");
}

void attach_plotter(QWidget* window)
{
    attach(window, kestrune_attach_plotter, plotter_module, "kestrune_attach_plotter",
           "bar graph plotter");
}

void attach_paint(QWidget* window)
{
    attach(window, kestrune_attach_paint, tools_module, "kestrune_attach_paint", "paint app");
}
