// The tokens of constraint statements, each worked out once per compile. The statements of
// a PPD name a few hundred tokens thousands of times, so what a token is gets asked of the
// soup (which takes its lock) and the default settings once, and is then found in a small
// table of its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "compiler/constraints_context.h"
#include "model/soup_index.h"
#include "model/soup_slot_id.h"
#include "model/str_soup.h"

namespace PPDParser {

// An interned token, whether it names a feature, and the id of (token, -1) when it names a
// key with options.
struct ConstraintToken {
  SoupSlotID slot;
  bool isFeature = false;
  std::optional<ConstraintContext::PairId> everyOption;
};

class ConstraintTokens {
 public:
  explicit ConstraintTokens(const ConstraintContext& context) : context_(context) {}

  // What `token` (not empty) is; slot -1 when it cannot be interned. The table keeps a view
  // of `token`, so its text must outlive the table.
  ConstraintToken Intern(std::u16string_view token);

  // Distinct tokens seen.
  size_t Count() const { return tokens_.size(); }

 private:
  const ConstraintContext& context_;
  // The distinct tokens in the order first seen, what each is, and the soup's kind of index
  // over them: a token's number in the lists is its slot there.
  std::vector<std::u16string_view> texts_;
  std::vector<ConstraintToken> tokens_;
  SoupIndex<SoupTextHash, SoupTextEqual> index_;
};

}  // namespace PPDParser
