// Helpers that a test runs in a child of its own test program (under strace, or with other
// arguments and environment), without being tests themselves. A helper is registered by name;
// the test program runs it instead of the tests when LUMEVARA_CHILD_HELPER names it, and exits
// with its result.
#pragma once

#include <string>

using ChildHelperFunction = int (*)(int argc, char **argv);

struct ChildHelperRegistration
{
    ChildHelperRegistration(const char *name, ChildHelperFunction function);
};

#define LUMEVARA_CHILD_HELPER(name)                                                                \
    static int childHelper_##name(int argc, char **argv);                                          \
    static const ChildHelperRegistration childHelperRegistration_##name(#name,                     \
                                                                        childHelper_##name);       \
    static int childHelper_##name([[maybe_unused]] int argc, [[maybe_unused]] char **argv)

// The environment entry that makes a child of this program run the helper `name`.
std::string childHelperSwitch(const std::string &name);

// Runs the helper that LUMEVARA_CHILD_HELPER names and exits with its result; returns when the
// variable is unset. Test mains call it after setting up what the helpers need.
void runChildHelperIfAsked(int argc, char **argv);
