// The state folder's trust rules on real folders: only a folder of this user that nobody else
// can write to is used, and its files are made new, private, never through a link.
#include "StateFolder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const fs::path &path)
{
    struct stat info
    {
    };
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(StateFolder, IsMadePrivateWhenMissingAndTrustedOnlyWhenTheUsersAlone)
{
    TempFolder temp;
    const fs::path made = temp / "a" / "b" / "lumevara";
    EXPECT_TRUE(document::checkStateFolder(made.string(), false).trusted()) << "nothing there";
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(document::checkStateFolder(made.string(), true).trusted());
    EXPECT_EQ(modeOf(made), 0700u);
    EXPECT_EQ(modeOf(temp / "a"), 0700u);

    struct Case
    {
        const char *name;
        std::function<fs::path()> make; // the folder to check
        bool needsRoot;
    };
    const Case cases[] = {
        {"writable by others",
         [&] {
             fs::create_directory(temp / "w");
             fs::permissions(temp / "w", fs::perms(0777));
             return temp / "w";
         },
         false},
        {"a link to a private folder",
         [&] {
             fs::create_directory_symlink(made, temp / "link");
             return temp / "link";
         },
         false},
        {"inside a folder others can write to",
         [&] {
             fs::create_directories(temp / "open" / "lumevara");
             fs::permissions(temp / "open", fs::perms(0777));
             return temp / "open" / "lumevara";
         },
         false},
        {"another user's",
         [&] {
             fs::create_directory(temp / "foreign");
             EXPECT_EQ(::chown((temp / "foreign").c_str(), 65534, 65534), 0);
             return temp / "foreign";
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // only root can give a folder away
        const document::StateFolderCheck check =
            document::checkStateFolder(c.make().string(), true);
        EXPECT_FALSE(check.trusted());
        EXPECT_NE(check.problem.find("nicht mitgeschrieben"), std::string::npos) << check.problem;
    }
}

TEST(StateFolder, PrivateFilesAreNewAndNeverFollowALink)
{
    TempFolder temp;
    const fs::path target = temp.write("ziel", "alt");
    fs::create_symlink(target, temp / "link");
    EXPECT_LT(document::createPrivateFile((temp / "link").string()), 0);
    EXPECT_LT(document::createPrivateFile(target.string()), 0);
    EXPECT_EQ(TempFolder::read(target), "alt");

    const int fd = document::createPrivateFile((temp / "neu").string());
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(modeOf(temp / "neu"), 0600u);

    EXPECT_LT(document::openStateFile((temp / "link").string(), O_RDONLY), 0);
    const int own = document::openStateFile((temp / "neu").string(), O_RDONLY);
    EXPECT_GE(own, 0);
    ::close(own);
    ::mkfifo((temp / "fifo").c_str(), 0600);
    EXPECT_LT(document::openStateFile((temp / "fifo").string(), O_RDONLY), 0) << "did not block";
}

} // namespace
