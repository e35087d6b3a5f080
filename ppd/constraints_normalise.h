// The three operations that normalise a constraint forest against the options the PPD
// really defines. Each empties its destination first; source and destination are
// different forests.
#pragma once

#include "settings/forests_fwd.h"

namespace PPDParser {

class ConstraintContext;

// Per node, the children grouped by key in ascending key and option order without repeats:
// a key whose every option is named becomes the one child (key, -1), a key naming fewer
// keeps the named options, and a key without an option list is dropped.
void Collapse(const ConstraintContext& context, const ConstraintForest& source,
              ConstraintForest& destination);

// Every node-to-child link turned round: (k1, o1) -> (k2, o2) becomes (k2, o2) -> (k1, o1).
void Transpose(const ConstraintForest& source, ConstraintForest& destination);

// Back to real options: nodes whose option the key does not have (option -1 included) are
// dropped; a child (key, -1) becomes every option of the key but its neutral one; a child
// naming an option the key does not have is dropped.
void Expand(const ConstraintContext& context, const ConstraintForest& source,
            ConstraintForest& destination);

}  // namespace PPDParser
