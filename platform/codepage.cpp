#include "platform/codepage.h"

#include <iconv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/settings.h"

namespace platform {
namespace {

constexpr uint32_t kDefaultAnsiCodePage = 1252;
constexpr char16_t kReplacement = u'\uFFFD';
constexpr const char* kWideName =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

const char* IconvName(uint32_t codePage) {
  switch (codePage) {
    case 874:
      return "CP874";
    case 932:
      return "CP932";
    case 936:
      return "CP936";
    case 949:
      return "CP949";
    case 950:
      return "CP950";
    case 1250:
      return "CP1250";
    case 1251:
      return "CP1251";
    case 1252:
      return "CP1252";
    case 1253:
      return "CP1253";
    case 1254:
      return "CP1254";
    case 1255:
      return "CP1255";
    case 1256:
      return "CP1256";
    case 1257:
      return "CP1257";
    case 1258:
      return "CP1258";
    case kCodePageUtf8:
      return "UTF-8";
    default:
      return nullptr;
  }
}

// Lead and trail byte ranges of the double-byte code pages. A lead byte with a proper trail
// that has no mapping is one bad character: both bytes become one U+FFFD, so the trail
// byte is not read again as a character of its own.
bool IsLeadByte(uint32_t codePage, uint8_t b) {
  switch (codePage) {
    case 932:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
      return b >= 0x81 && b <= 0xFE;
    default:
      return false;
  }
}

bool IsTrailByte(uint32_t codePage, uint8_t b) {
  switch (codePage) {
    case 932:
      return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
    case 936:
      return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
    case 949:
      return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
    case 950:
      return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
    default:
      return false;
  }
}

// Converters are shared by all threads through a pool: an iconv_t serves one thread at a
// time, and a thread takes one for a single conversion. They are never closed, because
// closing the last converter of a code page unloads glibc's module for it, and threads of
// the server come and go.
class ConverterPool {
 public:
  static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

  iconv_t Take(uint32_t codePage, bool toWide) {
    const char* name = IconvName(codePage);
    if (name == nullptr) return Invalid();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::vector<iconv_t>& idle = IdleFor(codePage, toWide);
      if (!idle.empty()) {
        const iconv_t cd = idle.back();
        idle.pop_back();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return cd;
      }
    }
    return toWide ? iconv_open(kWideName, name) : iconv_open(name, kWideName);
  }

  void Give(uint32_t codePage, bool toWide, iconv_t cd) {
    std::lock_guard<std::mutex> lock(mutex_);
    IdleFor(codePage, toWide).push_back(cd);
  }

 private:
  struct Idle {
    uint32_t codePage;
    bool toWide;
    std::vector<iconv_t> converters;
  };

  std::vector<iconv_t>& IdleFor(uint32_t codePage, bool toWide) {
    for (Idle& idle : idle_) {
      if (idle.codePage == codePage && idle.toWide == toWide) return idle.converters;
    }
    idle_.push_back({codePage, toWide, {}});
    return idle_.back().converters;
  }

