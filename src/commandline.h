// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// What the command line asks of the program, decided before the GUI starts so
// that --help, --version and a mistyped option are answered on a console with
// no display. Qt's own options (-platform, -style, -display, ...) are left for
// the application object to take.
struct StartRequest {
    enum Kind { run, show_help, show_version, refuse };
    Kind kind = run;
    std::string text; // what to print: usage, version line or error line
};

StartRequest read_command_line(const std::vector<std::string>& arguments);

// Prints the request's text (stdout for help and version, stderr for a
// refusal) and gives the exit status: 0, or 2 for a refusal.
int answer_start_request(const StartRequest& request);

std::string usage_text();
std::string version_text();

// Qt ends the process with abort() when no window system can be opened (a
// Wayland session without the qt6-wayland plugin, an X11 display that is not
// there): a signal and a core file where the user needs a reason. While one
// of these lives (around the application object's construction), such a
// fatal message is printed with what to do, and the program ends with
// status 1. Other messages go where they went before.
class PlatformStartGuard {
public:
    PlatformStartGuard();
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

// What the program says when no window system could be opened, after Qt's
// own message.
std::string platform_failure_text();
