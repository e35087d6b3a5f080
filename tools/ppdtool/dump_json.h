// A driver's loaded settings as one JSON object: the language values, the present
// sections, every record of the feature sections 0 to 6, and the constraint records of
// sections 11 and 12, with every text resolved through the soup. Texts are UTF-8; a slot
// that names no text is null.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

class CfgSettings;

namespace ppdtool {

nlohmann::json SettingsToJson(const CfgSettings& settings);

// The number of records in the feature sections 0 to 6.
size_t CountFeatureRecords(const CfgSettings& settings);
// The number of constrained (key, option) pairs in constraint section `section`; 0 when it
// is absent or damaged.
size_t CountConstraintPairs(const CfgSettings& settings, uint32_t section);

}  // namespace ppdtool
