#include "ppd/constraints_compile.h"

#include <algorithm>
#include <array>
#include <new>
#include <span>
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

// Interns the tokens of the statements. Consecutive statements mostly repeat the tokens of
// the one before in the same places (one option constrained against a run of others), so
// the slot of the token last seen in each place is reused rather than interned again.
class TokenInterner {
 public:
  explicit TokenInterner(const ConstraintContext& context) : context_(context) {}

  SoupSlotID Intern(size_t place, std::u16string_view token) {
    Token& last = last_[place];
    if (last.slot.IsNone() || token != last.text) last = {token, context_.InternToken(token)};
    return last.slot;
  }

 private:
  struct Token {
    std::u16string_view text;  // a view into a statement of the parser
    SoupSlotID slot;
  };

  const ConstraintContext& context_;
  std::array<Token, kMaxTokens> last_;
};

// The item of a statement's value: false when it has fewer than two tokens or a token
// cannot be interned for a section.
bool MakeItem(TokenInterner& interner, std::u16string_view value, ConstraintItem& item) {
  item.fill(SoupSlotID());
  size_t count = 0;
  size_t at = 0;
  while (count < kMaxTokens) {
    while (at < value.size() && IsBlank(value[at])) ++at;
    if (at == value.size()) break;
    const size_t start = at;
    while (at < value.size() && !IsBlank(value[at])) ++at;
    const std::u16string_view token = value.substr(start, std::min(at - start, kMaxTokenLength));
    const SoupSlotID slot = interner.Intern(count, token);
    if (slot.IsNone()) return false;
    item[count++] = slot;
  }
  return count >= 2;
}

void CollectItems(TokenInterner& interner, const CPPDEntry* entry,
                  std::vector<ConstraintItem>& items) {
  if (!entry) return;
  for (const CPPDStmt* statement : entry->valued) {
    ConstraintItem item;
    if (MakeItem(interner, statement->value, item)) items.push_back(item);
  }
}

// The options a side of a constraint stands for: just `option` when the key has it,
// otherwise every option of the key.
std::span<const SoupSlotID> SideOptions(const ConstraintContext& context,
                                        const SoupSlotPair& side) {
  const std::span<const SoupSlotID> options = context.Options(side.first);
  if (!side.second.IsNone()) {
    const auto named = std::find(options.begin(), options.end(), side.second);
    if (named != options.end()) return {named, 1};
  }
  return options;
}

// Adds the links of one item; false when they would pass the limit of option pairs.
bool EnterItem(const ConstraintContext& context, const ConstraintItem& item,
               ConstraintLinks& links) {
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

  const std::span<const SoupSlotID> leftOptions = SideOptions(context, left);
  const std::span<const SoupSlotID> rightOptions = SideOptions(context, right);
  if (leftOptions.empty() || rightOptions.empty()) return true;
  const size_t room = kMaxConstraintPairs - links.size();
  if (leftOptions.size() > room / rightOptions.size()) return false;
  for (const SoupSlotID x : leftOptions) {
    for (const SoupSlotID y : rightOptions) links.push_back({{left.first, x}, {right.first, y}});
  }
  return true;
}

// Collapsing makes every-option constraints explicit and transposing makes each constraint
// hold from both sides; expanding returns to real options.
void Normalise(const ConstraintContext& context, ConstraintLinks& links) {
  // Collapse orders each node's children itself, so the entered links need only be grouped
  // by node.
  std::sort(links.begin(), links.end());
  ConstraintLinks scratch;
  Collapse(context, links, scratch);
  Transpose(scratch, links);
  Collapse(context, links, scratch);
  Expand(context, scratch, links);
  Transpose(links, scratch);
  Expand(context, scratch, links);
}

// Each node of the links, with its key slot as record and its children in order.
void FillForest(const ConstraintLinks& links, ConstraintForest& forest) {
  for (auto group = links.begin(); group != links.end();) {
    const auto groupEnd = NodeGroupEnd(group, links.end());
    ConstraintForest::ChildList children;
    children.reserve(static_cast<size_t>(groupEnd - group));
    for (auto link = group; link != groupEnd; ++link) children.emplace_back(link->child);
    forest.SetData(group->node, group->node.first);
    forest.AddChildren(group->node, std::move(children));
    group = groupEnd;
  }
}

}  // namespace

int CompileConstraints(const ConstraintContext& context, const CPPDSettings& parser,
                       ConstraintForest& forest) {
  forest.Clear();
  try {
    std::vector<ConstraintItem> items;
    TokenInterner interner(context);
    CollectItems(interner, parser.uiConstraints, items);
    CollectItems(interner, parser.nonUIConstraints, items);
    ConstraintLinks links;
    for (const ConstraintItem& item : items) {
      if (!EnterItem(context, item, links)) return 0;
    }
    Normalise(context, links);
    FillForest(links, forest);
    return 1;
  } catch (const std::bad_alloc&) {
    forest.Clear();
    return 0;
  }
}

}  // namespace PPDParser
