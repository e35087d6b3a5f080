// The shared instance record and where an instance lives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "bidiserver/bidi_share.h"
#include "bidiserver/instance_paths.h"
#include "platform/codepage.h"
#include "tests/platform/child_process.h"
#include "tests/platform/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

constexpr const char16_t* kBase = CBiDiShare::kServerBaseName;

// Every record opens in the fixture's scratch directory unless a test names another, so tests
// never share a record.
class ShareTest : public ScratchDirectoryTest {
 protected:
  std::unique_ptr<CBiDiShare> Open(const char16_t* library, const std::string& dir = {}) {
    return std::make_unique<CBiDiShare>(kBase, library, dir.empty() ? dir_ : dir);
  }
};

}  // namespace

// The directory part of the library is ignored: the name is the file title, a colon and the base
// name. "/opt/drivers/ctl.so" and "/other/place/ctl.so" both give "ctl:" + base, and
// "/opt/drivers/" gives ":" + base.
TEST_F(ShareTest, NameIsTheLibraryFileTitleAndTheBaseName) {
  const std::u16string base = kBase;
  struct Case {
    const char16_t* library;
    std::u16string name;
  } cases[] = {
      {u"/opt/drivers/ctl.so", u"ctl:" + base},
      {u"/other/place/ctl.so", u"ctl:" + base},  // same file name: same record
      {u"/opt/drivers/", u":" + base},           // no file name: the colon comes first
  };
  for (const Case& c : cases) {
    auto record = Open(c.library);
    ASSERT_NE(record->Name(), nullptr) << platform::WideToUtf8(c.library) << record->Error();
    EXPECT_EQ(std::u16string(record->Name()), c.name);
    EXPECT_EQ(record->EndpointPath(), dir_ + "/" + platform::WideToUtf8(c.name));
    // For short names the record path is the endpoint path with ".record" appended.
    EXPECT_EQ(record->RecordPath(), record->EndpointPath() + ".record");
  }
}

// A nameless record answers its count calls with zero instead of failing.
TEST_F(ShareTest, WithoutBaseNameOrLibraryThereIsNoName) {
  CBiDiShare noBase(nullptr, u"/opt/ctl.so", dir_);
  EXPECT_EQ(noBase.Name(), nullptr);
  EXPECT_EQ(noBase.AddInstance(), 0);
  EXPECT_EQ(noBase.ClientCount(), 0u);
  CBiDiShare noLibrary(kBase, nullptr, dir_);
  EXPECT_EQ(noLibrary.Name(), nullptr) << "made under the base name, but no endpoint name";
  EXPECT_EQ(noLibrary.Error(), "");
  // A 300-character title exceeds the file system's name limit, so no name is made and the error
  // says why.
  const std::u16string tooLong = u"/opt/" + std::u16string(300, u'x') + u".so";
  auto record = Open(tooLong.c_str());
  EXPECT_EQ(record->Name(), nullptr);
  EXPECT_NE(record->Error().find("longer than the file system allows"), std::string::npos);
}

// The first holder creates the file, later holders open it and see the same counts, and once the
// last holder is gone the file is removed, so the next open creates it afresh with zero counts.
TEST_F(ShareTest, CountsAreSharedWhileHeldAndTheLastHolderTakesTheFileAlong) {
  auto first = Open(u"/x/ctl.so");
  EXPECT_TRUE(first->created());
  EXPECT_EQ(first->LiveInstanceCount(), 0);
  EXPECT_EQ(first->AddInstance(), 1);
  auto second = Open(u"/y/ctl.so");
  EXPECT_FALSE(second->created());
  EXPECT_EQ(second->LiveInstanceCount(), 1) << "a second server sees the first";
  EXPECT_EQ(second->AddInstance(), 2);
  // `RemoveInstance` returns the count left after removal.
  EXPECT_EQ(second->RemoveInstance(), 1) << "the first one still lives";
  EXPECT_EQ(second->AddClient(), 1u);
  EXPECT_EQ(first->LiveClientCount(), 1u);
  EXPECT_EQ(second->RemoveClient(), 0u);
  // Removing a client when the count is already zero keeps it at zero.
  EXPECT_EQ(second->RemoveClient(), 0u) << "never below 0";
  EXPECT_TRUE(fs::exists(first->RecordPath()));
  const std::string path = first->RecordPath();
  first.reset();
  second.reset();
  EXPECT_FALSE(fs::exists(path));
  auto fresh = Open(u"/x/ctl.so");
  EXPECT_TRUE(fresh->created());
  EXPECT_EQ(fresh->InstanceCount(), 0);
}

TEST_F(ShareTest, CountsOfHoldersThatEndedUncountedStopCounting) {
  // Holders that end without counting themselves out, as killed processes do, leave their
  // counts stored; only a living holder keeps a count alive.
  auto server = Open(u"/x/ctl.so");
  server->AddInstance();
  auto client = Open(u"/x/ctl.so");
  client->AddClient();
  // The observer keeps the record file alive after the other two holders are destroyed.
  auto observer = Open(u"/x/ctl.so");
  EXPECT_EQ(observer->LiveInstanceCount(), 1);
  EXPECT_EQ(observer->LiveClientCount(), 1u);
  server.reset();
  client.reset();
  EXPECT_EQ(observer->InstanceCount(), 1);
  EXPECT_EQ(observer->ClientCount(), 1u);
  // The live counts see that no holder is left, while the plain counts above still return what was
  // stored.
  EXPECT_EQ(observer->LiveInstanceCount(), 0);
  EXPECT_EQ(observer->LiveClientCount(), 0u);
  EXPECT_EQ(observer->ClientCount(), 0u) << "the stored count follows";
  // `AddInstance` returning 1 shows the dead server's instance no longer counts.
  EXPECT_EQ(observer->AddInstance(), 1) << "a new server replaces the dead one";
}

