// Paths that bidictl hands to the server. The server's working directory is that of
// whichever client started it, so a relative path would name another file there.
#pragma once

#include <string>

// `path` against bidictl's working directory; an empty path, or one that cannot be made
// absolute, as it is.
std::string AbsolutePath(const std::string& path);
