// The three operations that normalise constraints against the options the PPD really
// defines. They work on the constraints as a flat list of links rather than as a forest:
// a forest would look up the node of each link in its map, and the normalisation passes
// every link six times.
#pragma once

#include <compare>
#include <vector>

#include "settings/soup_slot_id.h"

namespace PPDParser {

class ConstraintContext;

// `node` forbids `child`; an option slot -1 stands for every option of the key.
struct ConstraintLink {
  SoupSlotPair node;
  SoupSlotPair child;

  friend auto operator<=>(const ConstraintLink&, const ConstraintLink&) = default;
  friend bool operator==(const ConstraintLink&, const ConstraintLink&) = default;
};

// The links of a constraint forest in the order it iterates them: grouped by node in
// ascending node order, a node's children in list order. A node without children has no
// link.
using ConstraintLinks = std::vector<ConstraintLink>;

// The end of the group of links that share the node of `first`.
ConstraintLinks::const_iterator NodeGroupEnd(ConstraintLinks::const_iterator first,
                                             ConstraintLinks::const_iterator last);

// Each function empties its destination first; source and destination are different lists.

// Per node, the children grouped by key in ascending key and option order without repeats:
// a key whose every option is named becomes the one child (key, -1), a key naming fewer
// keeps the named options, and a key without an option list is dropped.
void Collapse(const ConstraintContext& context, const ConstraintLinks& source,
              ConstraintLinks& destination);

// Every link turned round: (k1, o1) -> (k2, o2) becomes (k2, o2) -> (k1, o1).
void Transpose(const ConstraintLinks& source, ConstraintLinks& destination);

// Back to real options: nodes whose option the key does not have (option -1 included) are
// dropped; a child (key, -1) becomes every option of the key but its neutral one; a child
// naming an option the key does not have is dropped. A node left without children has no
// link, as it forbids nothing.
void Expand(const ConstraintContext& context, const ConstraintLinks& source,
            ConstraintLinks& destination);

}  // namespace PPDParser
