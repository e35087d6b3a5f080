// Where an "*Include" statement points.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace PPDParser {

// The source an "*Include" of `name` reads while `including` is parsed: a bare file name
// is taken from the directory of `including`; a name with a directory stands as written.
// Nullopt when no usable path can be formed (empty name, a part longer than NAME_MAX or a
// path of PATH_MAX or more, in UTF-8 bytes): such an include is skipped.
std::optional<std::u16string> ResolveIncludeName(std::u16string_view name,
                                                 std::u16string_view including);

}  // namespace PPDParser
