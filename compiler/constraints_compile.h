// Compiling the "*UIConstraints" and "*NonUIConstraints" statements of a parsed PPD into a
// constraint forest: node (key, option) with the (key, option) pairs it forbids as
// children, limited to the features and options the PPD defines.
#pragma once

#include "model/forests_fwd.h"

namespace PPDParser {

class CPPDSettings;
class ConstraintContext;

// Empties `forest` and fills it from the constraint entries of `parser` (grouped), then
// normalises it so that constraints hold in both directions and a constraint on every
// option of a key leaves out the key's neutral option. Statements naming unknown keys or
// options contribute nothing. 1 on success; 0, with `forest` empty, when memory runs out
// or the statements would enter more than 2^20 option pairs.
int CompileConstraints(const ConstraintContext& context, const CPPDSettings& parser,
                       ConstraintForest& forest);

}  // namespace PPDParser
