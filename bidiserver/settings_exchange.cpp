#include "bidiserver/settings_exchange.h"

#include "bidiserver/bidi_connection.h"
#include "features/key_setting.h"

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

int SettingsExchange::Convert(const ZQObList* /*list*/,
                              std::span<const int32_t> /*seedProperties*/) {
  // Until the driver's settings are wired in no keyword has a default setting to take an
  // item's value, so every item is dropped as one whose keyword the driver does not define.
  return 0;
}

void SettingsExchange::MergeInto(uint32_t bits) { connection_.Merge(pending_, bits); }

std::optional<std::u16string> WriteSettingsText(const KVCache& settings, CBaseSoup* soup) {
  if (soup == nullptr) return std::nullopt;
  size_t total = 0;
  for (const auto& [key, entry] : settings) {
    if (entry.setting) total += entry.setting->GetText(soup, nullptr, 0);
  }
  if (total == 0) return std::nullopt;
  std::u16string text(total + 1, u'\0');
  size_t position = 0;
  for (const auto& [key, entry] : settings) {
    if (!entry.setting) continue;
    const uint32_t remaining = static_cast<uint32_t>(total - position);
    position += entry.setting->GetText(soup, text.data() + position, remaining);
    if (position > total) return std::nullopt;  // a setting wrote more than it asked for
  }
  text.resize(position + 1);  // the final NUL
  return text;
}

std::optional<std::u16string> SettingsText(CBiDiConnection& connection, uint32_t mask) {
  KVCache selected;
  if (!connection.WaitForSettings(mask)) return std::nullopt;
  connection.Collect(mask, selected);
  // The driver's soup comes with the driver's settings, acquired by the connection's PPD
  // path once the manager is wired in; until then there is none.
  CBaseSoup* soup = nullptr;
  return WriteSettingsText(selected, soup);
}
