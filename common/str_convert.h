// Conversions between wide (UTF-16) and multi-byte text, and plain copies, into a buffer the
// converter object owns. A converter lives on the caller's stack for one call; copy the
// result out (or take it) when it must outlive the converter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/codepage.h"

// The common base of the four converters.
class StrConvert {
 public:
  virtual ~StrConvert() = default;

  // Code page of the multi-byte side; 3 is the thread's (process) ANSI code page.
  uint32_t codePage = platform::kCodePageThreadAnsi;

 protected:
  StrConvert() = default;
  explicit StrConvert(uint32_t page) : codePage(page) {}
};

// Converts `From` text to `To` text. Instantiated for exactly four pairs:
//   StrUtil<char16_t, char>      multi-byte to wide
//   StrUtil<char, char16_t>      wide to multi-byte
//   StrUtil<char16_t, char16_t>  wide copy
//   StrUtil<char, char>          multi-byte copy
template <typename To, typename From>
class StrUtil : public StrConvert {
 public:
  StrUtil() = default;
  explicit StrUtil(uint32_t page) : StrConvert(page) {}
  StrUtil(const StrUtil&) = delete;
  StrUtil& operator=(const StrUtil&) = delete;
  ~StrUtil() override = default;

  // Converts `length` source characters, or with 0 the source up to and including its
  // terminating NUL. Returns the number of `To` characters produced (terminator included
  // when length is 0); the result holds them followed by one more NUL. Returns 0 on
  // failure (null source, nothing to convert, unsupported code page) and then leaves the
  // previous result in place.
  //
  // detectUtf8: multi-byte to wide uses UTF-8 when the source starts with the bytes
  // EF BB BF; wide to multi-byte uses UTF-8 when the source contains U+FEFF anywhere. The
  // mark is converted like any other character. Copies ignore the flag.
  size_t Convert(const From* source, size_t length = 0, bool detectUtf8 = false);

  // The NUL-terminated result of the last successful conversion, or null.
  const To* result() const { return result_.get(); }
  // Hands the result over to the caller; the converter is empty afterwards.
  std::unique_ptr<To[]> TakeResult() { return std::move(result_); }

 private:
  std::unique_ptr<To[]> result_;
};

extern template class StrUtil<char16_t, char>;
extern template class StrUtil<char, char16_t>;
extern template class StrUtil<char16_t, char16_t>;
extern template class StrUtil<char, char>;
