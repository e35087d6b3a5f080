/*
 * Builds the path of an included file and checks it with the same platform test the file plug-in
 * uses.
 */
#include "ppd/include_path.h"

#include "platform/codepage.h"
#include "platform/file.h"

namespace PPDParser {

std::optional<std::u16string> ResolveIncludeName(std::u16string_view name,
                                                 std::u16string_view including) {
  if (name.empty()) return std::nullopt;
  std::u16string path;
  // For example, including "dir/a.ppd" with the name "b.ppd" gives "dir/b.ppd"; an including path
  // without '/' leaves the bare name.
  if (name.find(u'/') == std::u16string_view::npos) {
    const size_t slash = including.rfind(u'/');
    if (slash != std::u16string_view::npos) path = including.substr(0, slash + 1);
  }
  path += name;
  if (!platform::IsUsablePath(platform::WideToUtf8(path))) return std::nullopt;
  return path;
}

}  // namespace PPDParser
