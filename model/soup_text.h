// The text of a soup slot as a view: empty for no soup, a negative slot or a slot without a
// string. The view stays valid as long as the soup's pointer does (CBaseSoup::GetString).
#pragma once

#include <string_view>

#include "model/base_soup.h"

inline std::u16string_view SoupText(const CBaseSoup* soup, SoupSlotID slot) {
  const char16_t* text = soup && !slot.IsNone() ? soup->GetString(slot) : nullptr;
  return text ? std::u16string_view(text) : std::u16string_view();
}
