// The compile pipeline: a PPD (and the extensions PPD of its language module) into the
// thirteen sections and the live soup, default settings and key forest; the lazy loading
// of GetSoup and GetCache from the cache file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "compiler/constraints_section.h"
#include "model/feature_section.h"
#include "model/forests.h"
#include "model/key_setting.h"
#include "model/record_layout.h"
#include "model/str_soup.h"
#include "platform/file.h"
#include "tests/compiler/pipeline_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace pipeline_test;
using namespace PPDParser;

// Reads a little-endian 16-bit slot field and sign-extends it through int16_t, so a stored 0xFFFF
// becomes -1 rather than 65535 before it turns into a SoupSlotID.
SoupSlotID Slot16(const uint8_t* at) { return SoupSlotID(static_cast<int16_t>(LoadLE16(at))); }
// Reads the 32-bit slot fields of the constraint records, as signed, the same way Slot16 does for
// 16-bit fields.
SoupSlotID Slot32(const uint8_t* at) { return SoupSlotID(static_cast<int32_t>(LoadLE32(at))); }

// Every slot a feature record refers to, by the layout of its kind.
void CollectRecordSlots(const uint8_t* record, std::vector<SoupSlotID>& slots) {
  // Every record kind carries these three slots at fixed offsets, so they are collected before the
  // kind is looked at.
  for (const uint32_t at : {kRecordNameOffset, kRecordTranslationOffset, kRecordParamsOffset}) {
    slots.push_back(Slot16(record + at));
  }
  // The kind field chooses the rest of the layout: 0 carries options, 1 and 2 a single template as
  // ranges do, 3 the three texts of a note; any other kind adds nothing past the common three.
  switch (LoadLE16(record + kRecordKindOffset)) {
    case 0: {
      slots.push_back(Slot16(record + kOptionDefaultOffset));
      const uint32_t rows = LoadLE16(record + kOptionRowCountOffset);
      const uint32_t values = LoadLE16(record + kOptionValueCountOffset);
      // Rows are kOptionRowSize bytes of 16-bit slots, so each row holds kOptionRowSize / 2 slots,
      // and the value slots follow the rows; for instance 3 rows of 8 bytes and 2 values give 3 *
      // 8 / 2 + 2 = 14 slots.
      const uint32_t count = rows * kOptionRowSize / 2 + values;
      // The row and value slots lie back to back after the option header, two bytes apart.
      for (uint32_t i = 0; i < count; ++i)
        slots.push_back(Slot16(record + kOptionHeaderSize + 2 * i));
      break;
    }
    case 1:
    case 2:
      slots.push_back(Slot16(record + kRangeTemplateOffset));
      break;
    case 3:
      for (const uint32_t at :
           {kNoteTemplateOffset, kNoteCommentTemplateOffset, kNoteDefaultTextOffset}) {
        slots.push_back(Slot16(record + at));
      }
      break;
    default:
      break;
  }
}

// Every slot the constraint records of a constraint section refer to.
void CollectConstraintSlots(const CfgSection& section, std::vector<SoupSlotID>& slots) {
  // An ASSERT in a void helper returns only from the helper, so a missing section stops the
  // collection but not the calling test.
  ASSERT_TRUE(section.IsPresent());
  const uint8_t* records = section.block.get() + kConstraintSectionHeaderSize;
  // The record count is the 32-bit field at byte 2 of the record area, and the first record starts
  // at byte 6.
  const uint32_t count = LoadLE32(records + 2);
  uint32_t at = 6;
  // A record is a 16-bit child count, its own key and option as two 32-bit slots, then one 8-byte
  // (key, option) pair per child: 10 + 8 * children bytes; a record with 2 children takes 26 bytes
  // and yields 6 slots.
  for (uint32_t record = 0; record < count; ++record) {
    const uint32_t children = LoadLE16(records + at);
    for (uint32_t i = 0; i < 2 + 2 * children; ++i)
      slots.push_back(Slot32(records + at + 2 + 4 * i));
    at += 10 + 8 * children;
  }
  // The walk must end exactly at the section's size, which checks both the layout read here and
  // that no bytes trail the last record.
  ASSERT_EQ(kConstraintSectionHeaderSize + at, section.size);
}

