#include "ppd/constraints_normalise.h"

#include <algorithm>
#include <map>
#include <set>

#include "ppd/constraints_context.h"
#include "settings/forests.h"

namespace PPDParser {

namespace {

constexpr SoupSlotID kEveryOption;

bool HasChildren(const ConstraintForest::Node& node) {
  return node.children && !node.children->empty();
}

// Adds `child` under `node`, giving the node its key slot as record when it is new.
void Link(ConstraintForest& forest, const SoupSlotPair& node, const SoupSlotPair& child) {
  if (!forest.GetData(node)) forest.SetData(node, node.first);
  forest.AddChild(node, COptConstraints(child));
}

}  // namespace

void Collapse(const ConstraintContext& context, const ConstraintForest& source,
              ConstraintForest& destination) {
  destination.Clear();
  for (const auto& [node, entry] : source) {
    if (!HasChildren(entry)) continue;
    std::map<SoupSlotID, std::set<SoupSlotID>> named;
    for (const COptConstraints& child : *entry.children) named[child.first].insert(child.second);
    for (const auto& [key, options] : named) {
      if (!context.HasOptionList(key)) continue;
      if (options.size() < context.OptionCount(key)) {
        for (const SoupSlotID option : options) Link(destination, node, {key, option});
      } else {
        Link(destination, node, {key, kEveryOption});
      }
    }
  }
}

void Transpose(const ConstraintForest& source, ConstraintForest& destination) {
  destination.Clear();
  for (const auto& [node, entry] : source) {
    if (!entry.children) continue;
    for (const COptConstraints& child : *entry.children) Link(destination, child, node);
  }
}

void Expand(const ConstraintContext& context, const ConstraintForest& source,
            ConstraintForest& destination) {
  destination.Clear();
  for (const auto& [node, entry] : source) {
    if (!entry.children || node.second.IsNone() || !context.HasOption(node.first, node.second)) {
      continue;
    }
    destination.SetData(node, node.first);
    for (const COptConstraints& child : *entry.children) {
      if (child.second.IsNone()) {
        for (const SoupSlotID option : context.OptionsButNeutral(child.first)) {
          destination.AddChild(node, COptConstraints({child.first, option}));
        }
      } else if (context.HasOption(child.first, child.second)) {
        destination.AddChild(node, COptConstraints(child));
      }
    }
  }
}

}  // namespace PPDParser
