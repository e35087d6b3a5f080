// Threads sharing one soup: each new string gets exactly one slot.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "model/str_soup.h"

namespace {

using Soup = CStrSoupTmplt<LessSensitive>;

constexpr int kThreads = 8;
constexpr int kStrings = 200;

// Eight threads intern the same 200 distinct texts in the same order, and each asks for one
// property slot halfway through. The pairs (i % 26, i / 26) never repeat for i below 200, and the
// 201 expected slots are those texts plus the property's text. So the count shows each text took
// exactly one slot despite the races.
TEST(SoupConcurrency, ThreadsInterningOneNewStringGetOneSlot) {
  Soup soup;
  std::latch start(kThreads);
  std::vector<std::vector<SoupSlotID>> seen(kThreads);
  std::vector<SoupSlotID> property(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // The latch holds every thread until all eight have arrived, so the interning calls overlap
      // rather than running one after another.
      start.arrive_and_wait();
      for (int i = 0; i < kStrings; ++i) {
        seen[t].push_back(soup.InternString(u"text " + std::u16string(1, u'A' + i % 26) +
                                            std::u16string(1, u'a' + i / 26)));
        if (i == kStrings / 2) property[t] = soup.GetPropertySlot(5095, true);
      }
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(soup.GetCount(), static_cast<uint32_t>(kStrings + 1));
  for (int t = 1; t < kThreads; ++t) {
    EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(property[t], property[0]);
  }
  EXPECT_EQ(std::u16string(soup.GetString(property[0])), u"*PageSize");
}

// One writer thread keeps calling Add while this thread reads slot 0 and saves with no buffer.
TEST(SoupConcurrency, ReadersAndAWriterShareASoup) {
  Soup soup;
  soup.Intern(u"first");
  std::latch start(2);
  std::thread writer([&] {
    start.arrive_and_wait();
    for (int i = 0; i < 500; ++i) soup.Add(u"again");
  });
  // Add always makes a new slot. So the reader must see slot 0 unchanged while slots are appended
  // around it.
  start.arrive_and_wait();
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(std::u16string(soup.GetString(SoupSlotID(0))), u"first");
    EXPECT_GE(soup.Save(nullptr, 0), 48u);
  }
  writer.join();
  // Slot 0 holds "first" and the 500 Adds take slots 1 through 500, so Find answering 500 shows it
  // returns the newest of equal texts.
  EXPECT_EQ(soup.Find(u"again"), SoupSlotID(500));
}

}  // namespace