  std::mutex mutex_;
  std::vector<Idle> idle_;
};

ConverterPool& Pool() {
  static ConverterPool* pool = new ConverterPool;  // outlives threads still converting at exit
  return *pool;
}

// A converter taken from the pool for one conversion.
class Converter {
 public:
  Converter(uint32_t codePage, bool toWide)
      : codePage_(codePage), toWide_(toWide), cd_(Pool().Take(codePage, toWide)) {}
  ~Converter() {
    if (valid()) Pool().Give(codePage_, toWide_, cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return cd_ != ConverterPool::Invalid(); }
  iconv_t get() const { return cd_; }

 private:
  uint32_t codePage_;
  bool toWide_;
  iconv_t cd_;
};

// Grows `out` (a byte buffer seen through `cursor`/`left`) when iconv runs out of room.
template <typename Unit>
void Grow(std::basic_string<Unit>& out, char*& cursor, size_t& left) {
  const size_t used = static_cast<size_t>(cursor - reinterpret_cast<char*>(out.data()));
  out.resize(out.size() * 2 + 16);
  cursor = reinterpret_cast<char*>(out.data()) + used;
  left = out.size() * sizeof(Unit) - used;
}

template <typename Unit>
void Append(std::basic_string<Unit>& out, char*& cursor, size_t& left, Unit unit) {
  if (left < sizeof(Unit)) Grow(out, cursor, left);
  std::memcpy(cursor, &unit, sizeof(Unit));
  cursor += sizeof(Unit);
  left -= sizeof(Unit);
}

template <typename Unit>
void Finish(iconv_t cd, std::basic_string<Unit>& out, char*& cursor, size_t& left) {
  // Emits what a stateful converter still holds (CP1258 keeps a base letter back).
  while (iconv(cd, nullptr, nullptr, &cursor, &left) == static_cast<size_t>(-1) && errno == E2BIG) {
    Grow(out, cursor, left);
  }
  out.resize(static_cast<size_t>(cursor - reinterpret_cast<char*>(out.data())) / sizeof(Unit));
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Every supported code page maps the bytes 0x00 to 0x7F to the same code points, so text
// made only of them needs no converter.
bool IsAscii(std::u16string_view text) {
  for (const char16_t c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at the start of `bytes` (1 to 4), or 0 when
// none starts there: overlong forms, encoded surrogates, code points past U+10FFFF and cut
// sequences are ill-formed, as iconv has them.
size_t Utf8SequenceLength(const uint8_t* bytes, size_t left) {
  const uint8_t lead = bytes[0];
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && IsContinuation(bytes[1]) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !IsContinuation(bytes[1]) || !IsContinuation(bytes[2])) return 0;
    if (lead == 0xE0 && bytes[1] < 0xA0) return 0;   // overlong
    if (lead == 0xED && bytes[1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4 || !IsContinuation(bytes[1]) || !IsContinuation(bytes[2]) ||
        !IsContinuation(bytes[3])) {
      return 0;
    }
    if (lead == 0xF0 && bytes[1] < 0x90) return 0;   // overlong
    if (lead == 0xF4 && bytes[1] >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

// UTF-8 to UTF-16 without iconv, with its results: each byte that starts no well-formed
// sequence becomes one U+FFFD.
void DecodeUtf8(std::string_view text, std::u16string& out) {
  // Never more UTF-16 units than bytes.
  out.resize(text.size());
  const size_t ascii = WidenAscii(text, out.data());
  const auto* in = reinterpret_cast<const uint8_t*>(text.data()) + ascii;
  size_t left = text.size() - ascii;
  char16_t* cursor = out.data() + ascii;
  while (left > 0) {
    const uint8_t lead = in[0];
    if (lead < 0x80) {
      *cursor++ = lead;
      ++in;
      --left;
      continue;
    }
    const size_t length = Utf8SequenceLength(in, left);
    switch (length) {
      case 2:
        *cursor++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (in[1] & 0x3F));
        break;
      case 3:
        *cursor++ =
            static_cast<char16_t>(((lead & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F));
        break;
      case 4: {
        const uint32_t point = ((lead & 0x07u) << 18) | ((in[1] & 0x3Fu) << 12) |
                               ((in[2] & 0x3Fu) << 6) | (in[3] & 0x3Fu);
        *cursor++ = static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
        *cursor++ = static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        break;
      }
      default:
        *cursor++ = kReplacement;
        break;
    }
    const size_t skip = length == 0 ? 1 : length;
    in += skip;
    left -= skip;
  }
  out.resize(static_cast<size_t>(cursor - out.data()));
}

// UTF-16 to UTF-8 without iconv, with its results: each unpaired surrogate becomes '?'.
void EncodeUtf8(std::u16string_view text, std::string& out) {
  // At most three bytes per unit (a pair of units makes four).
  out.resize(text.size() * 3);
  char* cursor = out.data();
  const auto put = [&cursor](uint32_t byte) { *cursor++ = static_cast<char>(byte); };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      put(unit);
    } else if (unit < 0x800) {
      put(0xC0 | (unit >> 6));
      put(0x80 | (unit & 0x3F));
    } else if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      const uint32_t point = 0x10000 + ((unit - 0xD800u) << 10) + (text[++i] - 0xDC00u);
      put(0xF0 | (point >> 18));
      put(0x80 | ((point >> 12) & 0x3F));
      put(0x80 | ((point >> 6) & 0x3F));
      put(0x80 | (point & 0x3F));
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      put('?');
    } else {
      put(0xE0 | (unit >> 12));
      put(0x80 | ((unit >> 6) & 0x3F));
      put(0x80 | (unit & 0x3F));
    }
  }
  out.resize(static_cast<size_t>(cursor - out.data()));
}

}  // namespace

size_t WidenAscii(std::string_view bytes, char16_t* out) {
  const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  size_t done = 0;
  // Most text handed to this layer is ASCII throughout: sixteen bytes are checked and
  // widened at a time, then eight, then one.
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; size - done >= 16; done += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
    if (_mm_movemask_epi8(block) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_unpacklo_epi8(block, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done + 8), _mm_unpackhi_epi8(block, zero));
  }
#endif
  constexpr uint64_t kHighBits = 0x8080808080808080;
  for (; size - done >= 8; done += 8) {
    // A local copy: `out` could alias `in` as far as the compiler knows.
    uint8_t block[8];
    std::memcpy(block, in + done, sizeof block);
    uint64_t word;
    std::memcpy(&word, block, sizeof word);
    if (word & kHighBits) break;
    for (size_t i = 0; i < sizeof block; ++i) out[done + i] = block[i];
  }
  while (done < size && in[done] < 0x80) {
    out[done] = in[done];
    ++done;
  }
  return done;
}

size_t NarrowAscii(std::u16string_view text, char* out) {
  const size_t size = text.size();
  size_t done = 0;
#if defined(__SSE2__)
  const __m128i highBits = _mm_set1_epi16(static_cast<int16_t>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  for (; size - done >= 8; done += 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + done));
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, highBits), zero);
    if (_mm_movemask_epi8(ascii) != 0xFFFF) break;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + done), _mm_packus_epi16(units, units));
  }
