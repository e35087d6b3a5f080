// The shared instance record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "bidiserver/bidi_share.h"
#include "platform/codepage.h"

namespace {

// A base name of this test run's own, so that no other record is met.
std::u16string BaseName() {
  return platform::Utf8ToWide("{share-test-" + std::to_string(::getpid()) + "}");
}

class ShareTest : public ::testing::Test {
 protected:
  ~ShareTest() override {
    std::error_code ignored;
    const std::string base = platform::WideToUtf8(BaseName());
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
      if (entry.path().filename().string().find(base) != std::string::npos) {
        std::filesystem::remove(entry.path(), ignored);
      }
    }
  }
};

}  // namespace

TEST_F(ShareTest, NameIsTheLibraryFileTitleAndTheBaseName) {
  const std::u16string base = BaseName();
  struct Case {
    const char16_t* library;
    std::u16string name;
  } cases[] = {
      {u"/opt/drivers/ctl.so", u"ctl:" + base},
      {u"/other/place/ctl.so", u"ctl:" + base},  // same file name: same record
      {u"/opt/drivers/", u":" + base},           // no file name: the colon comes first
  };
  for (const Case& c : cases) {
    CBiDiShare record(base.c_str(), c.library);
    ASSERT_NE(record.Name(), nullptr) << platform::WideToUtf8(c.library);
    EXPECT_EQ(std::u16string(record.Name()), c.name);
  }
}

TEST_F(ShareTest, WithoutBaseNameOrLibraryThereIsNoName) {
  CBiDiShare noBase(nullptr, u"/opt/ctl.so");
  EXPECT_EQ(noBase.Name(), nullptr);
  EXPECT_EQ(noBase.AddInstance(), 0);
  EXPECT_EQ(noBase.ClientCount(), 0u);
  const std::u16string base = BaseName();
  CBiDiShare noLibrary(base.c_str(), nullptr);
  EXPECT_EQ(noLibrary.Name(), nullptr) << "made under the base name, but no endpoint name";
}

TEST_F(ShareTest, CountsAreSharedBetweenHoldersAndSurviveWhileOneHolds) {
  const std::u16string base = BaseName();
  auto first = std::make_unique<CBiDiShare>(base.c_str(), u"/x/ctl.so");
  EXPECT_TRUE(first->created());
  EXPECT_EQ(first->InstanceCount(), 0);
  EXPECT_EQ(first->AddInstance(), 1);
  CBiDiShare second(base.c_str(), u"/y/ctl.so");
  EXPECT_FALSE(second.created());
  EXPECT_EQ(second.InstanceCount(), 1) << "a second server sees the first";
  EXPECT_EQ(second.AddClient(), 1u);
  EXPECT_EQ(first->ClientCount(), 1u);
  const uint32_t tick = first->LastActivity();
  first.reset();
  CBiDiShare third(base.c_str(), u"/z/ctl.so");
  EXPECT_FALSE(third.created());
  EXPECT_EQ(third.InstanceCount(), 1) << "old counts stay while anyone holds the record";
  EXPECT_EQ(third.LastActivity(), tick);
  EXPECT_EQ(third.RemoveClient(), 0u);
  EXPECT_EQ(third.RemoveClient(), 0u) << "never below 0";
}

TEST_F(ShareTest, LastHolderGoneMeansTheNextOneCreatesAnew) {
  const std::u16string base = BaseName();
  {
    CBiDiShare record(base.c_str(), u"/x/ctl.so");
    record.AddInstance();
    record.AddClient();
  }
  CBiDiShare fresh(base.c_str(), u"/x/ctl.so");
  EXPECT_TRUE(fresh.created());
  EXPECT_EQ(fresh.InstanceCount(), 0);
  EXPECT_EQ(fresh.ClientCount(), 0u);
}
