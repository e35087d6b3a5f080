/*
 * Tests LoadResourceData against a test module opened with platform::PeImage. A resource of the
 * given type and name is looked up first in the exact language, then in any language, with names
 * matched case-insensitively. A missing or empty resource, or a null module, gives null with the
 * size set to 0, and the size pointer may be null.
 */
#include "common/resource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::ResourceId;

const ResourceId kPpd = std::u16string(u"PPD");

std::string Bytes(const uint8_t* data, uint32_t size) {
  // Turns a null result into "<null>", so a missing resource can be compared as a string like any
  // other expectation.
  return data ? std::string(reinterpret_cast<const char*>(data), size) : "<null>";
}

class LoadResourceDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // COMMON_TEST_LANGUAGE_MODULE is a macro holding the module's path; the assertion prints it
    // when opening fails.
    module_ = platform::PeImage::Open(COMMON_TEST_LANGUAGE_MODULE);
    ASSERT_NE(module_, nullptr) << COMMON_TEST_LANGUAGE_MODULE;
  }
  std::unique_ptr<platform::PeImage> module_;
};

TEST_F(LoadResourceDataTest, ExactLanguageThenAnyLanguage) {
  struct Case {
    const char16_t* name;
    uint16_t language;
    const char* expected;
  };
  const Case cases[] = {
      {u"IDR_PPDEXTENSIONS", 0x409, "english"},
      {u"IDR_PPDEXTENSIONS", 0x411, "japanese"},
      {u"idr_ppdextensions", 0x411, "japanese"},  // names compare case-insensitively
      {u"GERMANONLY", 0x409, "german"},           // no such language: any language serves
      {u"MISSING", 0x409, "<null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The size starts at a nonzero value, so the test can tell that a failed lookup writes 0
    // rather than leaving the size untouched.
    uint32_t size = 12345;
    const uint8_t* data =
        LoadResourceData(module_.get(), kPpd, std::u16string(c.name), c.language, &size);
    EXPECT_EQ(Bytes(data, size), c.expected);
    if (!data) {
      EXPECT_EQ(size, 0u);
    }
  }
}

TEST_F(LoadResourceDataTest, EmptyResourceAndNullModuleGiveNull) {
  uint32_t size = 12345;
  EXPECT_EQ(LoadResourceData(module_.get(), kPpd, std::u16string(u"EMPTY"), 0x409, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(LoadResourceData(nullptr, kPpd, std::u16string(u"IDR_PPDEXTENSIONS"), 0x409, &size),
            nullptr);
  // The size is optional.
  EXPECT_NE(
      LoadResourceData(module_.get(), kPpd, std::u16string(u"IDR_PPDEXTENSIONS"), 0x409, nullptr),
      nullptr);
}

}  // namespace
