// Sections of the compiled settings and the settings cache file.
#include "compiler/cfg_settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/diagnostic.h"
#include "common/little_endian.h"
#include "compiler/record_writer.h"
#include "model/feature_section.h"
#include "model/key_setting.h"
#include "model/record_layout.h"
#include "platform/codepage.h"
#include "platform/error_text.h"
#include "ppd/file_io_plugin.h"
#include "ppd/ppd_settings.h"
#include "tests/platform/child_process.h"

namespace fs = std::filesystem;
using namespace PPDParser;

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole file. A file that cannot be opened yields an empty vector, because the stream's
// buffer reports end of input at once.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates or truncates the file, then writes every byte.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Reads the little-endian 32-bit value at byte offset `at`. The caller keeps at + 4 within the
// vector.
uint32_t U32At(const Bytes& bytes, size_t at) { return LoadLE32(bytes.data() + at); }

// A setting whose binary value is its value id (the root's behaviour).
class ValueSetting : public CKeySetting {
 public:
  using CKeySetting::CKeySetting;
  // Cloning into the same derived type lets copies the cache keeps still write the value id as
  // their binary value.
  std::unique_ptr<CKeySetting> Clone() const override {
    return std::make_unique<ValueSetting>(*this);
  }
};

// One byte telling whether its writer was handed a soup.
class SoupProbeSetting : public CKeySetting {
 public:
  using CKeySetting::CKeySetting;
  std::unique_ptr<CKeySetting> Clone() const override {
    return std::make_unique<SoupProbeSetting>(*this);
  }
  // Reports a size of 1 even for a sizing call with no buffer. It writes 1 when a soup came with
  // the call and 0 otherwise, so the byte tells which path the caller took.
  uint32_t GetBinary(CBaseSoup* soup, uint8_t* buffer, uint32_t size) const override {
    if (buffer && size >= 1) buffer[0] = soup ? 1 : 0;
    return 1;
  }
};

// Each test gets its own directory under the system temp path, named by the random seed and the
// test name. It holds a four-byte PPD, a cache plug-in bound to the cache path, and a CfgSettings
// built over both.
class CfgSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ =
        fs::temp_directory_path() /
        ("cfg_settings_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run with the same seed and test name.
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    ppd_ = directory_ / "Model.PPD";
    cache_ = directory_ / "Model.PBJ";
    // The PPD must exist because its modification time is what the cache file records and what
    // reads compare against.
    WriteBytes(ppd_, {'*', 'P', 'P', 'D'});
    cachePlugIn_ = std::make_unique<CFileIOPlugIn>(Wide(cache_));
    settings_ = MakeSettings();
  }
  void TearDown() override { fs::remove_all(directory_); }

  // Turns the narrow path into the UTF-16 form CfgSettings takes.
  static std::u16string Wide(const fs::path& path) { return platform::Utf8ToWide(path.string()); }

  // Every instance made here shares the same PPD and cache paths, so a second instance acts as a
  // reader of what the first one wrote.
  std::unique_ptr<CfgSettings> MakeSettings() {
    return std::make_unique<CfgSettings>(Wide(ppd_), &ppdPlugIn_, cachePlugIn_.get(),
                                         u"IDR_PPDEXTENSIONS", nullptr, Wide(cache_));
  }

  // Fills section `index` with `size` bytes counting up from `first`.
  void FillSection(CfgSettings& settings, uint32_t index, uint32_t size, uint8_t first) {
    // AllocSection returns 1 on success. An ASSERT failure here only returns from this helper, not
    // from the test.
    ASSERT_EQ(settings.AllocSection(index, size), 1);
    for (uint32_t i = 0; i < size; ++i) {
      settings.sections[index].block[i] = static_cast<uint8_t>(first + i);
    }
  }

  // An absent section yields an empty vector, so comparing two absent sections still succeeds.
  Bytes SectionBytes(const CfgSettings& settings, uint32_t index) {
    const CfgSection& section = settings.sections[index];
    if (!section.IsPresent()) return {};
    return Bytes(section.block.get(), section.block.get() + section.size);
  }

  // Moves the PPD's time an hour ahead so it no longer matches the time stored in the cache.
  void TouchPpd() { fs::last_write_time(ppd_, fs::last_write_time(ppd_) + std::chrono::hours(1)); }

  // The bucket owns the new entry. The reference lets callers change fields such as `valued` after
  // adding it.
  CPPDEntry& Add(CPPDSettings& parser, uint32_t bucket, int kind, std::u16string name) {
    parser.buckets[bucket].push_back(std::make_unique<CPPDEntry>(kind, std::move(name)));
    return *parser.buckets[bucket].back();
  }

  fs::path directory_;
  fs::path ppd_;
  fs::path cache_;
  CFileIOPlugIn ppdPlugIn_;
  std::unique_ptr<CFileIOPlugIn> cachePlugIn_;
  std::unique_ptr<CfgSettings> settings_;
};

