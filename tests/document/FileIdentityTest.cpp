// File identity: another program's write, replace or touch is noticed; reading is not.
#include "FileIdentity.h"
#include "TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using document::changedSince;
using document::fileIdentity;

TEST(FileIdentity, NoticesWritesReplacementsAndTouchesButNotReads)
{
    TempFolder folder;
    const fs::path file = folder.write("a.txt", "eins\n");
    const std::string path = file.string();
    const auto known = fileIdentity(path);
    ASSERT_TRUE(known.has_value());
    EXPECT_FALSE(changedSince(path, known));
    EXPECT_EQ(TempFolder::read(file), "eins\n");
    EXPECT_FALSE(changedSince(path, known));

    // Appended, as a log grows.
    std::ofstream(file, std::ios::app) << "zwei\n";
    EXPECT_TRUE(changedSince(path, known));

    // Replaced by a file of the same size and time (another editor's save by rename).
    auto now = fileIdentity(path);
    const fs::path other = folder.write("b.txt", "EINS\nZWEI\n");
    struct stat old = {};
    ASSERT_EQ(::stat(path.c_str(), &old), 0);
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    fs::rename(other, file);
    EXPECT_TRUE(changedSince(path, now));

    // Same bytes, a time one nanosecond apart: someone wrote it within the same second.
    now = fileIdentity(path);
    const struct timespec later[2] = {{0, UTIME_OMIT},
                                      {old.st_mtim.tv_sec, (old.st_mtim.tv_nsec + 1) % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    EXPECT_TRUE(changedSince(path, now));

    // Gone is no conflict; a file where none was is one.
    fs::remove(file);
    EXPECT_FALSE(fileIdentity(path).has_value());
    EXPECT_FALSE(changedSince(path, known));
    folder.write("a.txt", "neu");
    EXPECT_TRUE(changedSince(path, std::nullopt));
    EXPECT_FALSE(changedSince("", std::nullopt));
}

} // namespace