#endif
  while (done < size && text[done] < 0x80) {
    out[done] = static_cast<char>(text[done]);
    ++done;
  }
  return done;
}

uint32_t AnsiCodePage() {
  const uint32_t configured = GetSettings().ansiCodePage;
  if (configured == kCodePageAnsi || configured == kCodePageThreadAnsi ||
      IconvName(configured) == nullptr) {
    return kDefaultAnsiCodePage;
  }
  return configured;
}

uint32_t ResolveCodePage(uint32_t codePage) {
  return codePage == kCodePageAnsi || codePage == kCodePageThreadAnsi ? AnsiCodePage() : codePage;
}

bool IsCodePageSupported(uint32_t codePage) {
  return IconvName(ResolveCodePage(codePage)) != nullptr;
}

bool MultiByteToWide(uint32_t codePage, std::string_view bytes, std::u16string& out) {
  out.clear();
  codePage = ResolveCodePage(codePage);
  if (codePage == kCodePageUtf8) {
    DecodeUtf8(bytes, out);
    return true;
  }
  if (IconvName(codePage) == nullptr) return false;
  out.resize(bytes.size());
  if (WidenAscii(bytes, out.data()) == bytes.size()) return true;
  const Converter converter(codePage, true);
  if (!converter.valid()) {
    out.clear();
    return false;
  }
  const iconv_t cd = converter.get();

  // No supported code page makes more UTF-16 units than it has bytes, except through the
  // flush at the end; Grow covers every other case.
  out.resize(bytes.size() + 8);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* cursor = reinterpret_cast<char*>(out.data());
  size_t left = out.size() * sizeof(char16_t);
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &cursor, &left) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      Grow(out, cursor, left);
      continue;
    }
    // EILSEQ, or EINVAL for a sequence cut off at the end: one U+FFFD, then go on.
    const auto lead = static_cast<uint8_t>(in[0]);
    size_t skip = 1;
    if (inLeft >= 2 && IsLeadByte(codePage, lead) &&
        IsTrailByte(codePage, static_cast<uint8_t>(in[1]))) {
      skip = 2;
    }
    Append(out, cursor, left, kReplacement);
    in += skip;
    inLeft -= skip;
  }
  Finish(cd, out, cursor, left);
  return true;
}

bool WideToMultiByte(uint32_t codePage, std::u16string_view text, std::string& out) {
  out.clear();
  codePage = ResolveCodePage(codePage);
  if (codePage == kCodePageUtf8) {
    EncodeUtf8(text, out);
    return true;
  }
  if (IconvName(codePage) != nullptr && IsAscii(text)) {
    out.assign(text.begin(), text.end());
    return true;
  }
  const Converter converter(codePage, false);
  if (!converter.valid()) return false;
  const iconv_t cd = converter.get();

  out.resize(text.size() * 2 + 8);
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
  size_t inLeft = text.size() * sizeof(char16_t);
  char* cursor = out.data();
  size_t left = out.size();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &cursor, &left) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      Grow(out, cursor, left);
      continue;
    }
    // A character the code page lacks, or an unpaired surrogate: one '?'. A surrogate
    // pair is one character and gives one '?'.
    char16_t units[2] = {};
    std::memcpy(units, in, inLeft >= 4 ? 4 : 2);
    const size_t skip =
        inLeft >= 4 && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1]) ? 4 : 2;
    Append(out, cursor, left, '?');
    in += skip;
    inLeft -= skip;
  }
  Finish(cd, out, cursor, left);
  return true;
}

std::u16string Utf8ToWide(std::string_view utf8) {
  std::u16string text;
  MultiByteToWide(kCodePageUtf8, utf8, text);
  return text;
}

std::string WideToUtf8(std::u16string_view text) {
  std::string utf8;
  WideToMultiByte(kCodePageUtf8, text, utf8);
  return utf8;
}

}  // namespace platform
