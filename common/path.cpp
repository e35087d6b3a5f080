/*
 * Splits a path into views of its directory, name and extension, each measured against the
 * file-system limits in UTF-8 bytes. SplitPath does the split and both checks. PathFileTitle
 * copies out the name, and PathReplaceExtension joins directory, name and a new extension into a
 * new text before copying it out.
 */
#include "common/path.h"

#include <limits.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace {

// The views point into the caller's path and are valid only while that text lives.
struct PathParts {
  std::u16string_view directory;  // up to and including the last '/'
  std::u16string_view name;       // the file name without its extension
  std::u16string_view extension;  // from the dot on, or empty
};

// The length the file system sees: bytes of UTF-8.
size_t FileSystemLength(std::u16string_view text) { return platform::WideToUtf8(text).size(); }

bool FitsPath(std::u16string_view path) { return FileSystemLength(path) < PATH_MAX; }
bool FitsName(std::u16string_view name) { return FileSystemLength(name) <= NAME_MAX; }

// Splits `path`; false when the path or its file name exceeds the limits.
bool SplitPath(std::u16string_view path, PathParts& parts) {
  if (!FitsPath(path)) return false;
  // With no '/', the whole path is the file name and the directory is empty.
  const size_t slash = path.rfind(u'/');
  const size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
  parts.directory = path.substr(0, nameStart);
  const std::u16string_view fileName = path.substr(nameStart);
  if (!FitsName(fileName)) return false;
  const size_t dot = fileName.rfind(u'.');
  // A dot at position 0 is a hidden-file prefix: "a.tar.gz" gives name "a.tar" and extension
  // ".gz", while ".config" gives name ".config" and no extension.
  const bool hasExtension = dot != std::u16string_view::npos && dot != 0;
  parts.name = hasExtension ? fileName.substr(0, dot) : fileName;
  parts.extension = hasExtension ? fileName.substr(dot) : std::u16string_view();
  return true;
}

}  // namespace

std::unique_ptr<char16_t[]> PathFileTitle(const char16_t* path) {
  PathParts parts;
  if (!path || !SplitPath(path, parts)) return nullptr;
  auto title = std::make_unique<char16_t[]>(parts.name.size() + 1);
  std::copy(parts.name.begin(), parts.name.end(), title.get());
  title[parts.name.size()] = u'\0';
  return title;
}

size_t PathReplaceExtension(char16_t* out, size_t outSize, const char16_t* path,
                            const char16_t* extension) {
  PathParts parts;
  if (!path || !SplitPath(path, parts)) return 0;
  // A null extension acts as an empty one, so the name is left with no extension.
  const std::u16string_view newExtension = extension ? extension : u"";
  if (newExtension.find(u'/') != std::u16string_view::npos) return 0;

  std::u16string fileName(parts.name);
  if (!newExtension.empty() && newExtension.front() != u'.') fileName += u'.';
  fileName += newExtension;
  const std::u16string result = std::u16string(parts.directory) + fileName;
  // Checked on the joined result because a longer extension can push a name or path that fitted
  // before past its limit.
  if (!FitsName(fileName) || !FitsPath(result)) return 0;

  const size_t needed = result.size() + 1;
  if (!out) return needed;
  if (outSize < needed) return 0;
  std::copy(result.begin(), result.end(), out);
  out[result.size()] = u'\0';
  return needed;
}
