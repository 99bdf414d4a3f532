// Extended attributes through the xattr calls (no ACL library: the ACL is copied as its bytes).
#include "ExtendedAttributes.h"

#include <cerrno>
#include <set>
#include <string>
#include <sys/xattr.h>
#include <vector>

namespace document {

namespace {

bool unsupported(int error)
{
    return error == ENOTSUP || error == ENOSYS;
}

// The names in a list from listxattr: each one ends with a zero byte.
std::set<std::string> namesOf(const std::vector<char> &list)
{
    std::set<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::string name(list.data() + at);
        at += name.size() + 1;
        if (!name.empty())
            names.insert(name);
    }
    return names;
}

// Calls `read(buffer, size)` (size 0 asks for the length) until the value fits; the list grows
// if an attribute is added between the two calls.
template <typename Read> bool readGrowing(std::vector<char> &out, Read read)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return false;
        out.resize(std::size_t(size));
        const ssize_t got = read(out.data(), out.size());
        if (got >= 0) {
            out.resize(std::size_t(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

} // namespace

bool copyExtendedAttributes(int from, int to)
{
    std::vector<char> list;
    if (!readGrowing(list, [&](char *buffer, std::size_t size) {
            return ::flistxattr(from, buffer, size);
        })) {
        if (!unsupported(errno))
            return false;
        list.clear();
    }
    const std::set<std::string> wanted = namesOf(list);

    std::vector<char> present;
    if (!readGrowing(present, [&](char *buffer, std::size_t size) {
            return ::flistxattr(to, buffer, size);
        })) {
        if (!unsupported(errno))
            return false;
        present.clear();
    }
    for (const std::string &name : namesOf(present)) {
        if (!wanted.contains(name) && ::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA)
            return false;
    }

    std::vector<char> value;
    for (const std::string &name : wanted) {
        if (!readGrowing(value, [&](char *buffer, std::size_t size) {
                return ::fgetxattr(from, name.c_str(), buffer, size);
            })) {
            if (errno == ENODATA)
                continue; // removed meanwhile
            return false;
        }
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

} // namespace document
