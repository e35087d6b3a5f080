// The settings manager: one settings object per PPD file, the names derived from a PPD
// path, and the paths it refuses.
#include <gtest/gtest.h>
#include <limits.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/compiler/pipeline_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace pipeline_test;

// The table expects ReplaceExtension to swap only what follows the last dot of the file name, in
// either case, for the given extension, and to append the extension when the name has none. For
// example, "/drv.d/Model.v2.ppd" keeps the dot in "drv.d" and the ".v2" and becomes
// "/drv.d/Model.v2.PBJ". A bare name with no directory works the same way.
TEST(ManagerNames, CacheFileAndLanguageModuleReplaceTheExtension) {
  const struct {
    std::u16string ppd;
    std::u16string cache;
    std::u16string module;
  } cases[] = {
      {u"/drv/Model.PPD", u"/drv/Model.PBJ", u"/drv/Model.LAN"},
      {u"/drv/model.ppd", u"/drv/model.PBJ", u"/drv/model.LAN"},
      {u"/drv/Model", u"/drv/Model.PBJ", u"/drv/Model.LAN"},
      {u"/drv.d/Model.v2.ppd", u"/drv.d/Model.v2.PBJ", u"/drv.d/Model.v2.LAN"},
      {u"Model.PPD", u"Model.PBJ", u"Model.LAN"},
  };
  for (const auto& c : cases) {
    // Labels any failure in this iteration with the PPD path, converted by Utf8 so that gtest can
    // print it.
    SCOPED_TRACE(Utf8(c.ppd));
    EXPECT_EQ(CfgSettingsManager::ReplaceExtension(c.ppd, kCacheFileExtension), c.cache);
    EXPECT_EQ(CfgSettingsManager::ReplaceExtension(c.ppd, kLanguageModuleExtension), c.module);
  }
}

// Each test gets a fresh scratch directory and its own manager, so Count starts at zero.
class Manager : public testing::Test {
 protected:
  CfgSettings* Acquire(const fs::path& path) {
    // The wide temporary from Wide lives until the end of the full expression, so c_str stays
    // valid for the whole call.
    return manager_.Acquire(Wide(path).c_str(), nullptr, nullptr);
  }
  void Release(const fs::path& path) { manager_.Release(Wide(path).c_str()); }

  ScratchDir dir_;
  CfgSettingsManager manager_;
};

// Four spellings of one file must map to the same object: the plain path, a "./" form, a "sub/../"
// form and a symlink.
TEST_F(Manager, OneSettingsObjectPerFile) {
  const fs::path ppd = dir_.Write("Model.PPD", kSmallPpd);
  // "sub" has to exist, or the path "sub/../Model.PPD" cannot be resolved.
  fs::create_directory(dir_.Path("sub"));
  fs::create_symlink(ppd, dir_.Path("Link.PPD"));
  const fs::path spellings[] = {ppd, dir_.Path("./Model.PPD"), dir_.Path("sub/../Model.PPD"),
                                dir_.Path("Link.PPD")};
  CfgSettings* const first = Acquire(ppd);
  ASSERT_NE(first, nullptr);
  // Each Acquire is paired with a Release before the next Acquire, so every spelling is looked up
  // in an entry that is already free.
  Release(ppd);
  for (const fs::path& spelling : spellings) {
    SCOPED_TRACE(spelling.string());
    EXPECT_EQ(Acquire(spelling), first);
    Release(spelling);
  }
  EXPECT_EQ(manager_.Count(), 1u);
  // The stored key is the canonical path, with the dots and the symlink resolved.
  EXPECT_EQ(first->ppdPath, Wide(fs::canonical(ppd)));
}

// The extra *QRVJobNote line gives the lower-case file a keyword that the other lacks, so each
// object's soup shows which file it was compiled from. This assumes a case-sensitive file system.
TEST_F(Manager, FilesThatDifferOnlyInCaseAreTwoDrivers) {
  const fs::path upper = dir_.Write("Model.PPD", kSmallPpd);
  std::string other(kSmallPpd);
  other += "*QRVJobNote OnlyHere/Only here: 8:\"%s\"\n";
  const fs::path lower = dir_.Write("model.ppd", other);
  CfgSettings* const a = Acquire(upper);
  CfgSettings* const b = Acquire(lower);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  ASSERT_NE(b->GetSoup(), nullptr);
  EXPECT_FALSE(SlotOf(*b, u"OnlyHere").IsNone());
  ASSERT_NE(a->GetSoup(), nullptr);
  EXPECT_TRUE(SlotOf(*a, u"OnlyHere").IsNone());
  Release(upper);
  Release(lower);
  EXPECT_EQ(manager_.Count(), 2u);
}

