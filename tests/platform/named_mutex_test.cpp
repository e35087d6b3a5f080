/*
 * Tests NamedMutex, a lock shared by name between threads, between objects and between processes,
 * backed by a "<name>.lock" file in a directory. A killed holder frees the lock. A name whose lock
 * file cannot be made still excludes threads of one process. Names are escaped before becoming
 * file names, and each directory keeps its own set of locks.
 */
#include "platform/named_mutex.h"

#include <gtest/gtest.h>
#include <limits.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "tests/platform/child_process.h"
#include "tests/platform/scratch_directory.h"

namespace platform {
namespace {

using platform_test::ChildProcess;
using platform_test::UniqueName;

TEST(NamedMutex, ExcludesThreadsOfOneProcess) {
  NamedMutex mutex(UniqueName("threads"));
  ASSERT_TRUE(mutex.valid());
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        mutex.Lock();
        ++counter;
        mutex.Unlock();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // The test runs 4 threads of 1000 increments each, so any update lost under the lock would leave
  // less than 4000.
  EXPECT_EQ(counter, 4000);
}

TEST(NamedMutex, TwoObjectsOfOneNameExcludeEachOther) {
  const std::string name = UniqueName("objects");
  NamedMutex first(name);
  NamedMutex second(name);
  first.Lock();
  EXPECT_FALSE(second.TryLock());
  first.Unlock();
  EXPECT_TRUE(second.TryLock());
  // Exclusion holds between objects, not just between processes: first cannot retake the lock
  // while second holds it.
  EXPECT_FALSE(first.TryLock());
  second.Unlock();
}

TEST(NamedMutex, TwoProcessesExcludeEachOther) {
  const std::string name = UniqueName("processes");
  NamedMutex mine(name);
  ASSERT_TRUE(mine.valid());
  mine.Lock();
  // In this handshake the child sends 't' after its TryLock fails and 'l' once Lock succeeds after
  // the parent unlocks. It then holds the lock until the parent sends 'u'.
  ChildProcess child([&](ChildProcess& self) {
    NamedMutex theirs(name);
    // Exit code 1 tells the parent that the child either could not open the mutex or took it while
    // the parent held it.
    if (!theirs.valid() || theirs.TryLock()) return 1;
    self.Send('t');  // tried and failed; now wait for it
    theirs.Lock();
    self.Send('l');
    self.Receive();
    theirs.Unlock();
    return 0;
  });
  ASSERT_EQ(child.Receive(), 't');
  mine.Unlock();
  ASSERT_EQ(child.Receive(), 'l');
  EXPECT_FALSE(mine.TryLock());  // the child holds it now
  child.Send('u');
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_TRUE(mine.TryLock());
  mine.Unlock();
}

TEST(NamedMutex, AHolderKilledFreesIt) {
  const std::string name = UniqueName("killed");
  ChildProcess child([&](ChildProcess& self) {
    NamedMutex theirs(name);
    theirs.Lock();
    self.Send('l');
    self.Receive();
    return 0;
  });
  ASSERT_EQ(child.Receive(), 'l');
  NamedMutex mine(name);
  EXPECT_FALSE(mine.TryLock());
  // After the kill the lock must come free without any Unlock from its holder.
  child.Kill();
  mine.Lock();  // would hang if the dead holder kept it
  mine.Unlock();
}

TEST(NamedMutex, ANameTooLongForALockFileStillExcludesThreads) {
  // NAME_MAX characters plus ".lock" exceed the file-name limit, so valid() is false, yet Lock and
  // TryLock still exclude another thread.
  NamedMutex mutex(std::string(NAME_MAX, 'n'));  // with ".lock" it no longer fits
  EXPECT_FALSE(mutex.valid());
  mutex.Lock();
  std::thread other([&] { EXPECT_FALSE(mutex.TryLock()); });
  other.join();
  mutex.Unlock();
  EXPECT_TRUE(mutex.TryLock());
  mutex.Unlock();
}

TEST(NamedMutex, NamesAreEscapedNotShared) {
  // Escaping turns '/' into %2F and '%' into %25, so these two names give distinct lock files, and
  // holding one does not block the other.
  NamedMutex slash(UniqueName("a/b"));
  NamedMutex escaped(UniqueName("a%2Fb"));
  ASSERT_TRUE(slash.valid());
  ASSERT_TRUE(escaped.valid());
  slash.Lock();
  EXPECT_TRUE(escaped.TryLock());
  escaped.Unlock();
  slash.Unlock();
}

class NamedMutexDirectoryTest : public ScratchDirectoryTest {
 protected:
};

TEST_F(NamedMutexDirectoryTest, EachDirectoryHasItsOwnMutexes) {
  const std::string other = dir_ + "/other";
  std::filesystem::create_directory(other);
  NamedMutex here("m", dir_);
  NamedMutex alsoHere("m", dir_);
  NamedMutex there("m", other);
  ASSERT_TRUE(here.valid() && alsoHere.valid() && there.valid());
  here.Lock();
  EXPECT_FALSE(alsoHere.TryLock());
  EXPECT_TRUE(there.TryLock());
  there.Unlock();
  here.Unlock();
}

TEST_F(NamedMutexDirectoryTest, ALockFileInTheWayIsNamedWithTheReason) {
  // A symbolic link at m.lock makes the mutex invalid, and error() gives the lock file path
  // together with the reason.
  std::filesystem::create_symlink(dir_ + "/elsewhere", dir_ + "/m.lock");
  NamedMutex mutex("m", dir_);
  EXPECT_FALSE(mutex.valid());
  EXPECT_EQ(mutex.error(), "lock file " + dir_ + "/m.lock: it is a symbolic link");
}

}  // namespace
}  // namespace platform
