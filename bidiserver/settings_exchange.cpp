#include "bidiserver/settings_exchange.h"

#include "bidiserver/bidi_connection.h"

namespace {

template <size_t N>
std::u16string_view BoundedText(const char16_t (&field)[N]) {
  size_t length = 0;
  while (length < N && field[length] != 0) ++length;
  return std::u16string_view(field, length);
}

}  // namespace

std::u16string ItemKeyword(const ZQKeyVal& item) {
  std::u16string keyword = u"*";
  for (char16_t unit : BoundedText(item.key)) {
    if (unit != u' ') keyword += unit;
  }
  return keyword;
}

std::u16string ItemValue(const ZQKeyVal& item) { return std::u16string(BoundedText(item.value)); }

int SettingsExchange::Convert(const ZQObList* list, std::span<const int32_t> /*seedProperties*/) {
  if (list == nullptr) return 0;
  for (ZQObListNode* position = list->HeadPosition(); position != nullptr;) {
    const auto* item = static_cast<const ZQKeyVal*>(ZQObList::Next(position));
    if (item == nullptr) continue;
    // No driver settings to look the keyword up in yet: the item is dropped as one whose
    // keyword the driver does not define.
    (void)ItemKeyword(*item);
    (void)ItemValue(*item);
  }
  return 0;
}

void SettingsExchange::MergeInto(uint32_t bits) { connection_.Merge(bits); }

std::optional<std::u16string> SettingsText(CBiDiConnection& connection, uint32_t mask) {
  if (!connection.WaitForSettings(mask)) return std::nullopt;
  return std::nullopt;  // nothing was merged
}