// An empty string and a null soup both return -1, and nothing is interned. "Yes" and "YES" get
// different slots, and interning a string a second time returns its first slot.
TEST(InternForSection, SlotsAsSixteenBitIds) {
  CStrSoupTmplt<LessSensitive> soup;
  EXPECT_EQ(CfgSettings::InternForSection(&soup, u""), -1);
  EXPECT_EQ(soup.GetCount(), 0u);
  EXPECT_EQ(CfgSettings::InternForSection(nullptr, u"text"), -1);
  EXPECT_EQ(CfgSettings::InternForSection(&soup, u"Yes"), 0);
  EXPECT_EQ(CfgSettings::InternForSection(&soup, u"YES"), 1);
  EXPECT_EQ(CfgSettings::InternForSection(&soup, u"Yes"), 0);
}

TEST(InternForSection, SlotsBeyondSixteenBitsAreRefused) {
  CStrSoupTmplt<LessSensitive> soup;
  // Each string is "s" plus a distinct character, so the loop fills slots 0 to 32766.
  for (int i = 0; i < 32767; ++i) soup.InternString(u"s" + std::u16string(1, char16_t(0x100 + i)));
  // Slot 32767 is the largest that fits a signed 16-bit id, so it is the last one accepted.
  EXPECT_EQ(CfgSettings::InternForSection(&soup, u"last fitting"), 32767);
  // Slot 32768 would be read back as -32768, slot 65536 as slot 0.
  EXPECT_EQ(CfgSettings::InternForSection(&soup, u"one too many"), -1);
}

// Index 13 is refused while 12 is accepted. A new block is zero-filled, and a request for size 0
// returns 0 and leaves section 0 as it was.
TEST_F(CfgSettingsTest, AllocAndFreeSections) {
  EXPECT_EQ(settings_->AllocSection(13, 8), 0);
  EXPECT_EQ(settings_->AllocSection(0, 8), 1);
  EXPECT_EQ(SectionBytes(*settings_, 0), Bytes(8, 0));
  EXPECT_EQ(settings_->AllocSection(0, 0), 0);
  EXPECT_TRUE(settings_->sections[0].IsPresent());
  ASSERT_EQ(settings_->AllocSection(12, 3), 1);
  settings_->FreeSection(0);
  EXPECT_FALSE(settings_->sections[0].IsPresent());
  EXPECT_EQ(settings_->sections[0].size, 0u);
  EXPECT_TRUE(settings_->sections[12].IsPresent());
  ASSERT_EQ(settings_->AllocSection(5, 3), 1);
  // Sections 5 and 12 are present before this call. Afterwards none is, so index 13 frees every
  // section.
  settings_->FreeSection(13);
  for (const CfgSection& section : settings_->sections) {
    EXPECT_FALSE(section.IsPresent());
    EXPECT_EQ(section.size, 0u);
  }
}

// An empty PPD path or a missing cache plug-in leaves `valid` at 0. Every operation then returns 0
// without doing anything.
TEST_F(CfgSettingsTest, RecordWithoutPathOrCachePlugInIsInvalid) {
  CfgSettings noPath(u"", &ppdPlugIn_, cachePlugIn_.get(), u"IDR_PPDEXTENSIONS", nullptr,
                     Wide(cache_));
  CfgSettings noCache(Wide(ppd_), &ppdPlugIn_, nullptr, u"IDR_PPDEXTENSIONS", nullptr,
                      Wide(cache_));
  CPPDSettings parser;
  for (CfgSettings* settings : {&noPath, &noCache}) {
    EXPECT_EQ(settings->valid, 0);
    EXPECT_EQ(settings->AllocSection(0, 4), 0);
    EXPECT_EQ(settings->ReadSection(0), 0);
    EXPECT_EQ(settings->WriteCache(), 0);
    EXPECT_EQ(settings->SaveSoupSection(), 0);
    EXPECT_EQ(settings->BuildFeatureSections(&parser), 0);
    EXPECT_EQ(settings->BuildValueSections(), 0);
    EXPECT_EQ(settings->WriteValues(0, settings->cache, nullptr, 0), 0u);
  }
  EXPECT_EQ(settings_->valid, 1);
  // A good instance starts with code page 3, language id 0 and no language slot. Later tests check
  // that failed reads leave these defaults in place.
  EXPECT_EQ(settings_->codePage, 3);
  EXPECT_EQ(settings_->languageId, 0);
  EXPECT_TRUE(settings_->languageSlot.IsNone());
}

TEST_F(CfgSettingsTest, FeatureSectionsComeFromTheirBucketsInBuildOrder) {
  CPPDSettings parser;
  const char16_t* names[] = {u"*B0", u"*B1", u"*B2", u"*B3", u"*B4", u"*B5", u"*B6", u"*B7"};
  // One option entry goes into each of buckets 1 to 7. Bucket 0 stays empty.
  for (uint32_t bucket = 1; bucket <= 7; ++bucket)
    Add(parser, bucket, kEntryOptions, names[bucket]);
  // Each section gets a 42-byte header, a 4-byte offset-table entry and one 16-byte record. The
  // first 16-bit field names the section's bucket, and sections 3 and 4 take buckets 5 and 4.
  ASSERT_EQ(settings_->BuildFeatureSections(&parser), 1);
  const uint32_t expectedBucket[] = {1, 2, 3, 5, 4, 6, 7};
  for (uint32_t index = 0; index < 7; ++index) {
    SCOPED_TRACE(index);
    const Bytes block = SectionBytes(*settings_, index);
    ASSERT_EQ(block.size(), 42u + 4 + 16);
    EXPECT_EQ(LoadLE16(block.data()), expectedBucket[index]);
    EXPECT_EQ(U32At(block, kBlockRecordCountOffset), 1u);
  }
  // Sections 0, 1, 2, 5, 3, 4, 6: buckets 1, 2, 3, 6, 5, 4, 7.
  const uint32_t internOrder[] = {1, 2, 3, 6, 5, 4, 7};
  // The soup starts empty, so the seven names take slots 0 to 6 in the order the sections are
  // built.
  for (int32_t slot = 0; slot < 7; ++slot) {
    EXPECT_EQ(std::u16string(settings_->soup.GetString(SoupSlotID(slot))),
              names[internOrder[slot]]);
  }
  // BuildFeatureSections fills only sections 0 to 6.
  for (uint32_t index = 7; index < kSectionCount; ++index) {
    EXPECT_FALSE(settings_->sections[index].IsPresent());
  }
}

