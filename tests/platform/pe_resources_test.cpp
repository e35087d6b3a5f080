/*
 * Tests PeImage, a reader for resources in PE modules, against two fixture modules. It covers
 * lookup by type, name and language, the any-language fallback, numbered and named ids, and
 * agreement with an external pefile dump. The last tests feed it truncated, damaged and looping
 * copies of a module. In each case it must either find nothing or return a span lying inside the
 * given bytes, and the lookup calls must return rather than hang.
 */
#include "platform/pe_resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/codepage.h"
#include "platform/file.h"

namespace platform {
namespace {

const std::string kEnglish = "*% English extensions\r\n*bidiExtension: True\r\n";
const std::string kJapanese = "*% Japanese extensions\r\n*bidiExtension: \x82\x83\r\n";
const std::string kGerman = "*% German extensions only\r\n";
const std::u16string kPpd = u"PPD";
const std::u16string kExtensions = u"IDR_PPDEXTENSIONS";

// A file that cannot be read fails the current test and yields an empty vector, which the callers
// then reject.
std::vector<uint8_t> Load(const char* path) {
  const auto content = ReadWholeFile(path);
  EXPECT_TRUE(content) << path;
  return content ? std::vector<uint8_t>(content->begin(), content->end()) : std::vector<uint8_t>();
}

std::string Text(const std::optional<std::span<const uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

TEST(PeImage, ExactLanguage) {
  auto image = PeImage::Open(TWO_LANGUAGES_MODULE);
  ASSERT_TRUE(image);
  EXPECT_EQ(Text(image->Find(kPpd, kExtensions, 0x409)), kEnglish);
  EXPECT_EQ(Text(image->Find(kPpd, kExtensions, 0x411)), kJapanese);
  EXPECT_FALSE(image->Find(kPpd, kExtensions, 0x407));
  // Language 0 is not a wildcard for Find, and only FindAnyLanguage ignores the language.
  EXPECT_FALSE(image->Find(kPpd, kExtensions, 0));
}

TEST(PeImage, AnyLanguageFallback) {
  auto third = PeImage::Open(THIRD_LANGUAGE_MODULE);
  ASSERT_TRUE(third);
  EXPECT_FALSE(third->Find(kPpd, kExtensions, 0x409));
  EXPECT_EQ(Text(third->Find(kPpd, kExtensions, 0x407)), kGerman);
  // FindAnyLanguage takes the first language entry in file order, as the two-language module below
  // shows.
  EXPECT_EQ(Text(third->FindAnyLanguage(kPpd, kExtensions)), kGerman);

  auto two = PeImage::Open(TWO_LANGUAGES_MODULE);
  ASSERT_TRUE(two);
  EXPECT_EQ(Text(two->FindAnyLanguage(kPpd, kExtensions)), kEnglish);  // first in the file
}

TEST(PeImage, NamesAndIdentifiers) {
  auto image = PeImage::Open(TWO_LANGUAGES_MODULE);
  ASSERT_TRUE(image);
  // Named ids match without regard to case, and "#<decimal>" is equivalent to the plain number.
  const struct {
    ResourceId type;
    ResourceId name;
    std::string expected;
  } found[] = {
      {u"ppd", u"idr_ppdextensions", kEnglish},
      {u"Ppd", u"Idr_PpdExtensions", kEnglish},
      {kPpd, uint16_t{42}, "numbered resource"},
      {kPpd, u"#42", "numbered resource"},
      {uint16_t{10}, uint16_t{101}, "numbered type and name"},
      {u"#10", u"#101", "numbered type and name"},
  };
  for (const auto& c : found) EXPECT_EQ(Text(image->Find(c.type, c.name, 0x409)), c.expected);

  // Each case must miss: a name with a character too many or too few, an empty name, a number
  // where a name is expected, "#" with no digits, and digits without "#". Trailing text after the
  // digits and a value beyond 16 bits must miss as well.
  const std::pair<ResourceId, ResourceId> missing[] = {
      {u"PPDX", kExtensions},
      {kPpd, u"IDR_PPDEXTENSION"},
      {kPpd, u""},
      {uint16_t{42}, kExtensions},
      {kPpd, uint16_t{43}},
      {u"#", u"#42"},
      {u"10", uint16_t{101}},
      {kPpd, u"#042x"},
      {uint16_t{10}, u"#99999999"},
  };
  for (const auto& [type, name] : missing) {
    EXPECT_FALSE(image->Find(type, name, 0x409));
    EXPECT_FALSE(image->FindAnyLanguage(type, name));
  }
}

// Every resource pefile sees, the reader finds with the same bytes.
TEST(PeImage, AgreesWithPefile) {
  for (const char* module : {TWO_LANGUAGES_MODULE, THIRD_LANGUAGE_MODULE}) {
    // The script prints one line per resource: type, name, language and the data in hex, with
    // numbered ids written as "#<n>". stderr is merged so that a failure shows in the message.
    const std::string command =
        std::string("/usr/bin/python3 ") + PE_DUMP_SCRIPT + " " + module + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[4096];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    // pclose returns the exit status, so a script error fails here and reports the script's
    // output.
    ASSERT_EQ(::pclose(pipe), 0) << output;

    auto image = PeImage::Open(module);
    ASSERT_TRUE(image);
    std::istringstream lines(output);
    std::string type, name, hex;
    unsigned language;
    int count = 0;
    while (lines >> type >> name >> language >> hex) {
      const auto id = [](const std::string& text) -> ResourceId {
        // The same "#" convention turns the dump's ids back into numbers, and any other text is
        // converted from UTF-8.
        if (text[0] == '#') return static_cast<uint16_t>(std::stoi(text.substr(1)));
        return Utf8ToWide(text);
      };
      std::string bytes;
      // Each byte is read as two hex digits.
      for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
      }
      EXPECT_EQ(Text(image->Find(id(type), id(name), static_cast<uint16_t>(language))), bytes)
          << module << " " << type << " " << name << " " << language;
      ++count;
    }
    // At least one resource must have been compared, or an empty dump would pass silently.
    EXPECT_GT(count, 0) << output;
  }
}

TEST(PeImage, NotAPeFile) {
  EXPECT_FALSE(PeImage::Open("/nonexistent/x.LAN"));
  EXPECT_FALSE(PeImage::Open("/etc"));
  // An empty buffer and a bare "MZ" are too short for a DOS header.
  EXPECT_FALSE(PeImage::FromBytes({}));
  EXPECT_FALSE(PeImage::FromBytes({'M', 'Z'}));
  std::vector<uint8_t> dosOnly(0x80, 0);
  dosOnly[0] = 'M';
  dosOnly[1] = 'Z';
  // A zero-filled DOS header has a zero PE header offset, which points back at "MZ" instead of at
  // a PE signature.
  EXPECT_FALSE(PeImage::FromBytes(dosOnly));
}

// Where the fixture's bytes of `text` start in the file.
size_t OffsetOf(const std::vector<uint8_t>& file, const std::string& text) {
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  const auto it = std::search(file.begin(), file.end(), bytes.begin(), bytes.end());
  // Returns file.size() when the text is absent.
  return static_cast<size_t>(it - file.begin());
}

// A module cut anywhere - inside the headers, the section table, the directory tree, a name
// or the data - finds nothing or the whole, correct resource.
TEST(PeImage, TruncatedModules) {
  const std::vector<uint8_t> file = Load(TWO_LANGUAGES_MODULE);
  ASSERT_FALSE(file.empty());
  // A prefix holds a resource whole only once it reaches the resource's end offset. The asserts
  // below make sure both resources end before the file does, so some lengths cut each of them.
  const size_t englishEnd = OffsetOf(file, kEnglish) + kEnglish.size();
  const size_t japaneseEnd = OffsetOf(file, kJapanese) + kJapanese.size();
  ASSERT_LT(englishEnd, file.size());
  ASSERT_LT(japaneseEnd, file.size());
  // Every prefix length from 0 up to the whole file is tried. Wherever FromBytes accepts a prefix,
  // each resource must be either absent or complete.
  for (size_t length = 0; length <= file.size(); ++length) {
    auto image = PeImage::FromBytes(std::vector<uint8_t>(file.begin(), file.begin() + length));
    if (!image) continue;
    const auto english = image->Find(kPpd, kExtensions, 0x409);
    const auto japanese = image->Find(u"ppd", u"idr_ppdextensions", 0x411);
    const auto any = image->FindAnyLanguage(kPpd, kExtensions);
    EXPECT_EQ(Text(english), length >= englishEnd ? kEnglish : "<none>") << length;
    EXPECT_EQ(Text(japanese), length >= japaneseEnd ? kJapanese : "<none>") << length;
    if (any) {
      EXPECT_TRUE(Text(any) == kEnglish || Text(any) == kJapanese) << length;
    }
  }
  EXPECT_TRUE(PeImage::FromBytes(file));
}

void Put32(std::vector<uint8_t>& file, size_t offset, uint32_t value) {
  // The value is stored low byte first, which is the order PE fields use.
  for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Every aligned 32-bit field in turn is overwritten with values that point far outside the
// file, at the top of the directory tree, or nowhere; a found resource must lie in the file.
TEST(PeImage, DamagedFieldsNeverReadOutside) {
  const std::vector<uint8_t> file = Load(TWO_LANGUAGES_MODULE);
  ASSERT_FALSE(file.empty());
  // The offset advances by 2, so fields at every even offset are hit. Each of the six values is
  // written into a fresh copy of the file.
  for (size_t offset = 0; offset + 4 <= file.size(); offset += 2) {
    for (uint32_t value : {0xFFFFFFFFu, 0x7FFFFFF0u, 0x80000000u, 0x80000010u, 0x00001000u, 0u}) {
      std::vector<uint8_t> damaged = file;
      Put32(damaged, offset, value);
      auto image = PeImage::FromBytes(damaged);
      if (!image) continue;
      for (const auto& found :
           {image->Find(kPpd, kExtensions, 0x409), image->Find(kPpd, uint16_t{42}, 0x409),
            image->FindAnyLanguage(kPpd, kExtensions),
            image->FindAnyLanguage(uint16_t{10}, uint16_t{101})}) {
        if (found && !found->empty()) {
          // The volatile sum forces every byte of the span to be read, so an out-of-range span is
          // detected.
          volatile uint8_t sum = 0;
          for (uint8_t b : *found) sum = static_cast<uint8_t>(sum + b);  // ASan checks the span
        }
      }
    }
  }
}

// The file offset of the resource section, from its section header.
size_t ResourceSectionOffset(const std::vector<uint8_t>& file) {
  // In a PE section header the 8-byte name is followed by size and address fields, and
  // PointerToRawData sits 20 bytes after the start of the name.
  const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
  const auto it = std::search(file.begin(), file.end(), name, name + 8);
  EXPECT_NE(it, file.end());
  uint32_t raw;
  std::memcpy(&raw, &*(it + 20), 4);
  return raw;
}

TEST(PeImage, DirectoryLoopsEndTheWalk) {
  std::vector<uint8_t> file = Load(TWO_LANGUAGES_MODULE);
  ASSERT_FALSE(file.empty());
  // The root of the resource directory tree starts at the first byte of the resource section.
  const size_t root = ResourceSectionOffset(file);
  ASSERT_TRUE(PeImage::FromBytes(file)->Find(kPpd, kExtensions, 0x409));
  // Every entry of every directory points back at the root.
  for (size_t entry = root + 16; entry + 8 <= file.size() && entry < root + 0x200; entry += 8) {
    std::vector<uint8_t> looped = file;
    // A resource directory has a 16-byte header followed by 8-byte entries, and the second half of
    // each entry is its offset. 0x80000000 marks a subdirectory at offset 0, which is the root
    // itself. Each 8-byte slot within the first 0x200 bytes is rewritten in turn.
    Put32(looped, entry + 4, 0x80000000u);
    auto image = PeImage::FromBytes(looped);
    ASSERT_TRUE(image);
    // The results are ignored, because the calls only have to return.
    image->Find(kPpd, kExtensions, 0x409);
    image->FindAnyLanguage(kPpd, kExtensions);
    image->FindAnyLanguage(uint16_t{10}, uint16_t{101});
  }
  Put32(file, root + 16 + 4, 0x80000000u);  // the first type points at the root
  auto image = PeImage::FromBytes(file);
  ASSERT_TRUE(image);
  // With the first type leading back to the root, the walk stops and no resource is found.
  EXPECT_FALSE(image->FindAnyLanguage(kPpd, kExtensions));
}

}  // namespace
}  // namespace platform
