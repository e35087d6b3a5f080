#include "platform/shared_memory.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/mman.h>

#include <cstring>

#include "platform/file.h"
#include "tests/platform/child_process.h"

namespace platform {
namespace {

using platform_test::ChildProcess;

constexpr size_t kRecordSize = 12;

class SharedMemoryTest : public ::testing::Test {
 protected:
  // The objects outlive their holders by design; a test run removes its own.
  void TearDown() override {
    ::shm_unlink(("/bidi." + EscapeFileName(name_)).c_str());
    ::shm_unlink(("/bidi-open." + EscapeFileName(name_)).c_str());
  }
  const std::string name_ = platform_test::UniqueName("lib:{shm-test}/x");
};

uint32_t Word(const SharedMemory& memory, size_t index) {
  uint32_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(memory.data()) + index * 4, 4);
  return value;
}

void SetWord(SharedMemory& memory, size_t index, uint32_t value) {
  std::memcpy(static_cast<uint8_t*>(memory.data()) + index * 4, &value, 4);
}

TEST_F(SharedMemoryTest, FirstOpenerCreatesLaterOpenersShare) {
  auto first = SharedMemory::Open(name_, kRecordSize);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->created());
  EXPECT_EQ(first->size(), kRecordSize);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Word(*first, i), 0u);
  SetWord(*first, 1, 0xC0FFEE);

  auto second = SharedMemory::Open(name_, kRecordSize);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->created());
  EXPECT_EQ(Word(*second, 1), 0xC0FFEEu);
  SetWord(*second, 2, 77);
  EXPECT_EQ(Word(*first, 2), 77u);

  // With every holder gone, the next opener starts afresh.
  first.reset();
  second.reset();
  auto third = SharedMemory::Open(name_, kRecordSize);
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->created());
  EXPECT_EQ(Word(*third, 1), 0u);
  EXPECT_EQ(Word(*third, 2), 0u);
}

TEST_F(SharedMemoryTest, ObjectLivesWhileAnyProcessHoldsIt) {
  ChildProcess child([&](ChildProcess& self) {
    auto memory = SharedMemory::Open(name_, kRecordSize);
    if (!memory || !memory->created()) return 1;
    SetWord(*memory, 0, 5);
    self.Send('r');
    self.Receive();  // held until the parent lets go or kills us
    return 0;
  });
  ASSERT_EQ(child.Receive(), 'r');

  auto mine = SharedMemory::Open(name_, kRecordSize);
  ASSERT_TRUE(mine);
  EXPECT_FALSE(mine->created());
  EXPECT_EQ(Word(*mine, 0), 5u);

  // The child dies; this process still holds the object, so it survives unchanged.
  child.Kill();
  auto again = SharedMemory::Open(name_, kRecordSize);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->created());
  EXPECT_EQ(Word(*again, 0), 5u);
}

TEST_F(SharedMemoryTest, KilledHoldersLeaveNothingBehind) {
  ChildProcess creator([&](ChildProcess& self) {
    auto memory = SharedMemory::Open(name_, kRecordSize);
    if (!memory) return 1;
    SetWord(*memory, 2, 1234);
    self.Send('r');
    self.Receive();
    return 0;
  });
  ASSERT_EQ(creator.Receive(), 'r');
  ChildProcess opener([&](ChildProcess& self) {
    auto memory = SharedMemory::Open(name_, kRecordSize);
    if (!memory || memory->created() || Word(*memory, 2) != 1234) return 1;
    self.Send('r');
    self.Receive();
    return 0;
  });
  ASSERT_EQ(opener.Receive(), 'r');
  creator.Kill();
  opener.Kill();

  auto next = SharedMemory::Open(name_, kRecordSize);
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->created());
  EXPECT_EQ(Word(*next, 2), 0u);
}

TEST_F(SharedMemoryTest, ManyProcessesOpeningAtOnceMakeOneCreator) {
  // Each child reports whether it created the object, then holds it until released.
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int i = 0; i < 8; ++i) {
    children.push_back(std::make_unique<ChildProcess>([&](ChildProcess& self) {
      auto memory = SharedMemory::Open(name_, kRecordSize);
      if (!memory) return 1;
      self.Send(memory->created() ? 'c' : 'o');
      self.Receive();
      return 0;
    }));
  }
  int creators = 0;
  for (auto& child : children) {
    const char answer = child->Receive();
    ASSERT_TRUE(answer == 'c' || answer == 'o');
    creators += answer == 'c';
  }
  EXPECT_EQ(creators, 1);
  for (auto& child : children) {
    child->Send('x');
    EXPECT_EQ(child->Wait(), 0);
  }
}

TEST_F(SharedMemoryTest, BadRequestsFail) {
  EXPECT_FALSE(SharedMemory::Open("", kRecordSize));
  EXPECT_FALSE(SharedMemory::Open(name_, 0));
  EXPECT_FALSE(SharedMemory::Open(std::string(NAME_MAX, 'n'), kRecordSize));  // too long
  auto small = SharedMemory::Open(name_, kRecordSize);
  ASSERT_TRUE(small);
  // A holder with a smaller object must not hand out more than it has.
  EXPECT_FALSE(SharedMemory::Open(name_, 4096));
  auto same = SharedMemory::Open(name_, 8);
  ASSERT_TRUE(same);
  EXPECT_FALSE(same->created());
}

}  // namespace
}  // namespace platform
