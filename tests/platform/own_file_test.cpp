/*
 * Tests OpenOwnFile, which creates or reopens a file only if it is a regular file owned by the
 * caller. It returns a descriptor, or -1 with the reason in the string. New files get mode 0600,
 * and an existing file is opened without truncation.
 */
#include "platform/own_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/scratch_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class OwnFileTest : public ScratchDirectoryTest {
 protected:
};

TEST_F(OwnFileTest, CreatesAPrivateFileAndOpensItAgain) {
  const std::string path = dir_ + "/record";
  std::string why;
  const int fd = OpenOwnFile(path, &why);
  ASSERT_GE(fd, 0) << why;
  ASSERT_EQ(::write(fd, "abc", 3), 3);
  ::close(fd);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Only the permission bits are compared, and the file type bits are masked off.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const int again = OpenOwnFile(path, &why);
  ASSERT_GE(again, 0) << why;
  char text[3];
  EXPECT_EQ(::read(again, text, 3), 3) << "an existing file is opened, not truncated";
  ::close(again);
}

TEST_F(OwnFileTest, RefusesWhatIsNotARegularFileOfOurs) {
  const std::string target = dir_ + "/target";
  std::ofstream(target) << "x";
  fs::create_symlink(target, dir_ + "/link");
  fs::create_symlink(dir_ + "/nowhere", dir_ + "/dangling");
  fs::create_directory(dir_ + "/directory");
  ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  struct Case {
    std::string name;
    std::string why;
  } cases[] = {
      {"link", "it is a symbolic link"},
      {"dangling", "it is a symbolic link"},  // no file may be made through it either
      {"directory", "Is a directory"},
      {"fifo", "it is not a regular file"},
  };
  // The dangling link is refused as well, and the check after the loop shows nothing was created
  // at its target. For the directory the reason is the system's error text rather than a custom
  // message.
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(OpenOwnFile(dir_ + "/" + c.name, &why), -1) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
  EXPECT_FALSE(fs::exists(dir_ + "/nowhere"));
}

TEST_F(OwnFileTest, RefusesAFileOfAnotherUser) {
  // Only root can chown a file to another user, so the test is skipped otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  const std::string path = dir_ + "/foreign";
  std::ofstream(path) << "x";
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  std::string why;
  EXPECT_EQ(OpenOwnFile(path, &why), -1);
  EXPECT_EQ(why, "it belongs to user 65534");
}

}  // namespace
}  // namespace platform
