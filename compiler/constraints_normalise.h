// The three operations that normalise constraints against the options the PPD really
// defines. They work on the constraints as a flat list of links between numbered pairs
// (ConstraintContext::Pair) rather than as a forest: the normalisation passes every link
// six times, and a forest would look up the node of each link in its map.
#pragma once

#include <vector>

#include "compiler/constraints_context.h"

namespace PPDParser {

// The numbered pair `node` forbids the numbered pair `child`.
struct ConstraintLink {
  ConstraintContext::PairId node;
  ConstraintContext::PairId child;

  friend bool operator==(const ConstraintLink&, const ConstraintLink&) = default;
};

// The links of a constraint forest in the order it iterates them: grouped by node in
// ascending node order, a node's children in list order. A node without children has no
// link.
using ConstraintLinks = std::vector<ConstraintLink>;

// The end of the group of links that share the node of `first`.
ConstraintLinks::const_iterator NodeGroupEnd(ConstraintLinks::const_iterator first,
                                             ConstraintLinks::const_iterator last);

// Links in any order grouped by node as ConstraintLinks are, keeping the order of each
// node's links.
void GroupByNode(const ConstraintContext& context, ConstraintLinks& links);

// Each operation empties its destination first; source and destination are different
// lists.

// Per node, the children grouped by key in ascending key and option order without repeats:
// a key whose every option is named becomes the one child (key, -1), a key naming fewer
// keeps the named options.
void Collapse(const ConstraintContext& context, const ConstraintLinks& source,
              ConstraintLinks& destination);

// Every link turned round: (k1, o1) -> (k2, o2) becomes (k2, o2) -> (k1, o1).
void Transpose(const ConstraintContext& context, const ConstraintLinks& source,
               ConstraintLinks& destination);

// Back to single options: nodes (key, -1) are dropped, and a child (key, -1) becomes every
// option of the key but its neutral one. A node left without children has no link, as it
// forbids nothing.
void Expand(const ConstraintContext& context, const ConstraintLinks& source,
            ConstraintLinks& destination);

}  // namespace PPDParser
