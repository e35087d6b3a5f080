#include "platform/byte_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/platform/child_process.h"

namespace platform {
namespace {

using platform_test::ChildProcess;

constexpr int64_t kByte = int64_t{1} << 40;  // far past the end of the file

class ByteLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bidi-byte-lock-test-XXXXXX";
    const int fd = ::mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ::close(fd);
    path_ = pattern;
    first_ = Open();
    second_ = Open();
  }
  void TearDown() override {
    ::close(first_);
    ::close(second_);
    std::filesystem::remove(path_);
  }
  int Open() const { return ::open(path_.c_str(), O_RDWR | O_CLOEXEC); }
  std::string path_;
  int first_ = -1;
  int second_ = -1;
};

// Two opens in one process stand for two holders: the locks belong to each open.
TEST_F(ByteLockTest, OpensOfOneProcessExcludeEachOther) {
  ASSERT_TRUE(TryLockByte(first_, kByte, ByteLockKind::kExclusive));
  EXPECT_FALSE(TryLockByte(second_, kByte, ByteLockKind::kShared));
  EXPECT_TRUE(ByteLockedElsewhere(second_, kByte));
  EXPECT_FALSE(ByteLockedElsewhere(first_, kByte)) << "a holder's own lock is not another's";
  EXPECT_TRUE(TryLockByte(second_, kByte + 1, ByteLockKind::kExclusive)) << "bytes are apart";

  // Exclusive to shared in one step: the other may share it now, but not take it alone.
  ASSERT_TRUE(TryLockByte(first_, kByte, ByteLockKind::kShared));
  EXPECT_TRUE(TryLockByte(second_, kByte, ByteLockKind::kShared));
  EXPECT_FALSE(TryLockByte(first_, kByte, ByteLockKind::kExclusive));
  EXPECT_TRUE(ByteLockedElsewhere(first_, kByte)) << "a failed conversion keeps the lock held";

  UnlockByte(second_, kByte);
  EXPECT_FALSE(ByteLockedElsewhere(first_, kByte));
  EXPECT_TRUE(TryLockByte(first_, kByte, ByteLockKind::kExclusive));
}

TEST_F(ByteLockTest, AWaiterGetsTheLockWhenTheHolderCloses) {
  ASSERT_TRUE(TryLockByte(first_, kByte, ByteLockKind::kExclusive));
  ChildProcess child([&](ChildProcess& self) {
    ::close(first_);  // the inherited copy would keep the parent's open, and its lock, alive
    const int fd = Open();
    self.Send('s');
    return WaitLockByte(fd, kByte, ByteLockKind::kShared) ? 0 : 1;
  });
  ASSERT_EQ(child.Receive(), 's');
  ::close(first_);
  first_ = -1;
  EXPECT_EQ(child.Wait(), 0);
}

TEST_F(ByteLockTest, AKilledHoldersLocksGo) {
  ChildProcess child([&](ChildProcess& self) {
    const int fd = Open();
    if (!TryLockByte(fd, kByte, ByteLockKind::kShared)) return 1;
    self.Send('l');
    self.Receive();
    return 0;
  });
  ASSERT_EQ(child.Receive(), 'l');
  EXPECT_TRUE(ByteLockedElsewhere(first_, kByte));
  EXPECT_FALSE(TryLockByte(first_, kByte, ByteLockKind::kExclusive));
  child.Kill();
  EXPECT_FALSE(ByteLockedElsewhere(first_, kByte));
  EXPECT_TRUE(TryLockByte(first_, kByte, ByteLockKind::kExclusive));
}

}  // namespace
}  // namespace platform
