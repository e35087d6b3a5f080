/*
 * Keeps a rows x columns grid whose cells hold slot + 1 in a private soup, and converts it to and
 * from binary, text pairs and feature code. SetFromText interns each value into soup_ and stores
 * the slot in its cell. GetBinary re-interns every text into the caller's soup, so the binary form
 * holds the caller's slots. SetBinary copies such a grid back and translates it into soup_.
 * translationPending_ carries that step between calls: a grid loaded while the soup is empty is
 * translated by a later SetBinary that brings a soup with strings.
 */
#include "features/mmedia_setting.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string_view>

#include "common/ascii_fold.h"
#include "common/little_endian.h"
#include "common/number_text.h"
#include "features/feature_code.h"
#include "features/feature_context.h"
#include "features/output_text.h"
#include "model/record_layout.h"

namespace {

constexpr std::u16string_view kRangeNum = u"RangeNum";
constexpr std::u16string_view kRangeProp = u"RangeProp";

// Upper bounds of one text entry beyond its text: name, digits and the two NULs.
constexpr uint64_t kRangeEntryExtra = 29;
constexpr uint64_t kPropertyEntryExtra = 33;

uint32_t ToSize(uint64_t size) {
  // A total at or above UINT32_MAX reports 0, the same as nothing, instead of wrapping; 2^32 gives
  // 0.
  return size < std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(size) : 0;
}

// ASCII digits are widened one unit each: 12 gives u"12".
std::u16string Decimal(uint32_t number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() &&
         PPDParser::CompareFoldingAtoZ(text.substr(0, prefix.size()), prefix) == 0;
}

// The number that starts `text`, when it is one of 0 to count - 1.
bool IndexBelow(std::u16string_view text, uint32_t count, uint32_t& index) {
  // Only the leading number is read, so "3_1" with count 4 gives index 3. Negative numbers and
  // numbers at or past count are refused.
  const std::optional<int64_t> number = ParseLeadingInteger(text);
  if (!number || *number < 0 || *number >= int64_t(count)) return false;
  index = static_cast<uint32_t>(*number);
  return true;
}

}  // namespace

// The cell count is formed in 64 bits, so 65535 x 65535 does not overflow. A zero count, a count
// over kMaxGridCells or a failed allocation leaves grid_ null and gridSize_ 0.
CKeyMMediaSetting::CKeyMMediaSetting(SoupSlotID keyId, uint32_t rows, uint32_t columns)
    : CKeyBaseSetting(keyId, SoupSlotID()), rows_(rows), columns_(columns) {
  const uint64_t cells = uint64_t(rows) * columns;
  if (cells == 0 || cells > kMaxGridCells) return;
  const uint64_t bytes = cells * sizeof(uint32_t);
  grid_.reset(new (std::nothrow) uint32_t[size_t(rows) * columns]);
  if (!grid_) return;
  gridSize_ = static_cast<uint32_t>(bytes);
  ClearGrid();
}

// soup_ is copied so the copy's cells name the same strings. A failed allocation leaves the copy
// without a grid, and Clone checks for that.
CKeyMMediaSetting::CKeyMMediaSetting(const CKeyMMediaSetting& other)
    : CKeyBaseSetting(other),
      rows_(other.rows_),
      columns_(other.columns_),
      translationPending_(other.translationPending_) {
  soup_.CopyFrom(&other.soup_);
  if (!other.grid_) return;
  grid_.reset(new (std::nothrow) uint32_t[size_t(rows_) * columns_]);
  if (!grid_) return;
  gridSize_ = other.gridSize_;
  std::copy_n(other.grid_.get(), size_t(rows_) * columns_, grid_.get());
}

CKeyMMediaSetting::~CKeyMMediaSetting() = default;

std::unique_ptr<CKeyMMediaSetting> CKeyMMediaSetting::Create(const uint8_t* record) {
  if (!IsRecordOf(record, kMixedMediaRecord, PPDParser::kMixedRecordSize)) return nullptr;
  const uint32_t rows = LoadLE16(record + PPDParser::kMixedFirstOffset);
  const uint32_t columns = LoadLE16(record + PPDParser::kMixedSecondOffset);
  auto setting = std::make_unique<CKeyMMediaSetting>(RecordKey(record), rows, columns);
  // Zero dimensions give a kept setting with no grid. A non-empty grid that was not made is
  // refused: 300 x 300 = 90000 cells exceeds kMaxGridCells and gives null.
  if (rows != 0 && columns != 0 && !setting->HasGrid()) return nullptr;
  return setting;
}

std::unique_ptr<CKeySetting> CKeyMMediaSetting::Clone() const {
  auto copy = std::unique_ptr<CKeyMMediaSetting>(new CKeyMMediaSetting(*this));
  // A source with a grid whose copy could not allocate one yields null instead of an empty clone.
  if (grid_ && !copy->grid_) return nullptr;
  return copy;
}

