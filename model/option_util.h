// Queries that feature settings make of a key forest: flags in parameter strings and the
// value text of an option. Neither the soup nor the forest is owned.
#pragma once

#include "model/forests_fwd.h"
#include "model/soup_slot_id.h"

class CBaseSoup;

class COptionUtil {
 public:
  // Without a soup or without a forest the object answers false and null to everything.
  COptionUtil(CBaseSoup* soup, KeyOptionForest* forest);
  virtual ~COptionUtil();

  // Whether `flag` is among the parameters of option `key` of the key `listKey` (skipped when
  // listKey is -1), or else among the parameters of the key `key` itself.
  bool HasFlag(SoupSlotID listKey, SoupSlotID key, SoupSlotID flag);
  // The value text (for a PPD option its invocation code) of option `option` of `key`, or
  // null when there is no such option or it has no value text.
  const char16_t* GetOptionValue(SoupSlotID key, SoupSlotID option);

 private:
  bool valid_;
  KeyOptionForest* forest_;
  CBaseSoup* soup_;
};
