#include "compiler/constraints_normalise.h"

#include <algorithm>

namespace PPDParser {

namespace {

using PairId = ConstraintContext::PairId;

// Places the links of `source`, each turned by `turn`, into `destination` ordered by their
// new node; links of one node keep their order in `source`. A counting sort: there are
// few pairs and many links.
template <typename Turn>
void SortByNode(const ConstraintContext& context, const ConstraintLinks& source, Turn turn,
                ConstraintLinks& destination) {
  std::vector<size_t> start(context.PairCount() + 1, 0);
  for (const ConstraintLink& link : source) ++start[turn(link).node + 1];
  for (size_t id = 1; id < start.size(); ++id) start[id] += start[id - 1];
  destination.resize(source.size());
  for (const ConstraintLink& link : source) {
    const ConstraintLink turned = turn(link);
    destination[start[turned.node]++] = turned;
  }
}

}  // namespace

ConstraintLinks::const_iterator NodeGroupEnd(ConstraintLinks::const_iterator first,
                                             ConstraintLinks::const_iterator last) {
  const PairId node = first->node;
  return std::find_if(first, last,
                      [node](const ConstraintLink& link) { return link.node != node; });
}

void GroupByNode(const ConstraintContext& context, ConstraintLinks& links) {
  ConstraintLinks grouped;
  SortByNode(
      context, links, [](const ConstraintLink& link) { return link; }, grouped);
  links.swap(grouped);
}

void Collapse(const ConstraintContext& context, const ConstraintLinks& source,
              ConstraintLinks& destination) {
  destination.clear();
  std::vector<PairId> named;
  for (auto group = source.begin(); group != source.end();) {
    const auto groupEnd = NodeGroupEnd(group, source.end());
    const PairId node = group->node;
    named.clear();
    for (auto link = group; link != groupEnd; ++link) named.push_back(link->child);
    // Children that came through a transpose are in order already.
    if (!std::is_sorted(named.begin(), named.end())) std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    // Ids order as their pairs, so the children of one key are a run.
    for (auto children = named.begin(); children != named.end();) {
      const PairId everyOption = context.EveryOption(*children);
      const auto end = std::find_if(children, named.end(), [&](PairId child) {
        return context.EveryOption(child) != everyOption;
      });
      if (static_cast<size_t>(end - children) < context.OptionCount(everyOption)) {
        for (auto child = children; child != end; ++child) destination.push_back({node, *child});
      } else {
        destination.push_back({node, everyOption});
      }
      children = end;
    }
    group = groupEnd;
  }
}

void Transpose(const ConstraintContext& context, const ConstraintLinks& source,
               ConstraintLinks& destination) {
  // The source comes in ascending node order, so the children of each new node come in
  // ascending order too, as adding them to a forest one link after the other would list
  // them.
  SortByNode(
      context, source,
      [](const ConstraintLink& link) {
        return ConstraintLink{link.child, link.node};
      },
      destination);
}

void Expand(const ConstraintContext& context, const ConstraintLinks& source,
            ConstraintLinks& destination) {
  destination.clear();
  for (auto group = source.begin(); group != source.end();) {
    const auto groupEnd = NodeGroupEnd(group, source.end());
    const PairId node = group->node;
    if (!context.IsEveryOption(node)) {
      for (auto link = group; link != groupEnd; ++link) {
        if (context.IsEveryOption(link->child)) {
          for (const PairId option : context.OptionsButNeutral(link->child)) {
            destination.push_back({node, option});
          }
        } else {
          destination.push_back(*link);
        }
      }
    }
    group = groupEnd;
  }
}

}  // namespace PPDParser
