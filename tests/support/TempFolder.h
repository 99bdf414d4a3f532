// A fresh folder under the system's temp folder for one test, removed with everything in it
// (a tmpfs mounted on it is unmounted first, and permissions a test took away are given back).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <sys/mount.h>

namespace fs = std::filesystem;

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "lumevara-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw fs::filesystem_error("mkdtemp", pattern,
                                       std::error_code(errno, std::generic_category()));
        m_path = pattern;
        // Readable by everyone, so that tests may hand files to other users.
        fs::permissions(m_path, fs::perms(0755));
    }
    ~TempFolder()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
        std::error_code error;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
        for (const auto &entry : fs::recursive_directory_iterator(m_path, error)) {
            if (!entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
        fs::remove_all(m_path, error);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const fs::path &path() const { return m_path; }
    fs::path operator/(const std::string &name) const { return m_path / name; }

    fs::path write(const std::string &name, std::string_view bytes) const
    {
        const fs::path file = m_path / name;
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return file;
    }

    static std::string read(const fs::path &file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Names in the folder, to see that no temporary file stayed behind.
    std::size_t entryCount() const
    {
        return std::size_t(std::distance(fs::directory_iterator(m_path), {}));
    }
    std::set<std::string> names() const
    {
        std::set<std::string> out;
        for (const auto &entry : fs::directory_iterator(m_path))
            out.insert(entry.path().filename().string());
        return out;
    }

    // A tmpfs of the given options on this folder, in this process's own mount namespace.
    bool mountTmpfs(const std::string &options)
    {
        m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, options.c_str()) == 0;
        return m_mounted;
    }
    bool remount(unsigned long flags, const std::string &options)
    {
        return ::mount("tmpfs", m_path.c_str(), "tmpfs", MS_REMOUNT | flags, options.c_str()) == 0;
    }

private:
    fs::path m_path;
    bool m_mounted = false;
};
