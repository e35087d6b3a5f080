/*
 * Interns constraint tokens in an open-addressed table keyed by their text. The context is asked
 * for a token's slot, feature flag and every-option pair only the first time that text is seen.
 */
#include "ppd/constraints_tokens.h"

#include "ppd/statement.h"
#include "settings/str_soup.h"

namespace PPDParser {

namespace {

// Enough for the distinct tokens of most PPDs without growing.
constexpr size_t kInitialSize = 512;

}  // namespace

ConstraintToken ConstraintTokens::Intern(std::u16string_view token) {
  // Growing before the insert keeps the table at most half full. The first call grows an empty
  // table to 512 entries; with 256 tokens held, the next new one doubles it to 1024.
  if (2 * (count_ + 1) > entries_.size()) Grow();
  const size_t hash = SoupTextHash()(token);
  const size_t mask = entries_.size() - 1;
  size_t at = hash & mask;
  for (; !entries_[at].text.empty(); at = (at + 1) & mask) {
    const Entry& entry = entries_[at];
    if (entry.hash == hash && TextsEqual(entry.text, token)) return entry.token;
  }
  Entry& added = entries_[at];
  added.text = token;
  added.hash = hash;
  const SoupSlotID slot = context_.InternToken(token);
  // A token the context cannot intern keeps the default token. It is still counted and cached, so
  // the context is not asked about it again.
  if (!slot.IsNone()) {
    added.token = {slot, context_.IsFeature(slot), context_.Find({slot, SoupSlotID()})};
  }
  ++count_;
  return added.token;
}

void ConstraintTokens::Grow() {
  std::vector<Entry> old(entries_.empty() ? kInitialSize : 2 * entries_.size());
  old.swap(entries_);
  const size_t mask = entries_.size() - 1;
  for (const Entry& entry : old) {
    if (entry.text.empty()) continue;
    size_t at = entry.hash & mask;
    while (!entries_[at].text.empty()) at = (at + 1) & mask;
    entries_[at] = entry;
  }
}

}  // namespace PPDParser
