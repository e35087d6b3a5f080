// The tokens of constraint statements, each worked out once per compile. The statements of
// a PPD name a few hundred tokens thousands of times, so what a token is gets asked of the
// soup (which takes its lock) and the default settings once, and is then found in a small
// table of its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "ppd/constraints_context.h"
#include "settings/soup_slot_id.h"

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
  size_t Count() const { return count_; }

 private:
  // A slot of the table; an empty text marks a free one, as tokens are never empty.
  struct Entry {
    std::u16string_view text;
    size_t hash = 0;
    ConstraintToken token;
  };

  // Doubles the table, placing every entry anew.
  void Grow();

  const ConstraintContext& context_;
  // Open addressing with linear probing, a power of two in size and at most half full:
  // unlike std::unordered_map, a look-up costs no division, no node to follow and no hash
  // of the entries it passes.
  std::vector<Entry> entries_;
  size_t count_ = 0;
};

}  // namespace PPDParser
