// The failure of a save, with the German detail for its message box.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace document {

// A failed save. what() is the detail for the message box: German sentences saying what failed,
// the system's error text in parentheses.
class SaveError : public std::runtime_error
{
public:
    enum class Kind
    {
        Create, // the target cannot be created or replaced: write-protected, no access, no folder
        Write,  // a later step failed: writing, flushing, syncing, renaming
    };
    SaveError(Kind kind, const std::string &detail) : std::runtime_error(detail), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A file name as the messages quote it: „name“.
std::string quoted(const std::filesystem::path &path);

// Refuses a save that could not start, or gave up before touching the target.
[[noreturn]] void refuse(const std::string &sentence);

// Refuses a save whose target cannot be written for the system error `error`.
[[noreturn]] void cannotWrite(const std::filesystem::path &path, int error);

} // namespace document
