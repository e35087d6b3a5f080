/*
 * Splits a parameter string at "|" into tokens, trims blanks around each token and parses each one
 * into an interned name and an optional value in a ParamMap. Any bad token empties the whole map.
 * HasRecordParam builds a record's map from its soup slot on first call, then answers every later
 * lookup from that kept map.
 */
#include "model/param_string.h"

#include "common/postscript_chars.h"
#include "model/base_soup.h"

namespace {

// A blank ends a token, so "A B" yields token "A" and then stops at 'B', which is neither "|" nor
// NUL, and the parse fails.
bool EndsToken(char16_t c) { return c == 0 || IsBlank(c) || c == u'|'; }

bool EndsNameOrValue(char16_t c) { return c == 0 || c == u'\r' || c == u'\n' || c == u'"'; }

// One token, [begin, end), which holds no blank: leading colons and line breaks, a name,
// optionally a double quote and a value, and nothing else.
bool ParseToken(CBaseSoup& soup, const char16_t* begin, const char16_t* end, ParamMap& map) {
  const char16_t* at = begin;
  while (at < end && (*at == u':' || *at == u'\r' || *at == u'\n')) ++at;

  const char16_t* nameBegin = at;
  while (at < end && !EndsNameOrValue(*at)) ++at;
  const std::u16string name(nameBegin, at);

  std::u16string value;
  if (at < end && *at == u'"') {
    const char16_t* valueBegin = ++at;
    while (at < end && !EndsNameOrValue(*at)) ++at;
    value.assign(valueBegin, at);
  }
  // Anything left over rejects the token: for A"b"c the value stops at the second quote, and for a
  // name broken by a line break the name stops at the break.
  if (at != end) return false;

  const SoupSlotID slot = soup.InternString(name);
  if (slot.IsNone()) return false;
  // For a duplicate name the later value wins.
  map.insert_or_assign(slot, std::move(value));
  return true;
}

}  // namespace

bool ParseParamString(CBaseSoup& soup, const char16_t* text, ParamMap& map) {
  map.clear();
  const char16_t* at = text ? text : u"";
  bool parsed = true;
  for (;;) {
    const char16_t* tokenBegin = at;
    while (IsBlank(*tokenBegin)) ++tokenBegin;
    const char16_t* tokenEnd = tokenBegin;
    while (!EndsToken(*tokenEnd)) ++tokenEnd;
    if (!ParseToken(soup, tokenBegin, tokenEnd, map)) parsed = false;
    at = tokenEnd;
    while (IsBlank(*at)) ++at;
    // Only "|" continues the list and only NUL ends it cleanly; any other unit stops the loop and
    // marks failure. A trailing "|" leads to one more, empty, token.
    if (*at != u'|' && *at != 0) parsed = false;
    if (*at != u'|') break;
    ++at;
  }
  // Cleared so that tokens parsed before the bad one leave nothing behind.
  if (!parsed) map.clear();
  return parsed;
}

bool HasRecordParam(std::unique_ptr<ParamMap>& params, CBaseSoup* soup, SoupSlotID paramsSlot,
                    SoupSlotID name) {
  // Once `params` is set it is never rebuilt, so a parse that failed leaves an empty map that
  // later calls keep using.
  if (!params && soup && !paramsSlot.IsNone()) {
    params = std::make_unique<ParamMap>();
    if (const char16_t* text = soup->GetString(paramsSlot)) ParseParamString(*soup, text, *params);
  }
  return params && params->contains(name);
}
