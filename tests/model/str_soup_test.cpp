/*
 * These tests cover the string soup as the settings model uses it. Intern returns the slot of an
 * equal text or appends a new one, while Add always appends. Find answers the newest slot holding
 * a text. Property ids resolve lazily to slots, and Clear and CopyFrom reset those resolutions.
 * Slots are numbered from 0 in the order texts arrive, and GetString answers null for any slot the
 * soup does not hold.
 */
#include "model/str_soup.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/model/test_support.h"

namespace {

using Soup = CStrSoupTmplt<LessSensitive>;

std::u16string Text(const CBaseSoup& soup, SoupSlotID slot) {
  const char16_t* text = soup.GetString(slot);
  return text ? std::u16string(text) : u"<none>";
}

// A null text gets the none slot from Intern, Find and Add alike, and none of them adds anything.
// Slot 1 is already past the single interned "a".
TEST(StrSoup, AbsentTextAndSlotsOutsideTheSoup) {
  Soup soup;
  EXPECT_EQ(soup.Intern(nullptr), SoupSlotID());
  EXPECT_EQ(soup.Find(nullptr), SoupSlotID());
  EXPECT_EQ(soup.Add(nullptr), SoupSlotID());
  soup.Intern(u"a");
  EXPECT_EQ(soup.GetString(SoupSlotID()), nullptr);
  EXPECT_EQ(soup.GetString(Slot(1)), nullptr);
  EXPECT_EQ(soup.Find(u"b"), SoupSlotID());
  EXPECT_EQ(soup.GetCount(), 1u);
}

// Intern compares exactly, so "Yes" and "YES" take slots 0 and 1. Repeating "Yes" or the empty
// text returns the slot it already has.
TEST(StrSoup, InternIsCaseSensitiveAndNumbersInOrder) {
  Soup soup;
  EXPECT_EQ(soup.Intern(u"Yes"), Slot(0));
  EXPECT_EQ(soup.Intern(u"YES"), Slot(1));
  EXPECT_EQ(soup.Intern(u"Yes"), Slot(0));
  EXPECT_EQ(soup.InternString(u"Ye"), Slot(2));  // a prefix is a string of its own
  EXPECT_EQ(soup.Intern(u""), Slot(3));
  EXPECT_EQ(soup.Intern(u""), Slot(3));
  EXPECT_EQ(soup.GetCount(), 4u);
  EXPECT_EQ(Text(soup, Slot(1)), u"YES");
}

// The NUL is placed at positions 0 through 12, so the kept text ranges from empty to the whole of
// "ABCDEFGHIJKL" and the "tail" after it is always dropped.
TEST(StrSoup, InternStringEndsTheTextAtItsFirstNul) {
  Soup soup;
  const std::u16string text = u"ABCDEFGHIJKL";
  // A NUL at every position, around the four-unit steps of the search.
  for (size_t nul = 0; nul <= text.size(); ++nul) {
    std::u16string withNul = text;
    withNul.insert(nul, 1, u'\0');
    withNul += u"tail";
    const SoupSlotID slot = soup.InternString(withNul);
    // Each truncated prefix has a different length, so every pass adds a new slot. Find with the
    // plain prefix must land on that same slot.
    EXPECT_EQ(Text(soup, slot), text.substr(0, nul)) << nul;
    EXPECT_EQ(soup.Find(text.substr(0, nul).c_str()), slot) << nul;
  }
}

// "dup" is at 0 and "other" at 1, so Add puts a second "dup" at 2. Find and Intern then both
// prefer slot 2. The two slots hold equal text in separate storage, so their pointers differ.
TEST(StrSoup, AddOfAPresentStringGivesANewSlotThatFindAnswers) {
  Soup soup;
  const SoupSlotID first = soup.Intern(u"dup");
  soup.Intern(u"other");
  const SoupSlotID second = soup.Add(u"dup");
  EXPECT_EQ(second, Slot(2));
  EXPECT_EQ(soup.Find(u"dup"), second);
  EXPECT_EQ(soup.Intern(u"dup"), second);
  EXPECT_EQ(Text(soup, first), Text(soup, second));
  EXPECT_NE(soup.GetString(first), soup.GetString(second));
}

// Ids 4999 and 5151 get no slot even when adding is allowed, and the count stays 0.
TEST(StrSoup, PropertySlots) {
  Soup soup;
  EXPECT_EQ(soup.GetPropertySlot(4999, true), SoupSlotID());
  EXPECT_EQ(soup.GetPropertySlot(5151, true), SoupSlotID());
  EXPECT_EQ(soup.GetCount(), 0u);

  EXPECT_EQ(soup.GetPropertySlot(ZQ_PROP_YES, true), Slot(0));
  EXPECT_EQ(Text(soup, Slot(0)), u"Yes");
  EXPECT_EQ(soup.GetPropertySlot(ZQ_PROP_LDAPYES, true), Slot(1));
  EXPECT_EQ(Text(soup, Slot(1)), u"YES");

  // Clear drops the texts and the resolved properties. Asking without adding then answers none,
  // and asking with adding refills slot 0.
  soup.Clear();
  EXPECT_EQ(soup.GetCount(), 0u);
  EXPECT_EQ(soup.GetPropertySlot(ZQ_PROP_YES, false), SoupSlotID());
  EXPECT_EQ(soup.GetPropertySlot(ZQ_PROP_YES, true), Slot(0));
  EXPECT_EQ(soup.GetCount(), 1u);
}

// Asking without adding answers none here even though "*LDAP_server" is interned, because the
// property has not been resolved yet. Resolving with adding reuses the existing slot instead of
// appending.
TEST(StrSoup, PropertySlotWithoutAddingAnswersOnlyResolvedProperties) {
  Soup soup;
  soup.Intern(u"x");
  const SoupSlotID server = soup.Intern(u"*LDAP_server");
  EXPECT_EQ(soup.GetPropertySlot(ZQ_PROP_LDAPSERVER, false), SoupSlotID());
  EXPECT_EQ(soup.GetPropertySlot(ZQ_PROP_LDAPSERVER, true), server);
  EXPECT_EQ(soup.GetPropertySlot(ZQ_PROP_LDAPSERVER, false), server);
  EXPECT_NE(soup.GetPropertySlot(ZQ_PROP_LDAP_SERVER, true), server);
  // Resolved once: a later duplicate does not move the property.
  soup.Add(u"*LDAP_server");
  EXPECT_EQ(soup.GetPropertySlot(ZQ_PROP_LDAPSERVER, true), server);
}

// FindProperty resolves the listed properties in order, adding texts as needed, and returns the
// index of the first whose slot equals the given one. Here 4999 resolves to nothing, ZQ_PROP_YES
// adds "Yes" at slot 1, and ZQ_PROP_LDAPYES meets "YES" at slot 0, giving 2 before ZQ_PROP_NONE is
// reached.
TEST(StrSoup, FindPropertyResolvesInOrderUpToTheMatch) {
  Soup soup;
  const int32_t properties[] = {4999, ZQ_PROP_YES, ZQ_PROP_LDAPYES, ZQ_PROP_NONE};
  const SoupSlotID upper = soup.Intern(u"YES");
  EXPECT_EQ(soup.FindProperty(properties, upper), 2);
  EXPECT_EQ(soup.GetCount(), 2u);  // "Yes" was added on the way; the last was not resolved
  EXPECT_EQ(soup.GetPropertySlot(ZQ_PROP_NONE, false), SoupSlotID());
  // With no match the whole list is resolved, which is why ZQ_PROP_NONE now has a slot.
  EXPECT_EQ(soup.FindProperty(properties, soup.Intern(u"other")), -1);
  EXPECT_FALSE(soup.GetPropertySlot(ZQ_PROP_NONE, false).IsNone());
  EXPECT_EQ(soup.FindProperty(properties, SoupSlotID()), -1);
}
// The source holds "a", "b", a second "a", and the text ZQ_PROP_NONE added, in slots 0 to 3.
// CopyFrom replaces the copy's content with these slots in the same order.
TEST(StrSoup, CopyFromKeepsTheNumberingOfDuplicates) {
  Soup source;
  source.Intern(u"a");
  source.Intern(u"b");
  source.Add(u"a");
  source.GetPropertySlot(ZQ_PROP_NONE, true);

  Soup copy;
  copy.Intern(u"old");
  copy.GetPropertySlot(ZQ_PROP_YES, true);
  copy.CopyFrom(&source);
  ASSERT_EQ(copy.GetCount(), 4u);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Text(copy, Slot(i)), Text(source, Slot(i)));
  EXPECT_EQ(copy.Find(u"a"), Slot(2));
  EXPECT_EQ(copy.Find(u"old"), SoupSlotID());
  // Property slots of the old content are forgotten.
  EXPECT_EQ(copy.GetPropertySlot(ZQ_PROP_YES, true), Slot(4));

  // Copying from null or from itself leaves the five slots alone.
  copy.CopyFrom(nullptr);
  copy.CopyFrom(&copy);
  EXPECT_EQ(copy.GetCount(), 5u);
}

}  // namespace
