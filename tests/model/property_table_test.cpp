/*
 * Tests the fixed property table. PropertyKeyword maps identifiers 5000 to 5150 to keyword strings
 * and returns null outside that range. PropertyRows holds one row per identifier in ascending
 * order, so a row's index is its identifier minus kFirstPropertyId. The named ZQ_PROP constants
 * index those rows.
 */
#include "model/property_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(PropertyTable, KeywordByIdentifier) {
  struct Case {
    int32_t id;
    // Keywords differing only in case, such as "Yes" and "YES", belong to separate identifiers.
    const char16_t* keyword;  // null: outside the table
  };
  const Case cases[] = {
      {5000, u"*ZQ_TRUE_TYPE_SETTING"},
      {5150, u"AESEncrypt"},
      {5058, u"No Units"},
      {5132, u"*num copies"},
      {5026, u"Yes"},
      {5098, u"YES"},
      {5028, u"LDAP_server"},
      {5081, u"*LDAP_server"},
      {5095, u"*PageSize"},
      {5129, u"*%CustomPageSize"},
      {5130, u"**CustomPageSize"},
      {5131, u"CustomPageSize"},
      {4999, nullptr},
      {5151, nullptr},
      {0, nullptr},
      {-1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const char16_t* keyword = PropertyKeyword(c.id);
    if (!c.keyword) {
      EXPECT_EQ(keyword, nullptr);
    } else {
      ASSERT_NE(keyword, nullptr);
      EXPECT_EQ(std::u16string(keyword), c.keyword);
    }
  }
}

TEST(PropertyTable, RowsAreInIdentifierOrderWithDistinctKeywords) {
  std::set<std::u16string> keywords;
  std::set<std::u16string> names;
  // Each row's identifier must equal the previous one plus one, starting at kFirstPropertyId.
  int32_t expected = kFirstPropertyId;
  for (const PropertyRow& row : PropertyRows()) {
    EXPECT_EQ(row.id, expected++);
    keywords.insert(row.keyword);
    names.insert(row.name);
  }
  // 151 rows span 5000 to 5150 inclusive. std::set compares case-sensitively, so equal counts show
  // that no keyword or name repeats exactly.
  EXPECT_EQ(keywords.size(), 151u);
  EXPECT_EQ(names.size(), 151u);
}

TEST(PropertyTable, NamedConstantsMatchTheirRows) {
  EXPECT_EQ(ZQ_PROP_PAGESIZE, 5095);
  // A constant indexes the rows once kFirstPropertyId is subtracted, and that row's name is the
  // constant's own name.
  EXPECT_EQ(std::u16string(PropertyRows()[ZQ_PROP_PAGESIZE - kFirstPropertyId].name),
            u"ZQ_PROP_PAGESIZE");
  EXPECT_EQ(std::u16string(PropertyRows()[ZQ_PROP_AESENCRYPTFLAG - kFirstPropertyId].name),
            u"ZQ_PROP_AESENCRYPTFLAG");
  EXPECT_EQ(std::u16string(PropertyKeyword(ZQ_PROP_BIDI_ZQSimulation)), u"*~ZQSimulation");
}

}  // namespace
