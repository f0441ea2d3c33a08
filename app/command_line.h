#pragma once

#include <cstdio>
#include <optional>

// "--help" (or "-h") and "--version" are answered before the application
// object exists: they need no display and never open or create a diary. Every
// other argument is left for Qt. Returns the exit status when the command line
// asked one of those questions and the answer was written to `out`; none when
// the program should start.
std::optional<int> answer_command_line(int argc, char* const argv[], std::FILE* out);
