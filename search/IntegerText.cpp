// Text to 32-bit integer, failing on anything but blanks in front, a sign and digits.
#include "IntegerText.h"

namespace search {

InvalidIntegerError::InvalidIntegerError(std::string_view text)
    : std::runtime_error(std::string(1, '"').append(text).append("\" is an invalid integer"))
{
}

std::int32_t StrToInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        throw InvalidIntegerError(text);
    // Accumulate as a negative number: its range holds the one value more.
    constexpr std::int64_t lowest = -std::int64_t(1) << 31;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw InvalidIntegerError(text);
        value = value * 10 - (text[i] - '0');
        if (value < lowest)
            throw InvalidIntegerError(text);
    }
    if (!negative) {
        value = -value;
        if (value > -(lowest + 1))
            throw InvalidIntegerError(text);
    }
    return std::int32_t(value);
}

} // namespace search
