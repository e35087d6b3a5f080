/*
 * Checks how RuntimeDirectory chooses its directory: BIDI_RUNTIME_DIR comes first, then
 * XDG_RUNTIME_DIR with a bidiserver subdirectory, then a per-user directory under /tmp. It returns
 * an empty string for a symbolic link, a directory others may write to, a path whose parent is
 * missing, an over-long name, or a directory owned by another user. Each case sets its variables
 * and calls RuntimeDirectory inside InChild, so the environment changes never reach the test
 * process itself.
 */
#include "platform/runtime_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/platform/child_process.h"
#include "tests/platform/scratch_directory.h"

namespace platform {
namespace {

using platform_test::InChild;

class RuntimeDirTest : public ScratchDirectoryTest {
 protected:
};

TEST_F(RuntimeDirTest, SettingWinsAndIsCreatedPrivate) {
  const std::string dir = dir_ + "/mine";
  // The trailing slashes are dropped from the result, and BIDI_RUNTIME_DIR wins even though
  // XDG_RUNTIME_DIR is also set.
  InChild(
      [&] {
        ::setenv("BIDI_RUNTIME_DIR", (dir + "//").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      },
      [&] { return RuntimeDirectory() == dir; });
  struct stat st;
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  // The child created the directory, and the parent still finds it with owner-only mode 0700.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RuntimeDirTest, XdgRuntimeDirThenTmp) {
  InChild([&] { ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1); },
          [&] { return RuntimeDirectory() == dir_ + "/bidiserver"; });
  // The fallback appends the effective user id; for uid 1000 it is /tmp/bidiserver-1000.
  InChild([] {},
          [] { return RuntimeDirectory() == "/tmp/bidiserver-" + std::to_string(::geteuid()); });
}

TEST_F(RuntimeDirTest, RefusesWhatIsNotOursOrNotPrivate) {
  const std::string link = dir_ + "/link";
  std::filesystem::create_directory_symlink(dir_, link);
  const std::string open = dir_ + "/open";
  ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
  // The chmod follows the mkdir because the umask may have cleared the group and other write bits
  // that 0777 asked for.
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  const std::string missingParent = dir_ + "/no/such";
  // The 5000-character name stands for a path too long to use; each candidate must give an empty
  // result.
  for (const std::string& dir : {link, open, missingParent, std::string(5000, 'x')}) {
    InChild([&] { ::setenv("BIDI_RUNTIME_DIR", dir.c_str(), 1); },
            [] { return RuntimeDirectory().empty(); });
  }
}

TEST_F(RuntimeDirTest, RefusesADirectoryOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a directory away";
  const std::string foreign = dir_ + "/foreign";
  ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
  // Giving the directory to another user id needs root, hence the skip above.
  ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  InChild([&] { ::setenv("BIDI_RUNTIME_DIR", foreign.c_str(), 1); },
          [] { return RuntimeDirectory().empty(); });
}

}  // namespace
}  // namespace platform
