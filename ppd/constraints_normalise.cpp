/*
 * Rewrites a node-grouped list of constraint links against the options the context knows. Collapse
 * merges a node's children per key and folds a fully named key into one every-option child.
 * Transpose reverses each link and re-sorts. Expand turns every-option children back into real
 * options and drops whatever the PPD lacks. Each step reads one list and rebuilds another.
 */
#include "ppd/constraints_normalise.h"

#include <algorithm>

#include "ppd/constraints_context.h"

namespace PPDParser {

namespace {

// The option of a child that stands for every option of its key.
constexpr SoupSlotID kEveryOption;

}  // namespace

// This is a linear scan that relies on the links of one node being adjacent; first must not equal
// last, because its node is read.
ConstraintLinks::const_iterator NodeGroupEnd(ConstraintLinks::const_iterator first,
                                             ConstraintLinks::const_iterator last) {
  const SoupSlotPair node = first->node;
  return std::find_if(first, last, [&](const ConstraintLink& link) { return link.node != node; });
}

void Collapse(const ConstraintContext& context, const ConstraintLinks& source,
              ConstraintLinks& destination) {
  destination.clear();
  std::vector<SoupSlotPair> named;
  for (auto group = source.begin(); group != source.end();) {
    const auto groupEnd = NodeGroupEnd(group, source.end());
    const SoupSlotPair node = group->node;
    named.clear();
    for (auto link = group; link != groupEnd; ++link) named.push_back(link->child);
    std::sort(named.begin(), named.end());
    // Removing repeats lets the count below compare distinct named options with the key's option
    // count.
    named.erase(std::unique(named.begin(), named.end()), named.end());
    for (auto children = named.begin(); children != named.end();) {
      const SoupSlotID key = children->first;
      const auto end = std::find_if(
          children, named.end(), [key](const SoupSlotPair& child) { return child.first != key; });
      if (context.HasOptionList(key)) {
        // Example: for a key with options A, B, C, naming A and C keeps both links, while naming
        // A, B and C becomes the one child (key, -1).
        if (static_cast<size_t>(end - children) < context.OptionCount(key)) {
          for (auto child = children; child != end; ++child) destination.push_back({node, *child});
        } else {
          destination.push_back({node, {key, kEveryOption}});
        }
      }
      children = end;
    }
    group = groupEnd;
  }
}

void Transpose(const ConstraintLinks& source, ConstraintLinks& destination) {
  destination.clear();
  destination.reserve(source.size());
  for (const ConstraintLink& link : source) destination.push_back({link.child, link.node});
  // The source comes in ascending node order, so each new node's children already come in
  // ascending order: a plain sort keeps them as the forest would list them (links that
  // compare equal are the same link).
  std::sort(destination.begin(), destination.end());
}

void Expand(const ConstraintContext& context, const ConstraintLinks& source,
            ConstraintLinks& destination) {
  destination.clear();
  for (auto group = source.begin(); group != source.end();) {
    const auto groupEnd = NodeGroupEnd(group, source.end());
    const SoupSlotPair node = group->node;
    // A node whose option is -1 or one the key lacks is dropped together with all its children.
    if (!node.second.IsNone() && context.HasOption(node.first, node.second)) {
      for (auto link = group; link != groupEnd; ++link) {
        const SoupSlotPair& child = link->child;
        if (child.second.IsNone()) {
          // The neutral option is left out, so (key, -1) over options A, Off, B yields the
          // children A and B.
          for (const SoupSlotID option : context.OptionsButNeutral(child.first)) {
            destination.push_back({node, {child.first, option}});
          }
        } else if (context.HasOption(child.first, child.second)) {
          destination.push_back(*link);
        }
      }
    }
    group = groupEnd;
  }
}

}  // namespace PPDParser