// The (key, option) -> (key, option) pairs of a constraint section, as texts.
std::set<std::string> ConstraintPairs(const CfgSettings& settings, uint32_t index) {
  std::set<std::string> pairs;
  const uint8_t* records = settings.sections[index].block.get() + kConstraintSectionHeaderSize;
  const uint32_t count = LoadLE32(records + 2);
  uint32_t at = 6;
  for (uint32_t record = 0; record < count; ++record) {
    const uint32_t children = LoadLE16(records + at);
    // The record's own key and option are the two slots right after its child count.
    const std::string node = TextOf(settings, Slot32(records + at + 2)) + " " +
                             TextOf(settings, Slot32(records + at + 6));
    for (uint32_t child = 0; child < children; ++child) {
      // The child pairs start after the 10-byte record head, eight bytes each.
      const uint8_t* pair = records + at + 10 + 8 * child;
      pairs.insert(node + " -> " + TextOf(settings, Slot32(pair)) + " " +
                   TextOf(settings, Slot32(pair + 4)));
    }
    at += 10 + 8 * children;
  }
  return pairs;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test gets its own scratch directory and manager; a PPD written as Model.PPD has its cache
// file at Model.PBJ beside it, which is the default of CacheFile.
class Pipeline : public testing::Test {
 protected:
  // Writing again under the same name replaces the PPD in place, which the tests use to change a
  // PPD under a settings object or a cache file.
  fs::path WritePpd(std::string_view text, const std::string& name = "Model.PPD") {
    return dir_.Write(name, text);
  }
  fs::path CacheFile(const std::string& name = "Model.PBJ") { return dir_.Path(name); }

  ScratchDir dir_;
  CfgSettingsManager manager_;
};

// The case without *LanguageVersion expects code page 3, language 0 and the code "en".
TEST_F(Pipeline, LanguageOfTheCompiledPpd) {
  const struct {
    const char* name;
    std::string text;
    int codePage;
    int languageId;
    std::u16string code;
  } cases[] = {
      {"Japanese", JapanesePpd(), 932, 0x411, u"ja"},
      {"no *LanguageVersion", std::string(kSmallPpd), 3, 0, u"en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A manager per case, so the second PPD gets no state left by the first.
    CfgSettingsManager manager;
    // Each case writes its own file name, so the two cases never share a cache file.
    HeldSettings settings(manager, WritePpd(c.text, std::string(c.name) + ".PPD"));
    ASSERT_EQ(settings->Compile(), 1);
    EXPECT_EQ(settings->codePage, c.codePage);
    EXPECT_EQ(settings->languageId, c.languageId);
    EXPECT_EQ(settings->languageSlot, SlotOf(*settings.get(), c.code));
    // Without this, a code missing from the soup would pass the previous check, since Find would
    // give a none slot equal to a none languageSlot.
    EXPECT_FALSE(settings->languageSlot.IsNone());
  }
}

TEST_F(Pipeline, CompileBuildsEverySectionAndTheLiveSettings) {
  HeldSettings settings(manager_, WritePpd(kSmallPpd));
  ASSERT_EQ(settings->Compile(), 1);
  // Value sections exist only for sections with values; all others always.
  for (const uint32_t index : {0, 1, 2, 3, 4, 5, 6, 10, 11, 12}) {
    EXPECT_TRUE(settings->sections[index].IsPresent()) << index;
  }
  CfgSettings& s = *settings.get();
  const SoupSlotID pageSize = SlotOf(s, u"*PageSize");
  // The cache is keyed by the keyword's soup slot; the value is the *DefaultPageSize option, A4.
  ASSERT_NE(s.cache.Get(pageSize), nullptr);
  EXPECT_EQ(TextOf(s, s.cache.Get(pageSize)->ValueId()), "A4");
  ASSERT_NE(s.keys.GetChildren(pageSize), nullptr);
  // The three children are the options A4, Letter and Legal.
  EXPECT_EQ(s.keys.GetChildren(pageSize)->size(), 3u);
  EXPECT_EQ(TextOf(s, s.keys.GetData(pageSize)->translationSlot), "Page Size");
  // Range and note keys from *QRVRange and *QRVJobNote are looked up by their names alone, without
  // an asterisk.
  EXPECT_NE(s.cache.Get(SlotOf(s, u"Copies")), nullptr);
  EXPECT_NE(s.cache.Get(SlotOf(s, u"Account")), nullptr);

  // The constraint on every InputSlot leaves out its default, Upper.
  const std::set<std::string> expected = {
      "*Duplex DuplexNoTumble -> *MediaType Transparency",
      "*MediaType Transparency -> *Duplex DuplexNoTumble",
      "*InputSlot Lower -> *Duplex DuplexNoTumble",
      "*InputSlot Manual -> *Duplex DuplexNoTumble",
  };
  // Sections 11 and 12 are both expected to hold the same four pairs, compared as sets.
  EXPECT_EQ(ConstraintPairs(s, 11), expected);
  EXPECT_EQ(ConstraintPairs(s, 12), expected);
}

TEST_F(Pipeline, SoupSectionHoldsEveryTextTheSectionsReferTo) {
  // The small PPD, its Japanese variant and, where it exists, a corpus PPD are each compiled and
  // checked.
  std::vector<fs::path> ppds = {WritePpd(kSmallPpd), WritePpd(JapanesePpd(), "Japanese.PPD")};
  const fs::path corpus = fs::path(CORPUS_DIR) / "Brother_BR5070DN_GPL.ppd";
  // The corpus file is optional; without it the test runs on the two small PPDs only.
  if (fs::exists(corpus)) ppds.push_back(corpus);
  for (const fs::path& ppd : ppds) {
    SCOPED_TRACE(ppd.string());
    // A copy, so that the corpus directory gets no cache file.
    const fs::path copy = dir_.Path("copy_" + ppd.filename().string());
    fs::copy_file(ppd, copy, fs::copy_options::overwrite_existing);
    HeldSettings settings(manager_, copy);
    ASSERT_EQ(settings->Compile(), 1);

    std::vector<SoupSlotID> slots;
    // Sections 0 to 6 are the feature sections; each must pass FeatureSectionView::Check before
    // its records are walked.
    for (uint32_t section = 0; section < 7; ++section) {
      const CfgSection& block = settings->sections[section];
      const auto view = FeatureSectionView::Check(block.block.get(), block.size);
      ASSERT_TRUE(view);
      for (uint32_t i = 0; i < view->RecordCount(); ++i) CollectRecordSlots(view->Record(i), slots);
    }
    CollectConstraintSlots(settings->sections[11], slots);
    CollectConstraintSlots(settings->sections[12], slots);
    // The language slot is a soup reference outside the sections, so it must be saved in the soup
    // too.
    slots.push_back(settings->languageSlot);

    // The saved soup section is loaded into a soup of its own, so each slot is checked against the
    // saved bytes, and the equal text at the same slot in the live soup shows that saving kept
    // every index.
    CStrSoupTmplt<LessSensitive> saved;
    const CfgSection& soupSection = settings->sections[kSoupSection];
    ASSERT_EQ(saved.Load(soupSection.block.get(), soupSection.size), 1);
    size_t checked = 0;
    for (const SoupSlotID slot : slots) {
      // A none slot refers to no text and has nothing to check.
      if (slot.IsNone()) continue;
      ASSERT_NE(saved.GetString(slot), nullptr) << "slot " << slot.Index();
      EXPECT_EQ(std::u16string(saved.GetString(slot)), settings->soup.GetString(slot));
      ++checked;
    }
    // A floor on the count, so that a walk collecting almost nothing cannot pass.
    EXPECT_GT(checked, 20u);
  }
}

TEST_F(Pipeline, ExtensionsOfTheLanguageModuleFollowThePpdInItsLanguage) {
#ifndef PIPELINE_EXTENSIONS_MODULE
  // The language module is built outside these tests; without its path the test is skipped.
  GTEST_SKIP() << "language modules cannot be built here";
#else
  const struct {
    std::string text;
    const char* finisher;
  } cases[] = {{std::string(kSmallPpd), "English"}, {JapanesePpd(), "Japan"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.finisher);
    // A directory and manager per case, because both cases use the names Model.PPD and Model.LAN.
    ScratchDir dir;
    const fs::path ppd = dir.Write("Model.PPD", c.text);
    fs::copy_file(PIPELINE_EXTENSIONS_MODULE, dir.Path("Model.LAN"));
    CfgSettingsManager manager;
    HeldSettings settings(manager, ppd);
    ASSERT_EQ(settings->Compile(), 1);
    CfgSettings& s = *settings.get();
    // The module's resource was chosen by the language the PPD set.
    const CKeySetting* finisher = s.cache.Get(SlotOf(s, u"*ZQFinisher"));
    ASSERT_NE(finisher, nullptr);
    EXPECT_EQ(TextOf(s, finisher->ValueId()), c.finisher);
    EXPECT_NE(s.cache.Get(SlotOf(s, u"*PageSize")), nullptr);
  }
  // Without the module there are no extensions, and no failure.
  CfgSettingsManager manager;
  // The fixture's directory has no Model.LAN, so the module path the fixture passes names no file.
  HeldSettings settings(manager, WritePpd(kSmallPpd));
  ASSERT_EQ(settings->Compile(), 1);
  EXPECT_TRUE(settings->soup.Find(u"*ZQFinisher").IsNone());
#endif
}

TEST_F(Pipeline, LoadSectionFillsWhatItIsGiven) {
  HeldSettings settings(manager_, WritePpd(kSmallPpd));
  ASSERT_EQ(settings->Compile(), 1);
  CfgSettings& s = *settings.get();
  const SoupSlotID pageSize = SlotOf(s, u"*PageSize");
  const SoupSlotID copies = SlotOf(s, u"Copies");
  // Find the sections that hold the two keys.
  uint32_t pageSizeSection = kSectionCount, copiesSection = kSectionCount;
  for (uint32_t section = 0; section < 7; ++section) {
    const auto view =
        FeatureSectionView::Check(s.sections[section].block.get(), s.sections[section].size);
    // A section that fails Check gives no view and is skipped.
    for (uint32_t i = 0; view && i < view->RecordCount(); ++i) {
      if (view->RecordKey(i) == pageSize) pageSizeSection = section;
      if (view->RecordKey(i) == copies) copiesSection = section;
    }
  }
  ASSERT_LT(pageSizeSection, kSectionCount);
  ASSERT_LT(copiesSection, kSectionCount);

  // A fresh cache and forest, so what LoadSection fills is kept apart from the settings' own cache
  // and keys.
  KVCache cache;
  KeyOptionForest keys;
  ASSERT_EQ(s.LoadSection(pageSizeSection, &cache, &keys), 1);
  ASSERT_NE(keys.GetChildren(pageSize), nullptr);
  EXPECT_EQ(keys.GetChildren(pageSize)->size(), 3u);
  EXPECT_NE(cache.Get(pageSize), nullptr);

  ASSERT_EQ(s.LoadSection(copiesSection, &cache, &keys), 1);
  ASSERT_NE(keys.GetData(copies), nullptr);  // a range: a key without options
  EXPECT_EQ(keys.GetChildren(copies), nullptr);
  // The range record's params slot is expected to be slot 0.
  EXPECT_EQ(keys.GetData(copies)->paramsSlot, SoupSlotID(0));

  // Without a cache only the keys are filled.
  KeyOptionForest onlyKeys;
  // A null cache is accepted; only the forest is filled.
  ASSERT_EQ(s.LoadSection(pageSizeSection, nullptr, &onlyKeys), 1);
  EXPECT_NE(onlyKeys.GetData(pageSize), nullptr);

  EXPECT_EQ(s.LoadSection(kSoupSection, &cache, &keys), 0);  // not a feature section
  EXPECT_EQ(s.LoadSection(kSectionCount, &cache, &keys), 0);
  // FreeSection drops the block, so loading the same index afterwards finds it absent.
  s.FreeSection(pageSizeSection);
  EXPECT_EQ(s.LoadSection(pageSizeSection, &cache, &keys), 0);  // absent
  const uint32_t list[] = {0, pageSizeSection};
  // With the freed section in the list the call returns 0; an empty count and a null list return 0
  // too.
  EXPECT_EQ(s.LoadSections(list, 2), 0);
  EXPECT_EQ(s.LoadSections(list, 0), 0);
  EXPECT_EQ(s.LoadSections(nullptr, 1), 0);
}

TEST_F(Pipeline, AFailedCompileLeavesNothingAndTheNextUseTriesAgain) {
  // A line too long inside a quoted value fails the parse.
  const fs::path ppd =
      WritePpd(std::string(kSmallPpd) + "*Broken: \"v\n" + std::string(300, 'x') + "\n\"\n");
  // The broken PPD is written under the default name, so the cache file checked below is the one
  // that compile would write.
  HeldSettings settings(manager_, ppd);
  EXPECT_EQ(settings->Compile(), 0);
  EXPECT_EQ(settings->GetSoup(), nullptr);
  EXPECT_EQ(settings->GetCache(), nullptr);
  EXPECT_EQ(settings->soup.GetCount(), 0u);
  EXPECT_TRUE(settings->cache.IsEmpty());
  EXPECT_TRUE(settings->keys.IsEmpty());
  // A failed compile writes no cache file.
  EXPECT_FALSE(fs::exists(CacheFile()));

  // Rewriting the same path with a valid PPD lets GetCache on the same settings compile again
  // instead of keeping the failure.
  WritePpd(kSmallPpd);
  ASSERT_NE(settings->GetCache(), nullptr);
  EXPECT_NE(settings->cache.Get(SlotOf(*settings.get(), u"*PageSize")), nullptr);
}

TEST_F(Pipeline, SettingsWithoutAPathHaveNothing) {
  // An empty PPD path with no language module; every call below finds nothing to compile or load.
  CfgSettings settings(u"", nullptr, nullptr, kExtensionsResourceName, nullptr, u"");
  EXPECT_EQ(settings.Compile(), 0);
  EXPECT_EQ(settings.GetSoup(), nullptr);
  EXPECT_EQ(settings.GetCache(), nullptr);
  const uint32_t list[] = {0};
  EXPECT_EQ(settings.LoadSections(list, 1), 0);
}

TEST_F(Pipeline, GetSoupReadsOnlyTheSoupOfACurrentCacheFile) {
  const fs::path ppd = WritePpd(kSmallPpd);
  {
    // The first manager lives in its own block, so its settings are released before the second one
    // starts, as in a process that has ended.
    CfgSettingsManager first;
    HeldSettings settings(first, ppd);
    ASSERT_NE(settings->GetCache(), nullptr);
    ASSERT_TRUE(fs::exists(CacheFile()));
  }
  // Different content under the same time: a compile would show it, the cache file not.
  const auto time = fs::last_write_time(ppd);
  std::string renamed(kSmallPpd);
  // "*QRVJobNote Account" and "*QRVJobNote Renamed" are both 19 characters, so the PPD keeps its
  // length and only its content differs.
  renamed.replace(renamed.find("*QRVJobNote Account"), 19, "*QRVJobNote Renamed");
  WritePpd(renamed);
  // Putting the old time back makes the cache file look current, so nothing but a compile could
  // show the new name.
  fs::last_write_time(ppd, time);

  HeldSettings settings(manager_, ppd);
  ASSERT_NE(settings->GetSoup(), nullptr);
  for (uint32_t index = 0; index < kSectionCount; ++index) {
    // GetSoup loads only the soup section; no other section is read.
    EXPECT_EQ(settings->sections[index].IsPresent(), index == kSoupSection) << index;
  }
  EXPECT_FALSE(SlotOf(*settings.get(), u"Account").IsNone());
  EXPECT_TRUE(SlotOf(*settings.get(), u"Renamed").IsNone());

  // The cache comes from sections 0 to 6 of the same file, still without a compile.
  ASSERT_NE(settings->GetCache(), nullptr);
  EXPECT_FALSE(settings->sections[11].IsPresent());
  EXPECT_NE(settings->cache.Get(SlotOf(*settings.get(), u"Account")), nullptr);
  EXPECT_FALSE(settings->keys.IsEmpty());
}

TEST_F(Pipeline, GetCacheAfterGetSoupReusesTheFileReadOnlyWhileThePpdIsUnchanged) {
  const fs::path ppd = WritePpd(kSmallPpd);
  {
    CfgSettingsManager first;
    HeldSettings settings(first, ppd);
    ASSERT_NE(settings->GetCache(), nullptr);
  }
  {
    // The file GetSoup read serves GetCache: gone from the disk, it is neither read again
    // nor rewritten by a compile.
    CfgSettingsManager second;
    HeldSettings settings(second, ppd);
    ASSERT_NE(settings->GetSoup(), nullptr);
    // The file is removed between the two calls, so a success of GetCache can come only from what
    // GetSoup already read.
    fs::remove(CacheFile());
    ASSERT_NE(settings->GetCache(), nullptr);
    EXPECT_FALSE(settings->sections[11].IsPresent());
    EXPECT_FALSE(fs::exists(CacheFile()));
  }
  {
    CfgSettingsManager third;
    HeldSettings settings(third, ppd);
    // With the cache file gone, this manager compiles and writes it again.
    ASSERT_NE(settings->GetCache(), nullptr);  // compiles and writes the file again
  }
  // A PPD changed between the two calls makes the kept file stale: GetCache compiles.
  HeldSettings settings(manager_, ppd);
  ASSERT_NE(settings->GetSoup(), nullptr);
  std::string renamed(kSmallPpd);
  renamed.replace(renamed.find("*QRVJobNote Account"), 19, "*QRVJobNote Renamed");
  WritePpd(renamed);
  // Moving the PPD an hour ahead makes the file GetSoup read stale, so GetCache compiles and sees
  // the new name.
  fs::last_write_time(ppd, fs::last_write_time(ppd) + std::chrono::hours(1));
  ASSERT_NE(settings->GetCache(), nullptr);
  EXPECT_NE(settings->cache.Get(SlotOf(*settings.get(), u"Renamed")), nullptr);
}

TEST_F(Pipeline, ATouchedPpdIsCompiledAndItsCacheFileRewritten) {
  const fs::path ppd = WritePpd(kSmallPpd);
  {
    CfgSettingsManager first;
    HeldSettings settings(first, ppd);
    ASSERT_NE(settings->GetSoup(), nullptr);
  }
  fs::last_write_time(ppd, fs::last_write_time(ppd) + std::chrono::hours(1));
  // The time the pipeline compares and stores, as platform::FileModifiedTime gives it.
  const auto ppdTime = platform::FileModifiedTime(ppd.string());
  ASSERT_TRUE(ppdTime);

  HeldSettings settings(manager_, ppd);
  ASSERT_NE(settings->GetSoup(), nullptr);
  EXPECT_TRUE(settings->sections[11].IsPresent());  // compiled
  const std::string file = ReadText(CacheFile());
  ASSERT_GE(file.size(), kCacheHeaderSize);
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  // The stored time is 64 bits, low word first: a low word 0x00000001 and a high word 0x00000002
  // give 0x200000001.
  const int64_t stored =
      static_cast<int64_t>(LoadLE32(bytes + kCachePpdTimeOffset) |
                           uint64_t{LoadLE32(bytes + kCachePpdTimeOffset + 4)} << 32);
  EXPECT_EQ(stored, *ppdTime);
}

TEST_F(Pipeline, ADamagedSoupInACurrentCacheFileIsCompiledAgain) {
  const fs::path ppd = WritePpd(kSmallPpd);
  {
    CfgSettingsManager first;
    HeldSettings settings(first, ppd);
    ASSERT_NE(settings->GetSoup(), nullptr);
  }
  // The soup block's header size field made impossible; the PPD time stays current.
  std::string file = ReadText(CacheFile());
  auto* bytes = reinterpret_cast<uint8_t*>(file.data());
  // The soup's entry in the cache directory holds the block's offset at +4; its first four bytes
  // are overwritten.
  const uint32_t soupAt =
      LoadLE32(bytes + kCacheDirectoryOffset + kCacheDirectoryEntrySize * kSoupSection + 4);
  // The four bytes at the soup's offset must lie inside the file before they are overwritten.
  ASSERT_LT(soupAt + 4, file.size());
  StoreLE32(bytes + soupAt, 0xFFFFFFFF);
  std::ofstream(CacheFile(), std::ios::binary | std::ios::trunc) << file;
  // The rewrite changed the cache file's time; setting it to the PPD's time again leaves only the
  // damage to make the file refused.
  fs::last_write_time(CacheFile(), fs::last_write_time(ppd));  // as written for this PPD

  {
    CfgSettingsManager second;
    HeldSettings settings(second, ppd);
    ASSERT_NE(settings->GetSoup(), nullptr);
    // The damaged soup is not used: a compile runs instead and gives a soup with the keywords.
    EXPECT_TRUE(settings->sections[11].IsPresent());  // compiled
    EXPECT_FALSE(SlotOf(*settings.get(), u"*PageSize").IsNone());
  }
  // The file was replaced: the next process loads it.
  HeldSettings settings(manager_, ppd);
  ASSERT_NE(settings->GetSoup(), nullptr);
  // The compile above replaced the damaged file, so this manager loads it without compiling.
  EXPECT_FALSE(settings->sections[11].IsPresent());
}

TEST_F(Pipeline, AnUnwritableCacheFileStillGivesWorkingSettings) {
  const fs::path ppd = WritePpd(kSmallPpd);
  // A directory where the cache file would go cannot be replaced, whoever runs the test;
  // the read-only directory stops everyone but the superuser.
  fs::create_directory(CacheFile());
  // Only read and search are left on the directory, so no file can be created in it either.
  fs::permissions(dir_.Path(""), fs::perms::owner_read | fs::perms::owner_exec);
  // Each round has a manager of its own, like a new process; with nothing saved, each one
  // compiles.
  for (int process = 0; process < 2; ++process) {
    SCOPED_TRACE(process);
    CfgSettingsManager manager;
    HeldSettings settings(manager, ppd);
    ASSERT_NE(settings->GetCache(), nullptr);
    EXPECT_TRUE(settings->sections[11].IsPresent());  // compiled each time
    EXPECT_NE(settings->cache.Get(SlotOf(*settings.get(), u"*PageSize")), nullptr);
  }
  // Write permission is restored so the directory can be listed and removed afterwards.
  fs::permissions(dir_.Path(""), fs::perms::owner_all);
  EXPECT_TRUE(fs::is_directory(CacheFile()));
  // Nothing was left behind beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path("")), fs::directory_iterator()), 2);
}

}  // namespace
