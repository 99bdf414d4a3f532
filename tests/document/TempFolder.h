// A fresh folder under the system's temp folder for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

class TempFolder
{
public:
    TempFolder()
    {
        std::random_device seed;
        m_path = fs::temp_directory_path() / ("lumevara-test-" + std::to_string(seed()));
        fs::create_directories(m_path);
    }
    ~TempFolder()
    {
        // Tests take permissions away; give them back so the folder can go.
        std::error_code error;
        for (const auto &entry : fs::recursive_directory_iterator(m_path, error)) {
            if (!entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(m_path, error);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const fs::path &path() const { return m_path; }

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

private:
    fs::path m_path;
};
