// Case-insensitive comparison by Unicode simple case folding, the same in every locale: a
// controller's address compares equal in any letter case whatever the user's language.
#pragma once

#include <string_view>

// The simple case folding of one code point (CaseFolding.txt, statuses C and S); a code
// point without one is returned as it is.
char32_t FoldCase(char32_t codePoint);

// True when the two UTF-16 texts are equal after folding each code point. A surrogate pair
// is folded as the code point it encodes; an unpaired surrogate stays as it is.
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);
