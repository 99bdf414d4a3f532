// The two-line report shown after a replace-all.
#pragma once

#include <string>
#include <string_view>

namespace search {

// "Gesucht: " + search text, CR LF, "Ersetzt: " + replacement, both exactly as typed.
inline std::string replaceReport(std::string_view searched, std::string_view replacement)
{
    return "Gesucht: " + std::string(searched) + "\r\nErsetzt: " + std::string(replacement);
}

} // namespace search
