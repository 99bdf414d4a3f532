// Resolving a save's target once: a walk through the path's folders on descriptors, following
// links only where the kernel's protected-symlinks rule would.
#include "SaveTarget.h"

#include "SaveFiles.h"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace document {

namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one path.
constexpr int maxLinks = 40;

// A link the protected-symlinks rule does not follow.
struct RefusedLink : SaveError
{
    using SaveError::SaveError;
};

// The names a path is made of, without empty ones and ".".
std::deque<std::string> componentsOf(const std::string &path)
{
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

std::optional<std::string> readLink(int folder, const std::string &name)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t got = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
        if (got < 0)
            return std::nullopt;
        if (std::size_t(got) < buffer.size())
            return std::string(buffer.data(), std::size_t(got));
        buffer.resize(buffer.size() * 2);
    }
}

// How far a walk through the folders of a path has come.
struct Walk
{
    io::FileDescriptor folder; // O_PATH: good for the *at calls, needs no read permission
    fs::path physical;         // the folder's full path, links resolved
    fs::path shown;            // the path as the walk spelled it, for a message about a link
    int links = 0;
};

void enter(Walk &walk, const char *name, const fs::path &path)
{
    walk.folder.reset(
        ::openat(walk.folder.get(), name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!walk.folder.valid())
        cannotWrite(path, errno);
}

void startAtRoot(Walk &walk, const fs::path &path)
{
    walk.folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!walk.folder.valid())
        cannotWrite(path, errno);
    walk.physical = "/";
    walk.shown = "/";
}

// Walks through `rest`, following links where trustedEntry allows. With `endsInName` the last
// entry (which need not exist) is not entered but its name returned: empty when the walk ended
// in a folder. Without it every entry must be a folder. Failures throw, naming `path`.
std::string walkThrough(Walk &walk, std::deque<std::string> rest, bool endsInName,
                        const fs::path &path)
{
    while (!rest.empty()) {
        std::string name = std::move(rest.front());
        rest.pop_front();
        if (name == "..") {
            enter(walk, "..", path);
            walk.physical = walk.physical.parent_path();
            walk.shown /= name;
            continue;
        }
        struct stat status = {};
        if (::fstatat(walk.folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && rest.empty() && endsInName)
                return name;
            cannotWrite(path, errno);
        }
        if (S_ISLNK(status.st_mode)) {
            if (++walk.links > maxLinks)
                cannotWrite(path, ELOOP);
            if (!trustedEntry(walk.folder.get(), status.st_uid))
                throw RefusedLink(SaveError::Kind::Create,
                                  quoted(walk.shown / name) +
                                      " ist eine symbolische Verknüpfung eines anderen Benutzers "
                                      "in einem Ordner, in den alle schreiben dürfen. Ihr wird "
                                      "nicht gefolgt, damit keine untergeschobene Verknüpfung "
                                      "eine fremde Datei überschreibt.");
            const std::optional<std::string> target = readLink(walk.folder.get(), name);
            if (!target)
                cannotWrite(path, errno);
            if (target->empty())
                cannotWrite(path, ENOENT);
            if (target->front() == '/')
                startAtRoot(walk, path);
            const std::deque<std::string> parts = componentsOf(*target);
            rest.insert(rest.begin(), parts.begin(), parts.end());
            continue;
        }
        if (rest.empty() && endsInName)
            return name;
        if (!S_ISDIR(status.st_mode))
            cannotWrite(path, ENOTDIR);
        enter(walk, name.c_str(), path);
        walk.physical /= name;
        walk.shown /= name;
    }
    return {};
}

} // namespace

bool trustedEntry(int folder, uid_t owner)
{
    struct stat status = {};
    if (::fstat(folder, &status) != 0)
        return false;
    const bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
    return !shared || owner == ::geteuid() || owner == status.st_uid;
}

SaveTarget::SaveTarget(const fs::path &path) : m_path(path)
{
    try {
        const std::string &text = path.native();
        if (text.empty())
            refuse("Es ist kein Dateiname angegeben.");
        std::deque<std::string> folders = componentsOf(text);
        const std::string name = folders.empty() ? std::string() : folders.back();
        if (!folders.empty())
            folders.pop_back();
        Walk walk;
        if (text.front() == '/') {
            startAtRoot(walk, path);
        } else {
            walk.folder.reset(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!walk.folder.valid())
                cannotWrite(path, errno);
            std::error_code error;
            walk.physical = fs::current_path(error);
        }
        walkThrough(walk, std::move(folders), false, path);
        m_pathFolderResolved = walk.physical;
        m_pathFolder.reset(walk.folder.release());
        resolveName(m_pathFolder.get(), m_pathFolderResolved, name);
    } catch (const RefusedLink &error) {
        fail(error, true);
    } catch (const SaveError &error) {
        fail(error, false);
    }
}

SaveTarget::SaveTarget(const SaveTarget &beside, const fs::path &path) : m_path(path)
{
    if (!beside.m_pathFolder.valid()) {
        fail(*beside.m_failure, beside.m_refusedLink);
        return;
    }
    try {
        m_pathFolder.reset(::fcntl(beside.m_pathFolder.get(), F_DUPFD_CLOEXEC, 0));
        if (!m_pathFolder.valid())
            cannotWrite(path, errno);
        m_pathFolderResolved = beside.m_pathFolderResolved;
        resolveName(m_pathFolder.get(), m_pathFolderResolved, path.filename().native());
    } catch (const RefusedLink &error) {
        fail(error, true);
    } catch (const SaveError &error) {
        fail(error, false);
    }
}

void SaveTarget::resolveName(int pathFolder, const fs::path &physical, std::string name)
{
    Walk walk;
    walk.folder.reset(::fcntl(pathFolder, F_DUPFD_CLOEXEC, 0));
    if (!walk.folder.valid())
        cannotWrite(m_path, errno);
    walk.physical = physical;
    walk.shown = m_path.parent_path();
    const std::string leaf = walkThrough(walk, componentsOf(name), true, m_path);
    if (leaf.empty())
        refuse(quoted(m_path) + " ist ein Ordner, keine Datei.");
    m_folder.reset(walk.folder.release());
    m_name = leaf;
    m_resolved = walk.physical / leaf;
    m_key = sideFileKeyOfFullPath(m_resolved);
}

void SaveTarget::fail(const SaveError &error, bool refusedLink)
{
    m_failure = error;
    m_refusedLink = refusedLink;
    m_folder.reset(-1);
    m_name.clear();
}

void SaveTarget::check() const
{
    if (m_failure)
        throw *m_failure;
}

std::optional<FileIdentity> SaveTarget::identity() const
{
    return fileIdentityAt(m_folder.get(), m_name);
}

bool SaveTarget::changedSince(const std::optional<FileIdentity> &known) const
{
    const std::optional<FileIdentity> now = identity();
    return now && now != known;
}

bool SaveTarget::folderRemoved() const
{
    struct stat status = {};
    return valid() && ::fstat(m_folder.get(), &status) == 0 && status.st_nlink == 0;
}

void SaveTarget::removeStaleTemporaryFiles() const
{
    if (valid())
        document::removeStaleTemporaryFiles(m_folder.get(), m_key);
}

} // namespace document
