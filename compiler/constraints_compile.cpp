#include "compiler/constraints_compile.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "compiler/constraints_context.h"
#include "compiler/constraints_normalise.h"
#include "compiler/constraints_tokens.h"
#include "compiler/record_numbers.h"
#include "model/forests.h"
#include "platform/codepage.h"
#include "ppd/ppd_settings.h"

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

const ConstraintToken kNoToken;

// The interned tokens of one statement. Tokens past the count are never cleared: filling
// them with a fresh token per statement cost more than all the rest of making the item.
struct ConstraintItem {
  std::array<ConstraintToken, kMaxTokens> tokens;
  size_t count = 0;

  // Token `index`; one without a slot where the statement had none.
  const ConstraintToken& operator[](size_t index) const {
    return index < count ? tokens[index] : kNoToken;
  }
};

// The item of a statement's value: false when it has fewer than two tokens or a token
// cannot be interned for a section.
bool MakeItem(ConstraintTokens& tokens, std::u16string_view value, ConstraintItem& item) {
  size_t& count = item.count;
  count = 0;
  size_t at = 0;
  while (count < kMaxTokens) {
    while (at < value.size() && IsBlank(value[at])) ++at;
    if (at == value.size()) break;
    const size_t start = at;
    while (at < value.size() && !IsBlank(value[at])) ++at;
    const std::u16string_view token = value.substr(start, std::min(at - start, kMaxTokenLength));
    const ConstraintToken interned = tokens.Intern(token);
    if (interned.slot.IsNone()) return false;
    item.tokens[count++] = interned;
  }
  return count >= 2;
}

using PairId = ConstraintContext::PairId;

// What entering an item did. Every outcome but kEntered leaves the links as they were.
enum class Entered {
  kEntered,
  kUnknownFirstKey,   // the first token names no feature of the PPD
  kNoSecondKey,       // no token where the second key should stand
  kUnknownSecondKey,  // it names no feature of the PPD
  kNoOptions,         // a key without options
  kTooManyPairs,      // the links would pass kMaxConstraintPairs
};

// The options a side of a constraint stands for: just `option` when the key has it
// (numbered into `named`), otherwise every option of the key. `unknownOption` is set when
// `option` was given but the key has not got it.
std::span<const PairId> SideOptions(const ConstraintContext& context, const ConstraintToken& key,
                                    SoupSlotID option, PairId& named, bool& unknownOption) {
  if (!key.everyOption) return {};
  if (!option.IsNone()) {
    if (const std::optional<PairId> id = context.FindOption(*key.everyOption, option)) {
      named = *id;
      return {&named, 1};
    }
    unknownOption = true;
  }
  return context.Options(*key.everyOption);
}

// What an item's statement needs said besides the outcome.
struct ItemNotes {
  std::array<bool, 2> unknownOption{};  // a side names an option its key has not got
  size_t rightKey = 2;                  // the token of the second key
  size_t withoutOptions = 0;            // the token of a key without options
};

// Adds the links of one item. A side naming an option its key has not got stands for every
// option of the key.
Entered EnterItem(const ConstraintContext& context, const ConstraintItem& item,
                  ConstraintLinks& links, ItemNotes& notes) {
  const ConstraintToken& first = item[0];
  const ConstraintToken& second = item[1];
  if (first.slot.IsNone() || second.slot.IsNone() || !first.isFeature) {
    return Entered::kUnknownFirstKey;
  }
  // A second token that is itself a feature means the first key was written without option.
  const bool withoutFirstOption = second.isFeature;
  const SoupSlotID leftOption = withoutFirstOption ? SoupSlotID() : second.slot;
  const ConstraintToken& rightKey = withoutFirstOption ? second : item[2];
  notes.rightKey = withoutFirstOption ? 1 : 2;
  const SoupSlotID rightOption = withoutFirstOption ? item[2].slot : item[3].slot;
  if (rightKey.slot.IsNone()) return Entered::kNoSecondKey;
  if (!rightKey.isFeature) return Entered::kUnknownSecondKey;

  PairId leftNamed = 0;
  PairId rightNamed = 0;
  const std::span<const PairId> leftOptions =
      SideOptions(context, first, leftOption, leftNamed, notes.unknownOption[0]);
  const std::span<const PairId> rightOptions =
      SideOptions(context, rightKey, rightOption, rightNamed, notes.unknownOption[1]);
  if (leftOptions.empty() || rightOptions.empty()) {
    notes.withoutOptions = leftOptions.empty() ? 0 : notes.rightKey;
    return Entered::kNoOptions;
  }
  const size_t room = kMaxConstraintPairs - links.size();
  if (leftOptions.size() > room / rightOptions.size()) return Entered::kTooManyPairs;
  for (const PairId x : leftOptions) {
    for (const PairId y : rightOptions) links.push_back({x, y});
  }
  return Entered::kEntered;
}

// The blank-separated tokens of a constraint's value, as written.
std::vector<std::u16string_view> WrittenTokens(std::u16string_view value) {
  std::vector<std::u16string_view> tokens;
  size_t at = 0;
  while (tokens.size() < kMaxTokens) {
    while (at < value.size() && IsBlank(value[at])) ++at;
    if (at == value.size()) break;
    const size_t start = at;
    while (at < value.size() && !IsBlank(value[at])) ++at;
    tokens.push_back(value.substr(start, at - start));
  }
  return tokens;
}

