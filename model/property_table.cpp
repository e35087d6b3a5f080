/*
 * Builds the row table from BIDI_PROPERTY_ROWS at compile time and finds a keyword by indexing
 * that table with the identifier.
 */
#include "model/property_table.h"

#include <array>

namespace {

#define BIDI_WIDE_LITERAL(text) u##text
// X(id, name, keyword) is reordered into PropertyRow's field order; #name turns the identifier
// into a wide literal, e.g. u"ZQ_PROP_YES".
#define BIDI_PROPERTY_ROW(id, name, keyword) PropertyRow{id, keyword, BIDI_WIDE_LITERAL(#name)},
constexpr std::array<PropertyRow, kPropertyCount> kRows = {BIDI_PROPERTY_ROWS(BIDI_PROPERTY_ROW)};
#undef BIDI_PROPERTY_ROW
#undef BIDI_WIDE_LITERAL

constexpr bool RowsAreInIdentifierOrder() {
  for (size_t i = 0; i < kRows.size(); ++i) {
    if (kRows[i].id != kFirstPropertyId + static_cast<int32_t>(i)) return false;
  }
  return true;
}
static_assert(RowsAreInIdentifierOrder());

}  // namespace

std::span<const PropertyRow, kPropertyCount> PropertyRows() { return kRows; }

const char16_t* PropertyKeyword(int32_t propertyId) {
  if (propertyId < kFirstPropertyId || propertyId > kLastPropertyId) return nullptr;
  // For example, 5026 reads row 26.
  return kRows[static_cast<size_t>(propertyId - kFirstPropertyId)].keyword;
}