// SaveSoupSection stores the soup in section 10. A fresh soup loaded from those bytes must hold
// the same count and the same slot order.
TEST_F(CfgSettingsTest, SoupSectionLoadsIntoAnotherSoup) {
  settings_->soup.InternString(u"*PageSize");
  settings_->soup.InternString(u"A4");
  ASSERT_EQ(settings_->SaveSoupSection(), 1);
  CStrSoupTmplt<LessSensitive> loaded;
  ASSERT_EQ(loaded.Load(settings_->sections[10].block.get(), settings_->sections[10].size), 1);
  EXPECT_EQ(loaded.GetCount(), 2u);
  EXPECT_EQ(std::u16string(loaded.GetString(SoupSlotID(1))), u"A4");
}

class ValuesTest : public CfgSettingsTest {
 protected:
  // Section 5 (bucket 6) holds option features *A, *B and *C; the cache has *A and *C.
  void BuildSections() {
    Add(parser_, 6, kEntryOptions, u"*A");
    Add(parser_, 6, kEntryOptions, u"*B");
    Add(parser_, 6, kEntryOptions, u"*C");
    ASSERT_EQ(settings_->BuildFeatureSections(&parser_), 1);
    // Find returns the slots interned by BuildFeatureSections.
    a_ = settings_->soup.Find(u"*A");
    c_ = settings_->soup.Find(u"*C");
    // The cache gets *C before *A, and *B gets no setting. Output must follow the record order
    // instead. Each value id is written as four little-endian bytes, so 0x0201 becomes 01 02 00
    // 00.
    settings_->cache.Put(std::make_unique<ValueSetting>(c_, SoupSlotID(0x0302)).get(), false);
    settings_->cache.Put(std::make_unique<ValueSetting>(a_, SoupSlotID(0x0201)).get(), false);
  }

  CPPDSettings parser_;
  SoupSlotID a_;
  SoupSlotID c_;
};

TEST_F(ValuesTest, ValuesFollowTheRecordOrder) {
  BuildSections();
  // A sizing call returns 8: four bytes for *A and four for *C, with nothing for *B.
  EXPECT_EQ(settings_->WriteValues(5, settings_->cache, nullptr, 0), 8u);
  Bytes buffer(10, 0xEE);
  EXPECT_EQ(settings_->WriteValues(5, settings_->cache, buffer.data(), 8), 8u);
  // The two 0xEE bytes after the eighth show nothing is written past the given size.
  EXPECT_EQ(buffer, (Bytes{1, 2, 0, 0, 2, 3, 0, 0, 0xEE, 0xEE}));
}