TEST_F(ShareTest, AKilledClientStopsCountingAndTheLastLivingOneLeavesZero) {
  auto living = Open(u"/x/ctl.so");
  living->AddClient();
  // The lambda's return value is the child's exit code; it returns 1 when its client is not the
  // second counted.
  platform_test::ChildProcess child([&](platform_test::ChildProcess& self) {
    auto record = Open(u"/x/ctl.so");
    if (record->AddClient() != 2) return 1;
    self.Send('c');
    self.Receive();
    return 0;
  });
  ASSERT_EQ(child.Receive(), 'c');
  auto observer = Open(u"/x/ctl.so");
  EXPECT_EQ(observer->LiveClientCount(), 2u);
  child.Kill();
  // After the kill, the live count keeps the killed client's share while another client lives.
  EXPECT_EQ(observer->LiveClientCount(), 2u) << "one client still lives: the count stays";
  // Removing the last living client leaves zero rather than the killed client's stored count.
  EXPECT_EQ(living->RemoveClient(), 0u) << "no living client is left behind it";
  EXPECT_EQ(observer->ClientCount(), 0u);
}

// The same library in two runtime directories gives two separate records, each created on its own.
TEST_F(ShareTest, TwoRuntimeDirectoriesAreTwoNamespaces) {
  const std::string other = dir_ + "/other";
  fs::create_directory(other);
  auto here = Open(u"/x/ctl.so");
  auto there = Open(u"/x/ctl.so", other);
  EXPECT_TRUE(here->created());
  EXPECT_TRUE(there->created());
  here->AddInstance();
  EXPECT_EQ(there->LiveInstanceCount(), 0);
}

TEST_F(ShareTest, AnObjectInTheWayIsNamed) {
  auto probe = Open(u"/x/ctl.so");
  const std::string path = probe->RecordPath();
  probe.reset();
  // The probe's reset removed the record file, leaving its path free for a symbolic link.
  fs::create_symlink(dir_ + "/elsewhere", path);
  auto record = Open(u"/x/ctl.so");
  EXPECT_EQ(record->Name(), nullptr);
  EXPECT_EQ(record->Error(), "record file " + path + ": it is a symbolic link");
  // A refused record counts nothing, as a nameless one does.
  EXPECT_EQ(record->AddInstance(), 0);
}

// Each case states whether the endpoint and record keep their full names; a 60-character title
// already needs a shortened endpoint, and every endpoint must stay within 107 bytes and inside the
// directory.
TEST(InstancePaths, NamesThatDoNotFitGiveWayToShortOnes) {
  const std::string dir = "/tmp/bidi-test-abcdef";  // as long as the test harness's
  const std::string base = platform::WideToUtf8(kBase);
  const std::string title60(60, 't');
  const std::string title240(240, 't');
  struct Case {
    std::string title;
    bool fullEndpoint, fullRecord;
  } cases[] = {
      {"ctl", true, true},
      {title60, false, true},    // too long for a socket, not for a file name
      {title240, false, false},  // with ".record" more than NAME_MAX
  };
  for (const Case& c : cases) {
    const std::string name = c.title + ":" + base;
    std::string error;
    const std::optional<InstancePaths> paths = InstancePathsFor(dir, name, &error);
    ASSERT_TRUE(paths) << error;
    EXPECT_EQ(paths->endpoint == dir + "/" + name, c.fullEndpoint) << paths->endpoint;
    EXPECT_EQ(paths->record == dir + "/" + name + ".record", c.fullRecord) << paths->record;
    EXPECT_LE(paths->endpoint.size(), 107u);
    EXPECT_EQ(paths->endpoint.rfind(dir + "/", 0), 0u);
    EXPECT_EQ(paths->record.rfind(dir + "/", 0), 0u);
    // The paths are deterministic: a second call with the same name gives the same endpoint.
    EXPECT_EQ(InstancePathsFor(dir, name)->endpoint, paths->endpoint) << "the same every time";
  }
  // Long names that differ only at their end stay apart.
  const auto a = InstancePathsFor(dir, title240 + "a:" + base);
  const auto b = InstancePathsFor(dir, title240 + "b:" + base);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->endpoint, b->endpoint);
  EXPECT_NE(a->record, b->record);
  EXPECT_NE(a->endpoint, a->record);
}

TEST(InstancePaths, ADirectoryTooLongForAnySocketIsRefused) {
  std::string error;
  // When the directory alone is too long, no path is returned and the error says so.
  EXPECT_FALSE(InstancePathsFor("/tmp/" + std::string(100, 'd'), "ctl:x", &error));
  EXPECT_NE(error.find("too long for a socket"), std::string::npos);
}
