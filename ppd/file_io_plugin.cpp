/*
 * Implements the file plug-in over platform::File. The path is converted to UTF-8 and checked once
 * at construction, and Open maps the plug-in modes to file modes. Read keeps the reached-end flag
 * that callers use to tell an end of data from a failure.
 */
#include "ppd/file_io_plugin.h"

#include "platform/codepage.h"

namespace PPDParser {

CFileIOPlugIn::CFileIOPlugIn(std::u16string_view path) { Init(path); }

CFileIOPlugIn::~CFileIOPlugIn() { Term(); }

void CFileIOPlugIn::Init(std::u16string_view path) {
  path_.reset();
  if (path.empty()) return;
  std::string bytes = platform::WideToUtf8(path);
  if (platform::IsUsablePath(bytes)) path_ = std::move(bytes);
}

void CFileIOPlugIn::Term() {
  Close();
  path_.reset();
}

int CFileIOPlugIn::Open(int mode) {
  platform::File::Mode fileMode;
  switch (mode) {
    case kOpenWrite:
      fileMode = platform::File::Mode::CreateTruncate;
      break;
    case kOpenRead:
      fileMode = platform::File::Mode::Read;
      break;
    case kOpenReadWrite:
      fileMode = platform::File::Mode::ReadWrite;
      break;
    default:
      // An unknown mode fails and also closes a file left open.
      Close();
      return 0;
  }
  // Opening an open plug-in closes it and fails.
  if (!path_ || file_.IsOpen() || !file_.Open(*path_, fileMode)) {
    Close();
    return 0;
  }
  SetReachedEnd(false);
  return 1;
}

int CFileIOPlugIn::Close() {
  if (!file_.IsOpen()) return 0;
  file_.Close();
  return 1;
}

uint32_t CFileIOPlugIn::Read(void* buffer, uint32_t count) {
  // The flag is cleared first, so a failed read never reports the end; only a read of zero bytes
  // sets it.
  SetReachedEnd(false);
  if (!file_.IsOpen() || !buffer) return 0;
  const int64_t got = file_.Read(buffer, count);
  if (got < 0) return 0;
  SetReachedEnd(got == 0);
  return static_cast<uint32_t>(got);
}

uint32_t CFileIOPlugIn::Write(const void* buffer, uint32_t count) {
  if (!file_.IsOpen() || !buffer) return 0;
  const int64_t written = file_.Write(buffer, count);
  return written < 0 ? 0 : static_cast<uint32_t>(written);
}

int CFileIOPlugIn::Seek(int64_t offset) {
  // A negative offset is refused before it is cast to unsigned.
  if (!file_.IsOpen() || offset < 0) return 0;
  return file_.Seek(static_cast<uint64_t>(offset)) ? 1 : 0;
}

std::unique_ptr<CBaseFileIOPlugIn> CFileIOPlugIn::CreateInstance(std::u16string_view name,
                                                                 uint16_t /*language*/) const {
  // The new plug-in takes `name` as its path and is not opened.
  return std::make_unique<CFileIOPlugIn>(name);
}

}  // namespace PPDParser
