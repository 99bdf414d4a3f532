// Strict conversion of a typed text to a 32-bit whole number.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace search {

// what() is the rejected text in double quotes followed by " is an invalid integer".
struct InvalidIntegerError : std::runtime_error
{
    explicit InvalidIntegerError(std::string_view text);
};

// Skips leading spaces and tabs, then takes an optional '+' or '-' and one or more decimal
// digits; nothing may follow. Throws InvalidIntegerError for anything else and for values
// outside the 32-bit signed range.
std::int32_t StrToInt(std::string_view text);

} // namespace search
