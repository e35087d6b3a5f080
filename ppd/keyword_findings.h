// What the keyword table says of the statements of a load: a once-only keyword given
// again, a missing option keyword, a value written in another form than the keyword's.
// The parser only marks such statements (and the driver files them all the same); a lint
// reports them.
#pragma once

#include "common/diagnostic.h"
#include "ppd/ppd_settings.h"

namespace PPDParser {

// Adds a warning (kind kKeyword) to `diagnostics` for every statement of `settings` that
// validation marked, with its source, line and raw keyword, in statement order.
void ReportKeywordFindings(const CPPDSettings& settings, Diagnostics& diagnostics);

}  // namespace PPDParser
