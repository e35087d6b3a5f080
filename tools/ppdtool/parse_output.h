// What a parse and grouping produced, as readable text or as one JSON object.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

#include "ppd/ppd_settings.h"

namespace ppdtool {

nlohmann::json ParseResultToJson(const PPDParser::CPPDSettings& settings);
void PrintParseResult(const PPDParser::CPPDSettings& settings, std::ostream& out);

}  // namespace ppdtool
