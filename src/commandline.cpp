// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include "version.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// Options of Qt's application objects (Core, Gui, Widgets and the X11
// platform), without their leading dash. Qt accepts them with one dash or two.
constexpr std::array qt_options_with_value = {
    std::string_view("platform"),        std::string_view("platformpluginpath"),
    std::string_view("platformtheme"),   std::string_view("plugin"),
    std::string_view("qwindowgeometry"), std::string_view("qwindowtitle"),
    std::string_view("qwindowicon"),     std::string_view("geometry"),
    std::string_view("title"),           std::string_view("icon"),
    std::string_view("display"),         std::string_view("name"),
    std::string_view("visual"),          std::string_view("session"),
    std::string_view("style"),           std::string_view("stylesheet"),
};
constexpr std::array qt_flags = {
    std::string_view("reverse"), std::string_view("nograb"),      std::string_view("dograb"),
    std::string_view("sync"),    std::string_view("widgetcount"), std::string_view("testability"),
};
// Options that carry their value after '=' in the same argument.
constexpr std::array qt_options_joined = {
    std::string_view("style="),
    std::string_view("stylesheet="),
    std::string_view("qmljsdebugger="),
};

template <class List> bool contains(const List& list, std::string_view name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool is_joined_qt_option(std::string_view name)
{
    return std::any_of(qt_options_joined.begin(), qt_options_joined.end(),
                       [name](std::string_view prefix) { return name.starts_with(prefix); });
}

QtMessageHandler message_handler_before_start = nullptr;

void message_during_platform_start(QtMsgType type, const QMessageLogContext& context,
                                   const QString& message)
{
    if (type != QtFatalMsg) {
        if (message_handler_before_start)
            message_handler_before_start(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n%s", message.toLocal8Bit().constData(),
                 platform_failure_text().c_str());
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE); // Qt would abort() next
}

StartRequest refusal(const std::string& why)
{
    return {StartRequest::refuse, "kestrune: " + why + " (see kestrune --help)\n"};
}

} // namespace

std::string version_text() { return std::string(kestrune_name) + " " + kestrune_version + "\n"; }

std::string usage_text()
{
    return "Usage: kestrune [Qt options]\n"
           "\n"
           "Opens the launcher of Kestrune 2 Apps by Zolvane: a registration form, a\n"
           "calculator, a lottery number picker, a bar graph plotter and a paint tool.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this text and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "Qt's own options are accepted too, for example -platform NAME, -style NAME\n"
           "and -display DISPLAY.\n";
}

StartRequest read_command_line(const std::vector<std::string>& arguments)
{
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h")
            return {StartRequest::show_help, usage_text()};
        if (argument == "--version")
            return {StartRequest::show_version, version_text()};
        if (argument.size() < 2 || argument[0] != '-')
            return refusal("takes no arguments, but was given '" + argument + "'");

        std::string_view name(argument);
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        if (contains(qt_flags, name) || is_joined_qt_option(name))
            continue;
        if (contains(qt_options_with_value, name)) {
            if (i + 1 == arguments.size())
                return refusal("option '" + argument + "' needs a value");
            ++i; // the value, whatever it looks like
            continue;
        }
        return refusal("unknown option '" + argument + "'");
    }
    return {};
}

int answer_start_request(const StartRequest& request)
{
    std::FILE* stream = request.kind == StartRequest::refuse ? stderr : stdout;
    std::fputs(request.text.c_str(), stream);
    std::fflush(stream);
    return request.kind == StartRequest::refuse ? 2 : 0;
}

std::string platform_failure_text()
{
    return "kestrune: no window could be opened. In a Wayland session, install Qt's Wayland\n"
           "platform plugin (the package qt6-wayland); on X11, check that DISPLAY names a\n"
           "running X server.\n";
}

PlatformStartGuard::PlatformStartGuard()
{
    message_handler_before_start = qInstallMessageHandler(message_during_platform_start);
}

PlatformStartGuard::~PlatformStartGuard() { qInstallMessageHandler(message_handler_before_start); }
