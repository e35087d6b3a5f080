// The exchange between controller items and driver settings: the one place where the items
// of a controller list become settings of the connection's driver (the settings of the
// connection's PPD), and where a connection's settings become the text a client receives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "bidiserver/zqapi.h"
#include "model/kv_cache.h"

class CBaseSoup;
class CBiDiConnection;

// The keyword an item names: "*" followed by its key without spaces, read within the key's
// 128 units whether or not the library terminated it.
std::u16string ItemKeyword(const ZQKeyVal& item);
// The item's key and value, each read within its field.
std::u16string ItemKey(const ZQKeyVal& item);
std::u16string ItemValue(const ZQKeyVal& item);

// Settings converted from controller lists for one connection, waiting to be merged.
class SettingsExchange {
 public:
  explicit SettingsExchange(CBiDiConnection& connection) : connection_(connection) {}
  SettingsExchange(const SettingsExchange&) = delete;
  SettingsExchange& operator=(const SettingsExchange&) = delete;

  // Puts the driver defaults of `seedProperties`, then every item of `list` that the
  // driver's default setting for its keyword accepts, into the pending settings; later
  // ones replace earlier ones of the same keyword, and items for keywords the driver does
  // not define are dropped. 1 when the driver's settings were available, else 0.
  int Convert(const ZQObList* list, std::span<const int32_t> seedProperties = {});
  // Merges the pending settings into the connection under `bits`, which become done.
  void MergeInto(uint32_t bits);

 private:
  CBiDiConnection& connection_;
  KVCache pending_;
};

// The settings text of `settings`: every setting's text pairs in key order, then one NUL.
// Nothing when no setting has text (or there is no soup).
std::optional<std::u16string> WriteSettingsText(const KVCache& settings, CBaseSoup* soup);

// Waits for the operations of `mask` (queueing them when needed) and returns the text of
// the settings they supplied, or nothing when they supplied none.
std::optional<std::u16string> SettingsText(CBiDiConnection& connection, uint32_t mask);
