// The registry of child helpers, filled by static registrations before main runs.
#include "ChildHelper.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

constexpr const char *helperVariable = "LUMEVARA_CHILD_HELPER";

std::map<std::string, ChildHelperFunction> &helpers()
{
    static std::map<std::string, ChildHelperFunction> registry;
    return registry;
}

} // namespace

ChildHelperRegistration::ChildHelperRegistration(const char *name, ChildHelperFunction function)
{
    helpers()[name] = function;
}

std::string childHelperSwitch(const std::string &name)
{
    return std::string(helperVariable) + "=" + name;
}

void runChildHelperIfAsked(int argc, char **argv)
{
    const char *name = std::getenv(helperVariable);
    if (name == nullptr)
        return;
    const auto found = helpers().find(name);
    if (found == helpers().end()) {
        std::fprintf(stderr, "no child helper named %s\n", name);
        std::exit(125);
    }
    const int result = found->second(argc, argv);
    // No exit handlers: the leak checker cannot run under a tracer, and the helper has cleaned
    // up what it made.
    std::fflush(nullptr);
    std::_Exit(result);
}
