// The dump of a driver's settings (see dump_json.h) as text for a person to read.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

namespace ppdtool {

void PrintSettingsDump(const nlohmann::json& dump, std::ostream& out);

}  // namespace ppdtool
