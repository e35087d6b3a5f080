/*
 * Tests SharedMemory, a region backed by a file and opened by path and size. The first opener
 * creates it zeroed and runs the initialiser; later openers in any process share the same bytes;
 * the last holder to close removes the file. Child-process cases cover a killed holder, whose
 * leftover file the next opener treats as new. They also cover concurrent openers, of which
 * exactly one reports created, and marks that other holders see only while their owner lives.
 * ChildProcess Send and Receive pass single characters to put parent and child steps in order.
 */
#include "platform/shared_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/platform/child_process.h"
#include "tests/platform/scratch_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using platform_test::ChildProcess;

// Twelve bytes hold the three 32-bit words that the tests read and write.
constexpr size_t kRecordSize = 12;

class SharedMemoryTest : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    // The file lies in the scratch directory, so TearDown removes anything a killed holder leaves
    // behind.
    path_ = dir_ + "/lib:{record}.record";
  }
  std::string path_;
};

// memcpy reads the word without needing uint32_t alignment in the mapping; index 1 covers bytes 4
// to 7.
uint32_t Word(const SharedMemory& memory, size_t index) {
  uint32_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(memory.data()) + index * 4, 4);
  return value;
}

void SetWord(SharedMemory& memory, size_t index, uint32_t value) {
  std::memcpy(static_cast<uint8_t*>(memory.data()) + index * 4, &value, 4);
}

TEST_F(SharedMemoryTest, FirstOpenerCreatesLaterOpenersShareLastOneRemovesIt) {
  int initialised = 0;
  const auto initialise = [&](void* data) {
    ++initialised;
    uint32_t words[3];
    std::memcpy(words, data, sizeof(words));
    // The OR of the three words is zero only when all twelve bytes are zero.
    EXPECT_EQ(words[0] | words[1] | words[2], 0u) << "a creator's bytes start zeroed";
    std::memcpy(data, "tick", 4);
  };
  auto first = SharedMemory::Open(path_, kRecordSize, nullptr, initialise);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->created());
  EXPECT_EQ(std::memcmp(first->data(), "tick", 4), 0);
  SetWord(*first, 1, 0xC0FFEE);

  auto second = SharedMemory::Open(path_, kRecordSize, nullptr, initialise);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->created());
  // The initialiser ran only once, because the second opener neither created nor initialised the
  // object.
  EXPECT_EQ(initialised, 1);
  EXPECT_EQ(Word(*second, 1), 0xC0FFEEu);
  SetWord(*second, 2, 77);
  // A write through second shows at once through first, so both handles map the same bytes.
  EXPECT_EQ(Word(*first, 2), 77u);

  first.reset();
  EXPECT_TRUE(fs::exists(path_)) << "a holder is left";
  second.reset();
  EXPECT_FALSE(fs::exists(path_)) << "the last holder takes the file along";
  auto third = SharedMemory::Open(path_, kRecordSize);
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->created());
  // The new file starts zeroed, and the 0xC0FFEE written to the removed file is gone.
  EXPECT_EQ(Word(*third, 1), 0u);
}

TEST_F(SharedMemoryTest, KilledHoldersLeaveAFileThatTheNextOpenerResets) {
  ChildProcess creator([&](ChildProcess& self) {
    auto memory = SharedMemory::Open(path_, kRecordSize);
    if (!memory) return 1;
    SetWord(*memory, 2, 1234);
    self.Send('r');
    // The child keeps holding the memory until the parent sends something; it is killed instead,
    // so it never closes.
    self.Receive();
    return 0;
  });
  ASSERT_EQ(creator.Receive(), 'r');
  {
    auto mine = SharedMemory::Open(path_, kRecordSize);
    ASSERT_TRUE(mine);
    EXPECT_FALSE(mine->created()) << "the object lives while any process holds it";
    EXPECT_EQ(Word(*mine, 2), 1234u);
  }
  EXPECT_TRUE(fs::exists(path_)) << "not the last holder: the file stays";
  // After the kill the holder never gave up its hold, so its file is left at the path.
  creator.Kill();
  EXPECT_TRUE(fs::exists(path_)) << "a killed holder cleans nothing up";

  auto next = SharedMemory::Open(path_, kRecordSize);
  ASSERT_TRUE(next);
  // With no live holder, the leftover file counts as new: it is created again, and the old 1234
  // reads as zero.
  EXPECT_TRUE(next->created());
  EXPECT_EQ(Word(*next, 2), 0u);
}

