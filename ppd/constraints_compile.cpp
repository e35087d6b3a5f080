#include "ppd/constraints_compile.h"

#include <algorithm>
#include <array>
#include <new>
#include <string_view>
#include <vector>

#include "ppd/constraints_context.h"
#include "ppd/constraints_normalise.h"
#include "ppd/ppd_settings.h"
#include "ppd/record_numbers.h"
#include "settings/forests.h"

namespace PPDParser {

namespace {

// A statement names at most two (key, option) pairs.
constexpr size_t kMaxTokens = 4;
// Longer tokens are cut to this many characters before interning.
constexpr size_t kMaxTokenLength = 254;
// Constraints entered from the statements, every option pair counted. Real PPDs stay in
// the thousands; a statement between two keys of a few thousand options each would
// otherwise take the memory of the process, so more fails the compile as running out
// of memory does.
constexpr size_t kMaxConstraintPairs = size_t{1} << 20;

// The interned tokens of one statement, -1 where it had none.
using ConstraintItem = std::array<SoupSlotID, kMaxTokens>;

// The item of a statement's value: false when it has fewer than two tokens or a token
// cannot be interned for a section.
bool MakeItem(const ConstraintContext& context, std::u16string_view value, ConstraintItem& item) {
  item.fill(SoupSlotID());
  size_t count = 0;
  size_t at = 0;
  while (count < kMaxTokens) {
    while (at < value.size() && IsBlank(value[at])) ++at;
    if (at == value.size()) break;
    const size_t start = at;
    while (at < value.size() && !IsBlank(value[at])) ++at;
    const std::u16string_view token = value.substr(start, std::min(at - start, kMaxTokenLength));
    const SoupSlotID slot = context.InternToken(token);
    if (slot.IsNone()) return false;
    item[count++] = slot;
  }
  return count >= 2;
}

void CollectItems(const ConstraintContext& context, const CPPDEntry* entry,
                  std::vector<ConstraintItem>& items) {
  if (!entry) return;
  for (const CPPDStmt* statement : entry->valued) {
    ConstraintItem item;
    if (MakeItem(context, statement->value, item)) items.push_back(item);
  }
}

// The options a side of a constraint stands for: just `option` when the key has it,
// otherwise every option of the key.
std::vector<SoupSlotID> SideOptions(const ConstraintContext& context, const SoupSlotPair& side) {
  if (!side.second.IsNone() && context.HasOption(side.first, side.second)) return {side.second};
  return context.Options(side.first);
}

// Adds the constraints of one item; false when they would pass `pairs` over the limit.
bool EnterItem(const ConstraintContext& context, const ConstraintItem& item,
               ConstraintForest& forest, size_t& pairs) {
  const SoupSlotID first = item[0];
  const SoupSlotID second = item[1];
  if (first.IsNone() || second.IsNone() || !context.IsFeature(first)) return true;
  // A second token that is itself a feature means the first key was written without option.
  const bool withoutFirstOption = context.IsFeature(second);
  const SoupSlotPair left =
      withoutFirstOption ? SoupSlotPair{first, SoupSlotID()} : SoupSlotPair{first, second};
  const SoupSlotPair right =
      withoutFirstOption ? SoupSlotPair{second, item[2]} : SoupSlotPair{item[2], item[3]};
  if (right.first.IsNone() || !context.IsFeature(right.first)) return true;

  const std::vector<SoupSlotID> leftOptions = SideOptions(context, left);
  const std::vector<SoupSlotID> rightOptions = SideOptions(context, right);
  if (leftOptions.empty() || rightOptions.empty()) return true;
  const size_t room = kMaxConstraintPairs - pairs;
  if (leftOptions.size() > room / rightOptions.size()) return false;
  pairs += leftOptions.size() * rightOptions.size();
  for (const SoupSlotID x : leftOptions) {
    const SoupSlotPair node{left.first, x};
    forest.SetData(node, left.first);
    for (const SoupSlotID y : rightOptions) {
      forest.AddChild(node, COptConstraints({right.first, y}));
    }
  }
  return true;
}

// Collapsing makes every-option constraints explicit and transposing makes each constraint
// hold from both sides; expanding returns to real options.
void Normalise(const ConstraintContext& context, ConstraintForest& forest) {
  ConstraintForest scratch;
  Collapse(context, forest, scratch);
  Transpose(scratch, forest);
  Collapse(context, forest, scratch);
  Expand(context, scratch, forest);
  Transpose(forest, scratch);
  Expand(context, scratch, forest);
}

}  // namespace

int CompileConstraints(const ConstraintContext& context, const CPPDSettings& parser,
                       ConstraintForest& forest) {
  forest.Clear();
  try {
    std::vector<ConstraintItem> items;
    CollectItems(context, parser.uiConstraints, items);
    CollectItems(context, parser.nonUIConstraints, items);
    size_t pairs = 0;
    for (const ConstraintItem& item : items) {
      if (!EnterItem(context, item, forest, pairs)) {
        forest.Clear();
        return 0;
      }
    }
    Normalise(context, forest);
    return 1;
  } catch (const std::bad_alloc&) {
    forest.Clear();
    return 0;
  }
}

}  // namespace PPDParser
