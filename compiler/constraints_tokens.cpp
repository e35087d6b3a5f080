/*
 * Caches each distinct token's resolution, found by text through index_, whose slots are positions
 * in texts_ and tokens_.
 */
#include "compiler/constraints_tokens.h"

namespace PPDParser {

ConstraintToken ConstraintTokens::Intern(std::u16string_view token) {
  const SoupSlotID seen = index_.Find(token, texts_);
  if (!seen.IsNone()) return tokens_[static_cast<size_t>(seen.Index())];
  ConstraintToken made;
  const SoupSlotID slot = context_.InternToken(token);
  // A token that cannot be interned is still cached, with default fields, so it is not retried.
  if (!slot.IsNone()) made = {slot, context_.IsFeature(slot), context_.Find({slot, SoupSlotID()})};
  texts_.push_back(token);
  tokens_.push_back(made);
  index_.Insert(SoupSlotID(static_cast<int32_t>(tokens_.size() - 1)), texts_);
  return made;
}

}  // namespace PPDParser
