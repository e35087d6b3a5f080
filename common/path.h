// File-name parts of a path. '/' separates directories; there is no drive part. A path
// longer than PATH_MAX or a name longer than NAME_MAX (both measured in UTF-8 bytes, as
// the file system sees them) is refused, never cut.
//
// The extension of a name starts at its last '.', except that a leading '.' (a hidden
// file such as ".config") starts no extension.
#pragma once

#include <cstddef>
#include <memory>

// The file name of `path` without directory and extension, as a new array; null for a
// null path or one that does not fit the limits. "/usr/lib/libzqsim.so" gives "libzqsim".
std::unique_ptr<char16_t[]> PathFileTitle(const char16_t* path);

// Writes the directory and file name of `path` followed by `extension` (a leading '.' is
// added when missing; an empty or null extension removes the old one) into `out` of
// `outSize` characters. With a null output: returns the size needed, terminator included.
// Otherwise returns the number of characters written, terminator included, or 0 (writing
// nothing) when the path is null, the extension holds a '/', the result does not fit
// PATH_MAX or NAME_MAX, or does not fit `outSize`.
size_t PathReplaceExtension(char16_t* out, size_t outSize, const char16_t* path,
                            const char16_t* extension);
