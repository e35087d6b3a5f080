// Checks shared by the feature-setting fuzz targets: every output of a setting, with exactly
// sized buffers so that the sanitizers see any write or read past them.
#pragma once

#include "features/feature_context.h"
#include "model/key_setting.h"

// Text, feature code (narrow and wide), job comment and page code of `setting`.
void ExerciseOutputs(const CKeySetting& setting, FeatureContext& context);

// Clone and equality, the binary round trip, SetFromText with `keyword` and `value`, and
// the outputs of the setting and its clone.
void ExerciseSetting(const CKeySetting& setting, FeatureContext& context, const char16_t* keyword,
                     const char16_t* value);