// Says what became of a constraint statement that did not enter as written.
void ReportItem(const CPPDSettings& parser, const CPPDStmt& statement, bool made, Entered entered,
                const ItemNotes& notes) {
  const std::vector<std::u16string_view> written = WrittenTokens(statement.value);
  const auto token = [&](size_t index) {
    if (index >= written.size()) return std::string("nothing");
    // A quoted value's line breaks are part of its tokens; a message stays one line.
    std::string text;
    for (const char c : platform::WideToUtf8(written[index])) {
      text += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    }
    return "'" + text + "'";
  };
  using Severity = Diagnostic::Severity;
  const auto warn = [&](std::string message) {
    parser.Report(statement, Severity::kWarning, Diagnostic::Kind::kConstraint,
                  std::move(message) + "; the constraint is ignored");
  };
  if (!made) {
    // A token that could not be interned is the soup's limit, which the compile reports.
    if (written.size() < 2) warn("names fewer than two tokens");
    return;
  }
  switch (entered) {
    case Entered::kEntered:
      break;
    case Entered::kUnknownFirstKey:
      warn(token(0) + " is not a feature of the PPD");
      return;
    case Entered::kNoSecondKey:
      warn("names no second feature");
      return;
    case Entered::kUnknownSecondKey:
      warn(token(notes.rightKey) + " is not a feature of the PPD");
      return;
    case Entered::kNoOptions:
      warn(token(notes.withoutOptions) + " has no options");
      return;
    case Entered::kTooManyPairs:
      parser.Report(statement, Severity::kError, Diagnostic::Kind::kLimit,
                    "the constraints would forbid more than " +
                        std::to_string(kMaxConstraintPairs) + " pairs of options");
      return;
  }
  for (size_t side = 0; side < 2; ++side) {
    if (!notes.unknownOption[side]) continue;
    // Each key is followed by its option.
    const size_t key = side == 0 ? 0 : notes.rightKey;
    parser.Report(statement, Severity::kWarning, Diagnostic::Kind::kConstraint,
                  token(key + 1) + " is not an option of " + token(key) +
                      ", so every option of it is constrained");
  }
}

// Makes the item of each statement of `entry` and enters it; false when the links would
// pass the limit. Entering interns nothing, so entering each item as soon as it is made
// gives what making them all first would, without a buffer of thousands of items.
bool EnterStatements(const ConstraintContext& context, ConstraintTokens& tokens,
                     const CPPDSettings& parser, const CPPDEntry* entry, ConstraintLinks& links) {
  if (!entry) return true;
  ConstraintItem item;
  for (const CPPDStmt* statement : entry->valued) {
    const bool made = MakeItem(tokens, statement->value, item);
    ItemNotes notes;
    const Entered entered =
        made ? EnterItem(context, item, links, notes) : Entered::kUnknownFirstKey;
    if (parser.diagnostics() && (!made || entered != Entered::kEntered || notes.unknownOption[0] ||
                                 notes.unknownOption[1])) {
      ReportItem(parser, *statement, made, entered, notes);
    }
    if (entered == Entered::kTooManyPairs) return false;
  }
  return true;
}

// Collapsing makes every-option constraints explicit and transposing makes each constraint
// hold from both sides; expanding returns to real options.
void Normalise(const ConstraintContext& context, ConstraintLinks& links) {
  // Collapse orders each node's children itself: the entered links need only be grouped.
  GroupByNode(context, links);
  ConstraintLinks scratch;
  Collapse(context, links, scratch);
  Transpose(context, scratch, links);
  Collapse(context, links, scratch);
  Expand(context, scratch, links);
  Transpose(context, links, scratch);
  Expand(context, scratch, links);
}

// Each node of the links, with its key slot as record and its children in order.
void FillForest(const ConstraintContext& context, const ConstraintLinks& links,
                ConstraintForest& forest) {
  for (auto group = links.begin(); group != links.end();) {
    const auto groupEnd = NodeGroupEnd(group, links.end());
    ConstraintForest::ChildList children;
    children.reserve(static_cast<size_t>(groupEnd - group));
    for (auto link = group; link != groupEnd; ++link) {
      children.emplace_back(context.Pair(link->child));
    }
    const SoupSlotPair& node = context.Pair(group->node);
    forest.SetData(node, node.first);
    forest.AddChildren(node, std::move(children));
    group = groupEnd;
  }
}

}  // namespace

int CompileConstraints(const ConstraintContext& context, const CPPDSettings& parser,
                       ConstraintForest& forest) {
  forest.Clear();
  try {
    ConstraintTokens tokens(context);
    ConstraintLinks links;
    if (!EnterStatements(context, tokens, parser, parser.uiConstraints, links) ||
        !EnterStatements(context, tokens, parser, parser.nonUIConstraints, links)) {
      return 0;
    }
    Normalise(context, links);
    FillForest(context, links, forest);
    return 1;
  } catch (const std::bad_alloc&) {
    forest.Clear();
    return 0;
  }
}

}  // namespace PPDParser