// The first name is one byte over NAME_MAX, and the second path repeats "d/" until it reaches at
// least PATH_MAX bytes.
TEST_F(Manager, PathsThatDoNotFitAreRefusedWithoutAnEntry) {
  const std::string longName(NAME_MAX + 1, 'n');
  std::string longPath = dir_.Path("");
  while (longPath.size() < PATH_MAX) longPath += "d/";
  // A name that fits, but not with the cache file's extension in place of none.
  const std::string fullName(NAME_MAX, 'f');
  // fullName has no extension, so the cache name is fullName with ".PBJ" appended: NAME_MAX plus
  // four bytes, which no longer fits in one component. The empty path is refused too.
  const std::string cases[] = {dir_.Path(longName + ".PPD"), longPath + "Model.PPD",
                               dir_.Path(fullName), ""};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path.size());
    // The paths are refused even when a language module and a resource name are given. The Release
    // that follows each refusal must find nothing to free.
    EXPECT_EQ(manager_.Acquire(U(path).c_str(), u"x.LAN", kExtensionsResourceName), nullptr);
    manager_.Release(U(path).c_str());
  }
  EXPECT_EQ(manager_.Acquire(nullptr, nullptr, nullptr), nullptr);
  // No refused path, and not the null one either, may leave an entry behind.
  EXPECT_EQ(manager_.Count(), 0u);
}

TEST_F(Manager, ReleaseOfAnUnknownPathDoesNothing) {
  manager_.Release(u"/no/such/Model.PPD");
  manager_.Release(nullptr);
  EXPECT_EQ(manager_.Count(), 0u);
}

// A PPD named Model.PBJ has its own name as its cache name. The test expects the cache to be built
// in memory, with *PageSize present, while the file's bytes stay the same.
TEST_F(Manager, APpdNamedLikeItsCacheFileIsNeverOverwritten) {
  const fs::path ppd = dir_.Write("Model.PBJ", kSmallPpd);
  const HeldSettings settings(manager_, ppd);
  ASSERT_NE(settings.get(), nullptr);
  ASSERT_NE(settings->GetCache(), nullptr);
  EXPECT_NE(settings->cache.Get(SlotOf(*settings.get(), u"*PageSize")), nullptr);
  std::ifstream in(ppd, std::ios::binary);
  // Reads the whole file back so its bytes can be compared with what was written.
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, kSmallPpd);
}

TEST_F(Manager, APpdThatDoesNotExistIsKeyedByItsPath) {
  const fs::path missing = dir_.Path("Missing.PPD");
  CfgSettings* const settings = Acquire(missing);
  ASSERT_NE(settings, nullptr);
  // A missing file cannot be canonicalized, so it is keyed by the path exactly as given.
  EXPECT_EQ(settings->ppdPath, Wide(missing));
  // Settings without features; no cache file, since the PPD has no time.
  EXPECT_NE(settings->GetSoup(), nullptr);
  EXPECT_FALSE(fs::exists(dir_.Path("Missing.PBJ")));
  Release(missing);
}

// AcquireSettings and ReleaseSettings share one manager for the whole process. A second Acquire
// returns the same object, and its cache survives the Release in between.
TEST(ManagerInstance, AcquireSettingsLendsTheProcessSettings) {
  ScratchDir dir;
  const std::u16string ppd = U(dir.Write("Model.PPD", kSmallPpd));
  CfgSettings* const first = AcquireSettings(ppd.c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->GetCache(), nullptr);
  ReleaseSettings(ppd.c_str(), first);
  CfgSettings* const again = AcquireSettings(ppd.c_str());
  EXPECT_EQ(again, first);
  EXPECT_FALSE(first->cache.IsEmpty());  // loaded once, kept for the process
  ReleaseSettings(ppd.c_str(), again);
  // A null path yields null, and a Release with a null path or null settings must leave the shared
  // object usable.
  EXPECT_EQ(AcquireSettings(nullptr), nullptr);
  ReleaseSettings(nullptr, first);
  ReleaseSettings(ppd.c_str(), nullptr);
}

}  // namespace
