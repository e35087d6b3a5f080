#include "bidiserver/settings_exchange.h"

#include "bidiserver/bidi_connection.h"
#include "bidiserver/server_log.h"
#include "common/diagnostic.h"
#include "compiler/cfg_settings_manager.h"
#include "model/forests.h"
#include "model/key_setting.h"

namespace {

constexpr uint32_t kFeatureSections = 7;  // sections 0 to 6 hold the features

template <size_t N>
std::u16string_view BoundedText(const char16_t (&field)[N]) {
  size_t length = 0;
  while (length < N && field[length] != 0) ++length;
  return std::u16string_view(field, length);
}

// The settings of a connection's PPD, held for one scope.
class AcquiredSettings {
 public:
  explicit AcquiredSettings(const std::u16string& ppdPath)
      : path_(ppdPath), settings_(AcquireSettings(path_.c_str())) {}
  ~AcquiredSettings() {
    if (settings_ != nullptr) ReleaseSettings(path_.c_str(), settings_);
  }
  AcquiredSettings(const AcquiredSettings&) = delete;
  AcquiredSettings& operator=(const AcquiredSettings&) = delete;

  CfgSettings* get() const { return settings_; }

 private:
  const std::u16string path_;
  CfgSettings* const settings_;
};

// Says why a driver's settings could not be had, or not kept in their cache file: once per
// reason, since every later request for that printer meets it again. What the PPD's author
// could tidy without harm (warnings) is for `ppdtool check`, not the server's log.
void LogSettingsErrors(const Diagnostics& found) {
  for (const Diagnostic& diagnostic : found.all()) {
    if (diagnostic.severity == Diagnostic::Severity::kError) {
      LogOnce(LogPriority::kError, diagnostic.Format());
    }
  }
}

}  // namespace

std::u16string ItemKeyword(const ZQKeyVal& item) {
  std::u16string keyword = u"*";
  for (char16_t unit : BoundedText(item.key)) {
    if (unit != u' ') keyword += unit;
  }
  return keyword;
}

std::u16string ItemKey(const ZQKeyVal& item) { return std::u16string(BoundedText(item.key)); }

std::u16string ItemValue(const ZQKeyVal& item) { return std::u16string(BoundedText(item.value)); }

int SettingsExchange::Convert(const ZQObList* list, std::span<const int32_t> seedProperties) {
  AcquiredSettings settings(connection_.settingsPath());
  Diagnostics found;
  CBaseSoup* soup = settings.get() ? settings.get()->GetSoup(&found) : nullptr;
  KVCache* defaults = settings.get() ? settings.get()->GetCache(&found) : nullptr;
  LogSettingsErrors(found);
  // The options the driver knows, for checking the values the controller reports.
  KeyOptionForest keys;
  for (uint32_t section = 0; settings.get() && section < kFeatureSections; ++section) {
    settings.get()->LoadSection(section, nullptr, &keys);
  }
  if (soup == nullptr || defaults == nullptr || list == nullptr) return 0;

  {
    AutoLock hold(connection_.lock());
    for (int32_t property : seedProperties) {
      const SoupSlotID slot = soup->GetPropertySlot(property, true);
      if (slot.IsNone()) continue;
      if (const CKeySetting* seed = defaults->Get(slot)) pending_.Put(seed, false);
    }
  }
  AutoLock hold(connection_.lock());
  pending_.Update(soup);
  for (ZQObListNode* position = list->HeadPosition(); position != nullptr;) {
    const auto* item = static_cast<const ZQKeyVal*>(ZQObList::Next(position));
    if (item == nullptr) continue;
    const SoupSlotID slot = soup->InternString(ItemKeyword(*item));
    const CKeySetting* fallback = slot.IsNone() ? nullptr : defaults->Get(slot);
    if (fallback != nullptr) {
      std::unique_ptr<CKeySetting> setting = fallback->Clone();
      const std::u16string key = ItemKey(*item);
      const std::u16string value = ItemValue(*item);
      if (setting && setting->SetFromText(soup, &keys, key.c_str(), value.c_str()) != 0) {
        pending_.Put(setting.get(), false);
      }
    }
    pending_.Update(soup);
  }
  return 1;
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
  if (selected.IsEmpty()) return std::nullopt;
  // The settings' soup names every key and value.
  AcquiredSettings settings(connection.settingsPath());
  CBaseSoup* soup = settings.get() ? settings.get()->GetSoup() : nullptr;
  return WriteSettingsText(selected, soup);
}
