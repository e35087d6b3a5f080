// What the PostScript operations of a feature setting are given by the print path that asks
// for feature code: the job's settings, the PPD's key forest and string soup, and the code
// page into which wide texts are converted for the narrow operations. Nothing is owned.
#pragma once

#include <cstdint>

#include "model/forests_fwd.h"
#include "platform/codepage.h"

class CBaseSoup;
class KVCache;

struct FeatureContext {
  KVCache* cache = nullptr;                           // the job's current settings, by key id
  KeyOptionForest* forest = nullptr;                  // options and parameters of the PPD's keys
  CBaseSoup* soup = nullptr;                          // the PPD's string soup
  uint32_t codePage = platform::kCodePageThreadAnsi;  // Windows code page; 65001 = UTF-8
};
