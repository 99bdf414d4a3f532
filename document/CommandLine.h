// The program's arguments as the system handed them over: bytes, so that a file name that is
// not valid UTF-8 reaches the file system unchanged.
#pragma once

#include <optional>
#include <string>

namespace document {

// Keeps a copy of the arguments, all of them: the program has no switches.
void keepCommandLine(int argc, const char *const *argv);

// Argument `index` (0 is the program) as kept; nothing when there is no such argument or none
// were kept.
std::optional<std::string> commandLineArgument(int index);

} // namespace document
