// The kept copy of the program's arguments.
#include "CommandLine.h"

#include <vector>

namespace document {

namespace {

std::optional<std::vector<std::string>> &kept()
{
    static std::optional<std::vector<std::string>> arguments;
    return arguments;
}

} // namespace

void keepCommandLine(int argc, const char *const *argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv[i] != nullptr; ++i)
        arguments.emplace_back(argv[i]);
    kept() = std::move(arguments);
}

std::optional<std::string> commandLineArgument(int index)
{
    if (!kept() || index < 0 || std::size_t(index) >= kept()->size())
        return std::nullopt;
    return kept()->at(std::size_t(index));
}

} // namespace document