TEST_F(SharedMemoryTest, OpenersRacingLastHoldersAlwaysHoldTheNamedFile) {
  // Each child opens and closes in a loop, so files are removed and made anew all the time.
  // While it holds the memory, its word must be what the file at the path holds: an opener
  // left with a removed file would see its word nowhere.
  constexpr int kChildren = 6;
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int i = 0; i < kChildren; ++i) {
    children.push_back(std::make_unique<ChildProcess>([&, i](ChildProcess&) {
      for (uint32_t round = 1; round <= 1000; ++round) {
        // The region holds one word per child, 6 × 4 = 24 bytes.
        auto memory = SharedMemory::Open(path_, kChildren * 4);
        if (!memory) return 1;
        // The child index fills the upper 16 bits and the round the lower ones; child 2 in round 5
        // gives 0x20005, so every write is distinct.
        const uint32_t token = (static_cast<uint32_t>(i) << 16) | round;
        SetWord(*memory, i, token);
        std::ifstream file(path_, std::ios::binary);
        char bytes[kChildren * 4] = {};
        file.read(bytes, sizeof(bytes));
        uint32_t seen;
        std::memcpy(&seen, bytes + i * 4, 4);
        // If the file at the path lacks the token just written, this opener maps a file that has
        // already been unlinked, and exit code 2 reports it.
        if (seen != token) return 2;
      }
      return 0;
    }));
  }
  for (auto& child : children) EXPECT_EQ(child->Wait(), 0);
  // Once every child has closed, the last of them must have removed the file.
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(SharedMemoryTest, ManyProcessesOpeningAtOnceMakeOneCreator) {
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int i = 0; i < 8; ++i) {
    children.push_back(std::make_unique<ChildProcess>([&](ChildProcess& self) {
      auto memory = SharedMemory::Open(path_, kRecordSize);
      if (!memory) return 1;
      self.Send(memory->created() ? 'c' : 'o');
      // Each child keeps its hold until told to go, so all eight hold at once and a second creator
      // would be counted.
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

TEST_F(SharedMemoryTest, MarksAreSeenWhileTheirHolderLives) {
  auto first = SharedMemory::Open(path_, kRecordSize);
  auto second = SharedMemory::Open(path_, kRecordSize);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->ShowMark(0));
  EXPECT_TRUE(second->MarkShownElsewhere(0));
  // A holder's own mark does not count when it asks about others.
  EXPECT_FALSE(first->MarkShownElsewhere(0)) << "a holder's own mark is not another's";
  EXPECT_FALSE(second->MarkShownElsewhere(1)) << "marks are apart";
  first->HideMark(0);
  EXPECT_FALSE(second->MarkShownElsewhere(0));

  ChildProcess child([&](ChildProcess& self) {
    auto memory = SharedMemory::Open(path_, kRecordSize);
    if (!memory || !memory->ShowMark(1)) return 1;
    self.Send('m');
    self.Receive();
    return 0;
  });
  ASSERT_EQ(child.Receive(), 'm');
  EXPECT_TRUE(second->MarkShownElsewhere(1));
  child.Kill();
  EXPECT_FALSE(second->MarkShownElsewhere(1)) << "a killed holder's mark goes with it";
  // kMarks is one past the last valid index, so ShowMark refuses it.
  EXPECT_FALSE(first->ShowMark(SharedMemory::kMarks));
}

TEST_F(SharedMemoryTest, RefusalsSayWhy) {
  std::string why;
  EXPECT_FALSE(SharedMemory::Open(path_, 0, &why));
  // A size of zero is refused, and a reason is given.
  EXPECT_NE(why, "");
  auto small = SharedMemory::Open(path_, kRecordSize);
  ASSERT_TRUE(small);
  // A holder with a smaller object must not hand out more than it has.
  EXPECT_FALSE(SharedMemory::Open(path_, 4096, &why));
  // Asking for more than the existing 12 bytes fails, and the message gives both sizes.
  EXPECT_EQ(why, "its holders share 12 bytes, not 4096");
  auto same = SharedMemory::Open(path_, 8);
  ASSERT_TRUE(same);
  // A smaller size such as 8 is accepted and joins the existing object instead of creating a new
  // one.
  EXPECT_FALSE(same->created());

  const std::string link = dir_ + "/link.record";
  fs::create_symlink(path_, link);
  // Opening through a symbolic link is refused even though the link points at a live object.
  EXPECT_FALSE(SharedMemory::Open(link, kRecordSize, &why));
  EXPECT_EQ(why, "it is a symbolic link");
}

}  // namespace
}  // namespace platform