bool CKeyMMediaSetting::IsEqual(const CKeySetting* other) const {
  return dynamic_cast<const CKeyMMediaSetting*>(other) && CKeySetting::IsEqual(other);
}

bool CKeyMMediaSetting::operator==(const CKeyMMediaSetting* other) const { return IsEqual(other); }

bool CKeyMMediaSetting::operator!=(const CKeyMMediaSetting* other) const { return !IsEqual(other); }

void CKeyMMediaSetting::ClearGrid() {
  if (grid_) std::fill_n(grid_.get(), size_t(rows_) * columns_, 0u);
}

// Cells store slot + 1, so 0 means empty: a cell value of 5 reads slot 4 of soup_.
const char16_t* CKeyMMediaSetting::CellText(uint32_t row, uint32_t column) const {
  if (!grid_ || row >= rows_ || column >= columns_) return nullptr;
  const uint32_t cell = Cell(row, column);
  if (cell == 0) return nullptr;
  return soup_.GetString(SoupSlotID(static_cast<int32_t>(cell - 1)));
}

std::u16string CKeyMMediaSetting::CellName(uint32_t row, uint32_t column) const {
  // (2, 0) gives "RangeNum2"; (2, 3) gives "RangeProp2_2", because property indexes start at
  // column 1.
  if (column == 0) return std::u16string(kRangeNum) + Decimal(row);
  return std::u16string(kRangeProp) + Decimal(row) + u"_" + Decimal(column - 1);
}

uint32_t CKeyMMediaSetting::GetBinary(CBaseSoup* soup, uint8_t* buffer, uint32_t size) const {
  // Without a grid this returns 0, not a size.
  if (!grid_) return 0;
  const bool write = buffer && size >= gridSize_;
  for (uint32_t row = 0; row < rows_; ++row) {
    for (uint32_t column = 0; column < columns_; ++column) {
      uint32_t cell = 0;
      const char16_t* text = soup ? CellText(row, column) : nullptr;
      if (text) {
        const SoupSlotID slot = soup->Intern(text);
        cell = slot.IsNone() ? 0 : static_cast<uint32_t>(slot.Index()) + 1;
      }
      // Cells are written row-major, 4 little-endian bytes each. With 3 columns, cell (1, 2) lands
      // at offset 4 * (1 * 3 + 2) = 20.
      if (write) StoreLE32(buffer + 4 * (size_t(row) * columns_ + column), cell);
    }
  }
  return gridSize_;
}

uint32_t CKeyMMediaSetting::SetBinary(CBaseSoup* soup, const uint8_t* buffer, uint32_t size) {
  // The raw cells are slots of the caller's soup, so they are only marked pending here.
  if (grid_ && buffer && size >= gridSize_) {
    for (size_t i = 0; i < size_t(rows_) * columns_; ++i) grid_[i] = LoadLE32(buffer + 4 * i);
    translationPending_ = true;
  }
  // Translation waits for a soup holding at least one string. A grid copied while the soup is
  // empty stays pending for a later call.
  if (soup && soup->GetCount() > 0 && translationPending_) {
    for (size_t i = 0; i < size_t(rows_) * columns_; ++i) {
      if (grid_[i] == 0) continue;
      // A slot the caller's soup does not hold would name an unrelated private string.
      const char16_t* text = soup->GetString(SoupSlotID(static_cast<int32_t>(grid_[i] - 1)));
      // A slot the caller's soup does not resolve clears the cell.
      const SoupSlotID slot = text ? soup_.Intern(text) : SoupSlotID();
      grid_[i] = slot.IsNone() ? 0 : static_cast<uint32_t>(slot.Index()) + 1;
    }
    translationPending_ = false;
  }
  return gridSize_;
}

// With a null buffer, every filled cell is counted by its bound. With a buffer, pairs are written
// in order until the first one that does not fit; that one and all later ones are only counted.
// The result is that total + 1 for the list's final NUL. Example: "5-10" in column 0 has a bound
// of 4 + 29 = 33 and needs 34 free units.
uint32_t CKeyMMediaSetting::GetText(CBaseSoup*, char16_t* buffer, uint32_t size) const {
  uint64_t total = 0;    // what the caller needs: exact entries written, bounds of the rest
  uint64_t written = 0;  // units written into the buffer
  bool counted = false;
  bool full = false;  // once an entry is left out, later ones are too: the list stays whole
  for (uint32_t row = 0; row < rows_; ++row) {
    for (uint32_t column = 0; column < columns_; ++column) {
      const char16_t* text = CellText(row, column);
      if (!text) continue;
      counted = true;
      const std::u16string_view value(text);
      const uint64_t bound = value.size() + (column == 0 ? kRangeEntryExtra : kPropertyEntryExtra);
      // The + 1 keeps room for the NUL that ends the list.
      if (!buffer || full || size - written < bound + 1) {
        full = buffer != nullptr;
        total += bound;
        continue;
      }
      const std::u16string name = u"*" + CellName(row, column);
      char16_t* at = buffer + written;
      at += name.copy(at, name.size());
      *at++ = 0;
      at += value.copy(at, value.size());
      *at++ = 0;
      written = at - buffer;
      // Written pairs count exactly: name, value and their two NULs.
      total += name.size() + value.size() + 2;
    }
  }
  // With no filled cell the result is 0 and the buffer is left untouched.
  if (!counted) return 0;
  if (buffer && written < size) buffer[written] = 0;
  return ToSize(total + 1);
}

