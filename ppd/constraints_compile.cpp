#include "ppd/constraints_compile.h"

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

void EnterItem(const ConstraintContext& context, const ConstraintItem& item,
               ConstraintForest& forest) {
  const SoupSlotID first = item[0];
  const SoupSlotID second = item[1];
  if (first.IsNone() || second.IsNone() || !context.IsFeature(first)) return;
  // A second token that is itself a feature means the first key was written without option.
  const bool withoutFirstOption = context.IsFeature(second);
  const SoupSlotPair left =
      withoutFirstOption ? SoupSlotPair{first, SoupSlotID()} : SoupSlotPair{first, second};
  const SoupSlotPair right =
      withoutFirstOption ? SoupSlotPair{second, item[2]} : SoupSlotPair{item[2], item[3]};
  if (right.first.IsNone() || !context.IsFeature(right.first)) return;

  const std::vector<SoupSlotID> leftOptions = SideOptions(context, left);
  const std::vector<SoupSlotID> rightOptions = SideOptions(context, right);
  if (leftOptions.empty() || rightOptions.empty()) return;
  for (const SoupSlotID x : leftOptions) {
    const SoupSlotPair node{left.first, x};
    forest.SetData(node, left.first);
    for (const SoupSlotID y : rightOptions)
      forest.AddChild(node, COptConstraints({right.first, y}));
  }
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
    for (const ConstraintItem& item : items) EnterItem(context, item, forest);
    Normalise(context, forest);
    return 1;
  } catch (const std::bad_alloc&) {
    forest.Clear();
    return 0;
  }
}

}  // namespace PPDParser
