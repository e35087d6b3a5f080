#include "ppd/constraints_normalise.h"

#include <algorithm>
#include <vector>

#include "ppd/constraints_context.h"
#include "settings/forests.h"

namespace PPDParser {

namespace {

// The option of a child that stands for every option of its key.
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
  std::vector<SoupSlotPair> named;
  for (const auto& [node, entry] : source) {
    if (!HasChildren(entry)) continue;
    named.assign(entry.children->begin(), entry.children->end());
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    for (auto group = named.begin(); group != named.end();) {
      const SoupSlotID key = group->first;
      const auto end = std::find_if(
          group, named.end(), [key](const SoupSlotPair& child) { return child.first != key; });
      if (context.HasOptionList(key)) {
        if (static_cast<size_t>(end - group) < context.OptionCount(key)) {
          for (auto child = group; child != end; ++child) Link(destination, node, *child);
        } else {
          Link(destination, node, {key, kEveryOption});
        }
      }
      group = end;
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
