// Reads the X11 primary selection as another program does, through its own X connection.
#pragma once

#include <optional>
#include <string>

// Blocks until the owner answers, at most 5 s (nothing then); the owner's event loop must run
// meanwhile. The text as UTF-8; empty when the owner refused.
std::optional<std::string> readPrimarySelection(const std::string &display);
