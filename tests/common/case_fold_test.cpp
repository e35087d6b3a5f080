// Simple case folding: locale-independent, beyond ASCII, over UTF-16 code points.
#include "common/case_fold.h"

#include <gtest/gtest.h>

#include <string>

TEST(CaseFold, FoldsSingleCodePoints) {
  struct Case {
    char32_t from;
    char32_t to;
  } cases[] = {
      {U'A', U'a'},
      {U'z', U'z'},
      {U'@', U'@'},
      {U'[', U'['},
      {U'\u00DC', U'\u00FC'},
      {U'\u00D7', U'\u00D7'},  // × sits among the capitals, unfolded
      {U'\u00B5', U'\u03BC'},  // micro sign to Greek mu
      {U'\u0130', U'\u0130'},  // dotted I: Turkic and full only
      {U'\u0100', U'\u0101'},
      {U'\u0101', U'\u0101'},  // every-other-one run and its gap
      {U'\u03A3', U'\u03C3'},
      {U'\u03C2', U'\u03C3'},  // sigma and final sigma
      {U'\u212A', U'k'},
      {U'\u212B', U'\u00E5'},  // Kelvin and Angstrom signs
      {U'\u0416', U'\u0436'},
      {U'\u0401', U'\u0451'},          // Cyrillic
      {U'\u1E9E', U'\u00DF'},          // capital sharp s, simple mapping
      {U'\U00010400', U'\U00010428'},  // Deseret
      {U'\U0001E900', U'\U0001E922'},  // Adlam, the table's last run
      {U'\U0010FFFF', U'\U0010FFFF'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FoldCase(c.from), c.to) << std::hex << static_cast<uint32_t>(c.from);
  }
}

TEST(CaseFold, ComparesTextsByCodePoint) {
  struct Case {
    std::u16string a;
    std::u16string b;
    bool equal;
  } cases[] = {
      {u"", u"", true},
      {u"Printer-1", u"PRINTER-1", true},
      {u"Printer-1", u"PRINTER-2", false},
      {u"ctl", u"ctl ", false},
      {u"Drucker-B\u00FCro", u"DRUCKER-B\u00DCRO", true},
      {u"\u039F\u0394\u039F\u03A3", u"\u03BF\u03B4\u03BF\u03C2", true},  // ΟΔΟΣ, final ς
      {u"\u212A", u"K", true},
      {u"\u041C\u043E\u0441\u043A\u0432\u0430", u"\u043C\u043E\u0441\u043A\u0432\u0430", true},
      {u"\U00010400x", u"\U00010428X", true},  // Deseret through surrogate pairs
      {u"\U00010400", u"\U00010401", false},
      {u"\xD801", u"\xD801", true},       // an unpaired surrogate stays itself
      {u"\xD801", u"\U00010428", false},  // and is no half of a pair
      {u"a\xDC00", u"A\xDC00", true},
      {u"stra\u00DFe", u"STRASSE", false},  // full folding is not simple folding
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal) << c.a.size() << " vs " << c.b.size();
    EXPECT_EQ(EqualIgnoringCase(c.b, c.a), c.equal);
  }
}
