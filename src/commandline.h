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