int CKeyMMediaSetting::SetFromText(CBaseSoup*, KeyOptionForest*, const char16_t* keyword,
                                   const char16_t* value) {
  // The prefix is matched in any case. The value is interned before the index is checked, so a
  // keyword that is then refused can still add its string to soup_.
  if (!keyword || !value || !grid_) return 0;
  const std::u16string_view name(keyword);
  uint32_t row = 0;
  if (StartsWithNoCase(name, kRangeNum)) {
    const std::u16string_view rest = name.substr(kRangeNum.size());
    const SoupSlotID slot = soup_.Intern(value);
    if (!IndexBelow(rest, rows_, row) || slot.IsNone()) return 0;
    Cell(row, 0) = static_cast<uint32_t>(slot.Index()) + 1;
    return 1;
  }
  if (StartsWithNoCase(name, kRangeProp)) {
    const std::u16string_view rest = name.substr(kRangeProp.size());
    const SoupSlotID slot = soup_.Intern(value);
    const size_t underscore = rest.find(u'_');
    uint32_t property = 0;
    // "RangeProp2_1" leaves "2_1": row 2 comes from the leading number, property 1 from after the
    // underscore, and it is stored in column 2. Properties must be below columns_ - 1 because
    // column 0 holds the range, so a one-column grid takes none.
    if (underscore == std::u16string_view::npos || !IndexBelow(rest, rows_, row) ||
        !IndexBelow(rest.substr(underscore + 1), columns_ - 1, property) || slot.IsNone()) {
      return 0;
    }
    Cell(row, property + 1) = static_cast<uint32_t>(slot.Index()) + 1;
    return 1;
  }
  return 0;
}

// Each filled cell becomes one WrapFeatureCode block, with the cell name as keyword and its text
// as option. A cell whose texts do not convert or whose estimate is 0 is skipped. A size query
// sums the estimates. Writing packs the blocks, and any block that does not fit makes the whole
// result 0.
template <typename Char>
uint32_t CKeyMMediaSetting::FeatureCode(FeatureContext* context, Char* buffer,
                                        uint32_t size) const {
  if (!context || !context->soup || !grid_) return 0;
  uint64_t total = 0;
  bool produced = false;
  for (uint32_t row = 0; row < rows_; ++row) {
    for (uint32_t column = 0; column < columns_; ++column) {
      const char16_t* text = CellText(row, column);
      if (!text) continue;
      const auto name = OutputTextAs<Char>(CellName(row, column), context->codePage);
      const auto option = OutputTextAs<Char>(text, context->codePage);
      if (!name || !option) continue;
      const uint32_t estimate =
          WrapFeatureCode(name->c_str(), option->c_str(), nullptr, nullptr, 0);
      if (estimate == 0) continue;
      if (!buffer) {
        total += estimate;
        produced = true;
        continue;
      }
      if (size - total < estimate) return 0;
      const uint32_t length = WrapFeatureCode(name->c_str(), option->c_str(), nullptr,
                                              buffer + total, static_cast<uint32_t>(size - total));
      if (length == 0) return 0;
      // Example: blocks of 10 and 8 units, each counting its NUL, make total 9 and then 16, and 17
      // is returned.
      total += length - 1;  // the next block starts on this one's NUL
      produced = true;
    }
  }
  // Nothing produced gives 0; otherwise the result includes the final NUL.
  return produced ? ToSize(total + 1) : 0;
}

uint32_t CKeyMMediaSetting::GetFeatureCodeW(FeatureContext* context, char16_t* buffer,
                                            uint32_t size) const {
  return FeatureCode(context, buffer, size);
}

uint32_t CKeyMMediaSetting::GetFeatureCodeA(FeatureContext* context, char* buffer,
                                            uint32_t size) const {
  return FeatureCode(context, buffer, size);
}

// Any record counts as compiled, and no option is added.
int CKeyMMediaSetting::CompileOptions(const uint8_t* record, OptionList*) const {
  return record ? 1 : 0;
}
