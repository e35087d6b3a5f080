// Parameter strings: the flags and name/value pairs that keys and options carry, written as
// tokens separated by "|" with optional blanks around each token. A token is a name,
// optionally followed by a double quote and a value: NoMin|NoSetupTxt, Name"Value.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "model/soup_slot_id.h"

class CBaseSoup;

// Parameter name (interned) to its value, which may be empty.
using ParamMap = std::map<SoupSlotID, std::u16string>;

// Fills `map` from `text`, interning each name in `soup`; a later equal name replaces the
// value. The string is taken whole or not at all: when any token is malformed (a blank
// inside the list, a second double quote, ...) the map is left empty and the result is
// false. Null text counts as empty.
bool ParseParamString(CBaseSoup& soup, const char16_t* text, ParamMap& map);

// Whether a record's parameters hold `name`. The map is built from the text of `paramsSlot`
// in `soup` on first use and kept, even when empty; without a map the answer is false.
bool HasRecordParam(std::unique_ptr<ParamMap>& params, CBaseSoup* soup, SoupSlotID paramsSlot,
                    SoupSlotID name);
