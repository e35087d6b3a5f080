// Whether a feature's key carries a parameter flag (NoMin, NoSetupTxt, UTF8, Encrypt, ...),
// read from the key forest and string soup of a feature context.
#pragma once

#include <cstdint>

#include "model/soup_slot_id.h"

struct FeatureContext;

enum class FlagPlace {
  kOwnOnly,        // the key's own parameter string
  kPPXFlagsOrOwn,  // the key's entry under "*PPXFlags", else its own parameters
};

// `flagProperty` is the property identifier of the flag's name (e.g. ZQ_PROP_NOMIN). False
// without a context, soup or forest.
bool KeyHasFlag(FeatureContext* context, SoupSlotID key, int32_t flagProperty, FlagPlace place);