TEST_F(ValuesTest, SmallBufferIsNeverOverrun) {
  BuildSections();
  Bytes buffer(8, 0xEE);
  // With 5 bytes of room, only *A's whole value fits. *C's value is not written in part, and the
  // return is still the full 8.
  EXPECT_EQ(settings_->WriteValues(5, settings_->cache, buffer.data(), 5), 8u);
  EXPECT_EQ(buffer, (Bytes{1, 2, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST_F(ValuesTest, OnlyFeatureSectionsThatArePresentAndSound) {
  BuildSections();
  // Section 7 is never built as a feature section, and 13 is out of range.
  EXPECT_EQ(settings_->WriteValues(7, settings_->cache, nullptr, 0), 0u);
  EXPECT_EQ(settings_->WriteValues(13, settings_->cache, nullptr, 0), 0u);
  settings_->FreeSection(5);
  EXPECT_EQ(settings_->WriteValues(5, settings_->cache, nullptr, 0), 0u);
  // A bare 42-byte header claiming one record has no room for its offset table, so the section is
  // refused.
  ASSERT_EQ(settings_->AllocSection(5, 42), 1);
  StoreLE32(settings_->sections[5].block.get() + kBlockRecordCountOffset, 1);
  EXPECT_EQ(settings_->WriteValues(5, settings_->cache, nullptr, 0), 0u);
}

TEST_F(ValuesTest, BuildValueSectionsFromSectionsFiveThreeAndFour) {
  BuildSections();
  // Section 9 receives section 5's values, the same 8 bytes that WriteValues produced.
  ASSERT_EQ(settings_->BuildValueSections(), 1);
  EXPECT_EQ(SectionBytes(*settings_, 9), (Bytes{1, 2, 0, 0, 2, 3, 0, 0}));
  // Sections 3 and 4 hold no records, so there is nothing to store.
  EXPECT_FALSE(settings_->sections[7].IsPresent());
  EXPECT_FALSE(settings_->sections[8].IsPresent());
}

TEST_F(ValuesTest, SettingsGetASoupOnlyBesideStringSoupRecords) {
  // Bucket 5 goes to section 3 and bucket 6 to section 5. Section 5 therefore holds *Other and the
  // string-soup entry *Soup.
  Add(parser_, 5, kEntryOptions, u"*Plain");
  Add(parser_, 6, kEntryOptions, u"*Other");
  // Clearing `valued` leaves the string-soup entry without a value.
  Add(parser_, 6, kEntryStringSoup, u"*Soup").valued = {};
  ASSERT_EQ(settings_->BuildFeatureSections(&parser_), 1);
  // The string-soup entry has no value, so section 5 must be made to say it has one.
  StoreLE32(settings_->sections[5].block.get() + kBlockStringSoupCountOffset, 1);
  // The probe settings carry an empty value slot, so only the soup argument decides what they
  // write.
  settings_->cache.Put(
      std::make_unique<SoupProbeSetting>(settings_->soup.Find(u"*Plain"), SoupSlotID()).get(),
      false);
  settings_->cache.Put(
      std::make_unique<SoupProbeSetting>(settings_->soup.Find(u"*Other"), SoupSlotID()).get(),
      false);
  uint8_t probe = 0xEE;
  // Section 3 has no string-soup records, so its writer gets no soup and the probe reads 0.
  ASSERT_EQ(settings_->WriteValues(3, settings_->cache, &probe, 1), 1u);
  EXPECT_EQ(probe, 0);
  // Section 5 counts one string-soup record, so its writer gets the soup and the probe reads 1.
  ASSERT_EQ(settings_->WriteValues(5, settings_->cache, &probe, 1), 1u);
  EXPECT_EQ(probe, 1);
}

class CacheFileTest : public CfgSettingsTest {
 protected:
  // Sections 0 (a feature block with one record), 3 (an empty feature block) and 10.
  void WriteGoodCache() {
    CPPDSettings parser;
    // The *PageSize entry without a value lands in section 0. BuildFeatureSections still builds
    // every section, including empty ones such as section 3.
    Add(parser, 1, kEntryOptions, u"*PageSize").valued = {};
    ASSERT_EQ(settings_->BuildFeatureSections(&parser), 1);
    // Freeing the others leaves sections 0, 3 and 10 for the file.
    for (uint32_t index : {1u, 2u, 4u, 5u, 6u}) settings_->FreeSection(index);
    ASSERT_EQ(settings_->SaveSoupSection(), 1);
    // Values other than the defaults make it visible that the header round-trips.
    settings_->codePage = 932;
    settings_->languageId = 0x411;
    settings_->languageSlot = SoupSlotID(5);
    ASSERT_EQ(settings_->WriteCache(), 1);
    // The written file is kept as the reference that damage tests copy and alter.
    good_ = ReadBytes(cache_);
  }

  // Offset of the directory entry of section `index`.
  static size_t Entry(uint32_t index) { return kCacheDirectoryOffset + 12 * index; }

  // Puts `bytes` in place of the cache file, with the PPD's time as WriteCache gives it.
  void PutCacheFile(const Bytes& bytes) {
    // Stamping the PPD's time onto the file makes it pass the time check, so only the written
    // bytes decide the result.
    WriteBytes(cache_, bytes);
    fs::last_write_time(cache_, fs::last_write_time(ppd_));
  }

  Bytes good_;
};

// The header holds a u16 of 0, the directory offset 42 at byte 2, the total size at 6 and the
// entry count 13 at 10, followed by zeros up to 42. Thirteen 12-byte entries of id, offset and
// size end at 198. The PPD time follows as two 32-bit halves at 198 and 202, then the code page at
// 206, the language id at 210 and the language slot at 214. Present sections follow from 218,
// packed in index order.
TEST_F(CacheFileTest, HeaderAndLayout) {
  WriteGoodCache();
  const uint32_t size0 = settings_->sections[0].size;
  const uint32_t size3 = settings_->sections[3].size;
  const uint32_t size10 = settings_->sections[10].size;
  const uint32_t total = 218 + size0 + size3 + size10;
  ASSERT_EQ(good_.size(), total);
  EXPECT_EQ(LoadLE16(good_.data()), 0);
  EXPECT_EQ(U32At(good_, 2), 42u);
  EXPECT_EQ(U32At(good_, 6), total);
  EXPECT_EQ(U32At(good_, 10), 13u);
  EXPECT_EQ(Bytes(good_.begin() + 14, good_.begin() + 42), Bytes(28, 0));
  for (uint32_t index = 0; index < kSectionCount; ++index) {
    SCOPED_TRACE(index);
    uint32_t offset = 0;
    uint32_t size = 0;
    if (index == 0) offset = 218, size = size0;
    if (index == 3) offset = 218 + size0, size = size3;
    if (index == 10) offset = 218 + size0 + size3, size = size10;
    // An absent section's entry is all zeros. A present section's entry names its own index.
    EXPECT_EQ(U32At(good_, Entry(index)), size ? index : 0);
    EXPECT_EQ(U32At(good_, Entry(index) + 4), offset);
    EXPECT_EQ(U32At(good_, Entry(index) + 8), size);
    if (size) {
      EXPECT_EQ(Bytes(good_.begin() + offset, good_.begin() + offset + size),
                SectionBytes(*settings_, index));
    }
  }
  // The low half comes first, so the two halves rebuild the PPD's time.
  const int64_t ppdTime =
      static_cast<int64_t>(U32At(good_, 198)) | (static_cast<int64_t>(U32At(good_, 202)) << 32);
  EXPECT_EQ(ppdTime, platform::FileModifiedTime(ppd_.string()).value());
  EXPECT_EQ(U32At(good_, 206), 932u);
  EXPECT_EQ(U32At(good_, 210), 0x411u);
  EXPECT_EQ(U32At(good_, 214), 5u);
  // After writing, `header` holds exactly the 218 bytes at the start of the file.
  EXPECT_EQ(Bytes(settings_->header.begin(), settings_->header.end()),
            Bytes(good_.begin(), good_.begin() + 218));
  // The file carries the PPD's full time, which its header holds in whole seconds only.
  EXPECT_EQ(platform::FileModifiedTimeExact(cache_.string()),
            platform::FileModifiedTimeExact(ppd_.string()));
  // Only the cache file is left: the temporary it was written to has been renamed.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 2);
}

TEST_F(CacheFileTest, NothingIsWrittenWithoutSectionsOrPpdTime) {
  // A fresh instance has no sections, so nothing is written and no file appears.
  EXPECT_EQ(settings_->WriteCache(), 0);
  EXPECT_FALSE(fs::exists(cache_));
  WriteGoodCache();
  // Without the PPD there is no time to record, so the write fails. The old file stays as it was,
  // and no temporary is left beside it.
  fs::remove(ppd_);
  ASSERT_EQ(settings_->AllocSection(12, 4), 1);
  EXPECT_EQ(settings_->WriteCache(), 0);
  EXPECT_EQ(ReadBytes(cache_), good_);
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);
}

TEST_F(CacheFileTest, AWriteThatFailsSaysWhy) {
  // A directory at the cache path makes the final rename fail with EISDIR, and the write reports
  // this.
  fs::create_directory(cache_);  // in the way of the rename, whoever runs the test
  FillSection(*settings_, 12, 3, 7);
  Diagnostics diagnostics;
  EXPECT_EQ(settings_->WriteCache(&diagnostics), 0);
  ASSERT_EQ(diagnostics.all().size(), 1u);
  const Diagnostic& said = diagnostics.all()[0];
  EXPECT_EQ(said.kind, Diagnostic::Kind::kFile);
  // The message joins the cache path, a fixed phrase and the system text for the error.
  EXPECT_EQ(said.Format(),
            cache_.string() + ": cannot write the settings cache: " + platform::ErrorText(EISDIR));
  // Only the PPD and the blocking directory remain, so the temporary was removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 2);
}

TEST_F(CacheFileTest, AWriteRemovesTheTemporariesOfWritersThatDied) {
  // Temporaries are named "<cache>.tmp-<pid>-<n>". The one from an ended process must go, while
  // the one named by the live parent process must stay.
  const fs::path dead =
      directory_ / ("Model.PBJ.tmp-" + std::to_string(platform_test::EndedProcessId()) + "-0");
  const fs::path live = directory_ / ("Model.PBJ.tmp-" + std::to_string(::getppid()) + "-0");
  WriteBytes(dead, Bytes(1000, 1));
  WriteBytes(live, Bytes(1000, 2));
  WriteGoodCache();
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(cache_));
}

TEST_F(CacheFileTest, RewriteReplacesTheOldFile) {
  WriteGoodCache();
  // Index 13 frees every section, so only section 12 with its three bytes is written: 218 + 3 =
  // 221.
  settings_->FreeSection(13);
  FillSection(*settings_, 12, 3, 7);
  ASSERT_EQ(settings_->WriteCache(), 1);
  const Bytes rewritten = ReadBytes(cache_);
  ASSERT_EQ(rewritten.size(), 221u);
  EXPECT_EQ(Bytes(rewritten.begin() + 218, rewritten.end()), (Bytes{7, 8, 9}));
}

TEST_F(CacheFileTest, SectionsReadBack) {
  WriteGoodCache();
  auto reader = MakeSettings();
  for (uint32_t index : {0u, 3u, 10u}) {
    SCOPED_TRACE(index);
    // A second instance reads each section back byte for byte, and with it the code page, language
    // id, language slot and header.
    ASSERT_EQ(reader->ReadSection(index), 1);
    EXPECT_EQ(SectionBytes(*reader, index), SectionBytes(*settings_, index));
  }
  EXPECT_EQ(reader->codePage, 932);
  EXPECT_EQ(reader->languageId, 0x411);
  EXPECT_EQ(reader->languageSlot, SoupSlotID(5));
  EXPECT_EQ(reader->header, settings_->header);
  EXPECT_EQ(reader->ReadSection(1), 0);  // absent from the file
  EXPECT_EQ(reader->ReadSection(13), 0);
}

TEST_F(CacheFileTest, SeveralSectionsReadTogether) {
  WriteGoodCache();
  auto reader = MakeSettings();
  const uint32_t withAbsent[] = {10, 1, 0, 3};
  // The return counts the sections read. An absent section is skipped, and the others still load.
  EXPECT_EQ(reader->ReadSections(withAbsent, 4), 3u);  // 1 is not in the file
  for (uint32_t index : {0u, 3u, 10u}) {
    EXPECT_EQ(SectionBytes(*reader, index), SectionBytes(*settings_, index));
  }
  EXPECT_FALSE(reader->sections[1].IsPresent());
  EXPECT_EQ(reader->languageSlot, SoupSlotID(5));

  auto other = MakeSettings();
  const uint32_t outOfRange[] = {0, 13};
  // An index out of range makes the whole call return 0, and even section 0 is left unloaded.
  EXPECT_EQ(other->ReadSections(outOfRange, 2), 0u);
  EXPECT_FALSE(other->sections[0].IsPresent());
  EXPECT_EQ(other->ReadSections(nullptr, 1), 0u);
}
// A newer PPD makes every section stale, and the code page keeps its default. A missing PPD is
// refused as well.
TEST_F(CacheFileTest, ChangedPpdTimeMakesTheFileStale) {
  WriteGoodCache();
  TouchPpd();
  auto reader = MakeSettings();
  for (uint32_t index : {0u, 3u, 10u}) EXPECT_EQ(reader->ReadSection(index), 0);
  EXPECT_EQ(reader->codePage, 3);
  fs::remove(ppd_);
  EXPECT_EQ(reader->ReadSection(10), 0);
}

TEST_F(CacheFileTest, APpdReplacedWithinTheSameSecondMakesTheFileStale) {
  const auto setTime = [](const fs::path& path, int64_t nanoseconds) {
    // Fixed times within a single second, differing only in nanoseconds.
    const auto since = std::chrono::seconds(1700000000) + std::chrono::nanoseconds(nanoseconds);
    fs::last_write_time(
        path, fs::file_time_type(std::chrono::duration_cast<fs::file_time_type::duration>(since)));
  };
  // Stands for a file system that keeps nanoseconds.
  setTime(ppd_, 100000000);
  WriteGoodCache();
  Diagnostics diagnostics;
  EXPECT_EQ(MakeSettings()->ReadSection(0, &diagnostics), 1);
  setTime(ppd_, 900000000);
  // The header stores whole seconds, but the exact times of the PPD and the cache file are
  // compared. A change of 0.8 s within the same second still counts as stale.
  EXPECT_EQ(MakeSettings()->ReadSection(0, &diagnostics), 0);
  // A touched cache file no longer vouches for the PPD either.
  setTime(ppd_, 100000000);
  setTime(cache_, 500000000);
  // The PPD's time is back to its original value, but the cache file's own time no longer equals
  // it, so the read is refused.
  EXPECT_EQ(MakeSettings()->ReadSection(0, &diagnostics), 0);
  EXPECT_TRUE(diagnostics.empty()) << "stale is not damaged";
}

// Without a cache file nothing reads.
TEST_F(CacheFileTest, MissingCacheFileFails) { EXPECT_EQ(settings_->ReadSection(10), 0); }

// The header is checked as a whole when the file is read: damage anywhere in it, or to a
// section's length, refuses the whole file, even for a section that is intact.
TEST_F(CacheFileTest, AHeaderThatDoesNotFitTheFileRefusesTheWholeFile) {
  // Sections 7 (5 bytes) and 12 (9 bytes) are added, so the file holds 0, 3, 7, 10 and 12 in that
  // order. Making 7 one byte longer therefore overlaps 10.
  WriteGoodCache();
  FillSection(*settings_, 7, 5, 1);
  FillSection(*settings_, 12, 9, 2);
  ASSERT_EQ(settings_->WriteCache(), 1);
  good_ = ReadBytes(cache_);
  const uint32_t total = static_cast<uint32_t>(good_.size());
  // The signed delta is added through uint32_t, so -1 wraps to subtract one.
  const auto add32 = [](Bytes& file, size_t at, int32_t delta) {
    StoreLE32(file.data() + at, LoadLE32(file.data() + at) + static_cast<uint32_t>(delta));
  };
  const struct {
    const char* name;
    std::function<void(Bytes&)> apply;
    const char* said;
  } damages[] = {
      {"cut inside section 12", [](Bytes& file) { file.resize(file.size() - 4); },
       "the file ends after"},
      {"a byte more than the total", [](Bytes& file) { file.push_back(0); }, "longer than"},
      {"shorter than the header", [](Bytes& file) { file.resize(100); }, "shorter than its"},
      {"section 12 one byte too long", [&](Bytes& file) { add32(file, Entry(12) + 8, 1); },
       "section 12 (bytes"},
      {"section 11 past the end",
       [&](Bytes& file) {
         // Gives entry 11 a valid id and size but an offset 100 bytes past the end of the file.
         StoreLE32(file.data() + Entry(11), 11);
         StoreLE32(file.data() + Entry(11) + 4, total + 100);
         StoreLE32(file.data() + Entry(11) + 8, 4);
       },
       "section 11 (bytes"},
      {"section 7 one byte too long", [&](Bytes& file) { add32(file, Entry(7) + 8, 1); },
       "section 10 overlaps section 7"},
      {"section 0 inside the header",
       [&](Bytes& file) { StoreLE32(file.data() + Entry(0) + 4, 200); },
       "section 0 overlaps the header"},
      {"soup one byte short", [&](Bytes& file) { add32(file, Entry(10) + 8, -1); },
       "section 10 says it holds"},
      {"feature section one byte short", [&](Bytes& file) { add32(file, Entry(3) + 8, -1); },
       "section 3 says it holds"},
      {"an entry without bytes", [&](Bytes& file) { StoreLE32(file.data() + Entry(12) + 8, 0); },
       "section 12 has a directory entry but no bytes"},
      {"an entry naming another section",
       [&](Bytes& file) { StoreLE32(file.data() + Entry(12), 11); }, "names section 11"},
      {"twelve entries", [](Bytes& file) { StoreLE32(file.data() + 10, 12); }, "12 entries"},
      {"directory elsewhere", [](Bytes& file) { StoreLE32(file.data() + 2, 40); },
       "directory offset is 40"},
  };
  // Each damage is applied to a fresh copy of the good file. Reading section 0 must then fail with
  // exactly one cache diagnostic that names the cache file and contains the expected phrase.
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    Bytes file = good_;
    damage.apply(file);
    PutCacheFile(file);
    auto reader = MakeSettings();
    Diagnostics diagnostics;
    EXPECT_EQ(reader->ReadSection(0, &diagnostics), 0);
    EXPECT_FALSE(reader->sections[0].IsPresent());
    ASSERT_EQ(diagnostics.all().size(), 1u);
    const Diagnostic& said = diagnostics.all()[0];
    EXPECT_EQ(said.kind, Diagnostic::Kind::kCache);
    EXPECT_EQ(said.file, cache_.string());
    EXPECT_NE(said.message.find(damage.said), std::string::npos) << said.message;
  }
  // The undamaged file reads all five sections without a diagnostic.
  PutCacheFile(good_);
  Diagnostics diagnostics;
  const uint32_t all[] = {0, 3, 7, 10, 12};
  EXPECT_EQ(MakeSettings()->ReadSections(all, 5, &diagnostics), 5u);
  EXPECT_TRUE(diagnostics.empty());
}

// Describes one way to damage a copy of the good file. The writer's settings are passed in so a
// damage can use section sizes.
struct Damage {
  const char* name;
  uint32_t section;  // the section that must not read
  std::function<void(Bytes&, const CfgSettings&)> apply;
};

// Offset of section `index` in the good file, and of its first record.
uint32_t SectionAt(const Bytes& file, uint32_t index) {
  // The offset sits 4 bytes into the section's 12-byte directory entry.
  return U32At(file, kCacheDirectoryOffset + 12 * index + 4);
}
// The offset-table value at byte 42 of section 0 is relative to the start of that section.
uint32_t FirstRecordAt(const Bytes& file) {
  const uint32_t section = SectionAt(file, 0);
  return section + U32At(file, section + 42);
}

// Each damage must make its section fail to read, leave it absent and keep the code page at its
// default. Damages reach inside section 0's records as well as the header.
TEST_F(CacheFileTest, DamagedFilesDoNotRead) {
  WriteGoodCache();
  const auto set32 = [](Bytes& file, size_t at, uint32_t value) {
    StoreLE32(file.data() + at, value);
  };
  const auto set16 = [](Bytes& file, size_t at, uint16_t value) {
    StoreLE16(file.data() + at, value);
  };
  const Damage damages[] = {
      {"empty file", 10, [](Bytes& file, const CfgSettings&) { file.clear(); }},
      {"shorter than the header", 10, [](Bytes& file, const CfgSettings&) { file.resize(217); }},
      {"header only", 10, [](Bytes& file, const CfgSettings&) { file.resize(218); }},
      {"last byte missing", 10, [](Bytes& file, const CfgSettings&) { file.pop_back(); }},
      {"first section cut", 0,
       [](Bytes& file, const CfgSettings&) { file.resize(SectionAt(file, 0) + 20); }},
      {"zero size", 10, [&](Bytes& file, const CfgSettings&) { set32(file, Entry(10) + 8, 0); }},
      {"offset past the end", 10,
       [&](Bytes& file, const CfgSettings&) { set32(file, Entry(10) + 4, 1 << 20); }},
      {"size past the end", 10,
       [&](Bytes& file, const CfgSettings&) { set32(file, Entry(10) + 8, 0xFFFFFFFF); }},
      {"offset and size wrap", 10,
       [&](Bytes& file, const CfgSettings&) {
         // 0xFFFFFFF0 + 0x20 wraps to 0x10, which would point inside the header.
         set32(file, Entry(10) + 4, 0xFFFFFFF0);
         set32(file, Entry(10) + 8, 0x20);
       }},
      {"time changed", 0,
       [&](Bytes& file, const CfgSettings&) { set32(file, 198, U32At(file, 198) ^ 1); }},
      {"feature section shorter than its header", 0,
       [&](Bytes& file, const CfgSettings&) { set32(file, Entry(0) + 8, 41); }},
      {"record count past the section", 0,
       [&](Bytes& file, const CfgSettings&) {
         // 0x40000000 four-byte table entries would need 2^32 bytes, which wraps to 0 in 32 bits.
         set32(file, SectionAt(file, 0) + kBlockRecordCountOffset, 0x40000000);
       }},
      {"offset table past the section", 0,
       [&](Bytes& file, const CfgSettings&) {
         set32(file, SectionAt(file, 0) + kBlockTableOffsetField, 0xFFFFFFFE);
       }},
      {"record offset past the section", 0,
       [&](Bytes& file, const CfgSettings&) { set32(file, SectionAt(file, 0) + 42, 0x10000); }},
      {"record at the section's last bytes", 0,
       [&](Bytes& file, const CfgSettings& s) {
         // A record starting 3 bytes before the end has fewer bytes than its kind and size fields
         // take.
         set32(file, SectionAt(file, 0) + 42, s.sections[0].size - 3);
       }},
      {"record size past the section", 0,
       [&](Bytes& file, const CfgSettings&) { set16(file, FirstRecordAt(file) + 2, 0x400); }},
      {"option rows disagree with the size", 0,
       [&](Bytes& file, const CfgSettings&) { set16(file, FirstRecordAt(file) + 12, 1); }},
      {"range record of the wrong size", 0,
       [&](Bytes& file, const CfgSettings&) { set16(file, FirstRecordAt(file), kEntryRange); }},
      {"record shorter than its common fields", 0,
       [&](Bytes& file, const CfgSettings&) {
         // Kind 6 is allowed, as the next test shows, but a size of 8 is too short for the common
         // fields.
         set16(file, FirstRecordAt(file), 6);
         set16(file, FirstRecordAt(file) + 2, 8);
       }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    Bytes file = good_;
    damage.apply(file, *settings_);
    PutCacheFile(file);
    auto reader = MakeSettings();
    EXPECT_EQ(reader->ReadSection(damage.section), 0);
    EXPECT_FALSE(reader->sections[damage.section].IsPresent());
    EXPECT_EQ(reader->codePage, 3);
  }
  // The good file itself reads.
  PutCacheFile(good_);
  // The good file must read, which shows the failures above came from the damage alone.
  EXPECT_EQ(MakeSettings()->ReadSection(0), 1);
}

TEST_F(CacheFileTest, UnknownRecordKindsWithCommonFieldsAreKept) {
  WriteGoodCache();
  Bytes file = good_;
  // Only the kind changes, to 6. The read still succeeds, and the record keeps its key.
  StoreLE16(file.data() + FirstRecordAt(file), 6);
  PutCacheFile(file);
  auto reader = MakeSettings();
  ASSERT_EQ(reader->ReadSection(0), 1);
  const auto view =
      FeatureSectionView::Check(reader->sections[0].block.get(), reader->sections[0].size);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->RecordKind(0), 6);
  EXPECT_EQ(view->RecordKey(0), settings_->soup.Find(u"*PageSize"));
}

// A parsed PPD through the sections into the cache file and back.
TEST_F(CacheFileTest, ParsedPpdRoundTrip) {
  // Parses a small PPD, groups it, builds the feature sections and the soup, and writes the cache.
  // A second instance then reads everything back and finds *PageSize with its two options and A4
  // as the default.
  const std::string text =
      "*PPD-Adobe: \"4.3\"\n"
      "*OpenUI *PageSize/Page Size: PickOne\n"
      "*OrderDependency: 10 AnySetup *PageSize\n"
      "*DefaultPageSize: A4\n"
      "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
      "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
      "*CloseUI: *PageSize\n"
      "*UIConstraints: *PageSize A4 *Duplex DuplexNoTumble\n";
  WriteBytes(ppd_, Bytes(text.begin(), text.end()));
  CPPDSettings parser;
  ASSERT_EQ(parser.LoadSource(Wide(ppd_)), 1);
  ASSERT_EQ(parser.Group(), 1);
  ASSERT_EQ(settings_->BuildFeatureSections(&parser), 1);
  ASSERT_EQ(settings_->SaveSoupSection(), 1);
  ASSERT_EQ(settings_->WriteCache(), 1);

  auto reader = MakeSettings();
  // The soup in section 10 is loaded first so record keys can be turned back into names.
  ASSERT_EQ(reader->ReadSection(10), 1);
  ASSERT_EQ(reader->soup.Load(reader->sections[10].block.get(), reader->sections[10].size), 1);
  bool pageSizeFound = false;
  for (uint32_t index = 0; index < 7; ++index) {
    SCOPED_TRACE(index);
    ASSERT_EQ(reader->ReadSection(index), 1);
    EXPECT_EQ(SectionBytes(*reader, index), SectionBytes(*settings_, index));
    const auto view = FeatureSectionView::Check(reader->sections[index].block.get(),
                                                reader->sections[index].size);
    ASSERT_TRUE(view);
    for (uint32_t record = 0; record < view->RecordCount(); ++record) {
      const char16_t* name = reader->soup.GetString(view->RecordKey(record));
      ASSERT_NE(name, nullptr);
      if (std::u16string(name) != u"*PageSize") continue;
      pageSizeFound = true;
      const uint8_t* bytes = view->Record(record);
      EXPECT_EQ(LoadLE16(bytes + kOptionRowCountOffset), 2);
      // The default is a 16-bit slot id that is read back as signed before it becomes a
      // SoupSlotID.
      EXPECT_EQ(std::u16string(reader->soup.GetString(
                    SoupSlotID(static_cast<int16_t>(LoadLE16(bytes + kOptionDefaultOffset))))),
                u"A4");
    }
  }
  EXPECT_TRUE(pageSizeFound);
}

}  // namespace
