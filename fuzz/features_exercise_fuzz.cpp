// What both feature-setting fuzz targets do with a setting once they have one: every
// operation that reads or writes a buffer, each with an exactly sized heap buffer and one a
// unit too small, so that ASan sees any access past the size a call was given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "features/feature_context.h"
#include "features/key_base_setting.h"
#include "features/key_range_setting.h"
#include "features/watermark_str.h"
#include "fuzz/features_exercise.h"
#include "model/key_setting.h"

namespace {

// Larger answers are not buffers a caller would allocate; they are left unfilled.
constexpr uint32_t kLargestBuffer = 1u << 22;

// Asks `fill` for its size, then fills an exact buffer and one a unit short. A fill that
// reports more than the exact buffer has claimed a write past it; a short buffer may be
// answered with the size needed, so only ASan judges that call.
template <typename Char, typename Fill>
void SizeThenFill(Fill fill) {
  const uint32_t needed = fill(static_cast<Char*>(nullptr), 0u);
  if (needed == 0 || needed > kLargestBuffer) return;
  auto exact = std::make_unique<Char[]>(needed);
  if (fill(exact.get(), needed) > needed) __builtin_trap();
  if (needed == 1) return;
  auto shorter = std::make_unique<Char[]>(needed - 1);
  fill(shorter.get(), needed - 1);
}

// The text pair: filling the size the query named (which may be a bound) succeeds, within
// it, and ends the list with a NUL.
void Text(const CKeySetting& setting, CBaseSoup* soup) {
  const uint32_t needed = setting.GetText(soup, nullptr, 0);
  if (needed == 0 || needed > kLargestBuffer) return;
  auto exact = std::make_unique<char16_t[]>(needed);
  std::fill(exact.get(), exact.get() + needed, u'#');
  const uint32_t written = setting.GetText(soup, exact.get(), needed);
  if (written == 0 || written > needed || exact[written - 1] != 0) __builtin_trap();
  if (needed == 1) return;
  auto shorter = std::make_unique<char16_t[]>(needed - 1);
  setting.GetText(soup, shorter.get(), needed - 1);
}

// The binary form read back into `into`, whole and cut short.
void BinaryRoundTrip(const CKeySetting& from, CKeySetting& into, CBaseSoup* soup) {
  const uint32_t needed = from.GetBinary(soup, nullptr, 0);
  if (needed == 0 || needed > kLargestBuffer) return;
  auto exact = std::make_unique<uint8_t[]>(needed);
  if (from.GetBinary(soup, exact.get(), needed) != needed) __builtin_trap();
  auto shorter = std::make_unique<uint8_t[]>(needed - 1);
  if (needed > 1) std::copy(exact.get(), exact.get() + needed - 1, shorter.get());
  into.SetBinary(soup, needed > 1 ? shorter.get() : nullptr, needed - 1);
  into.SetBinary(soup, exact.get(), needed);
  from.GetBinary(soup, exact.get(), needed - 1);
}

// A range whose record gave it a value or limit that is not a number equals nothing, not
// even its own clone; that is left to the range's owners, so the clone check passes it over.
bool ComparesWithItself(const CKeySetting& setting) {
  const auto* range = dynamic_cast<const CKeyRangeSetting*>(&setting);
  const auto same = [](double number) { return number == number; };
  return !range || (same(range->Value()) && same(range->Minimum()) && same(range->Maximum()));
}

}  // namespace

void ExerciseOutputs(const CKeySetting& setting, FeatureContext& context) {
  Text(setting, context.soup);
  const auto* base = dynamic_cast<const CKeyBaseSetting*>(&setting);
  if (!base) return;
  FeatureContext* c = &context;
  SizeThenFill<char16_t>([&](char16_t* b, uint32_t n) { return base->GetFeatureCodeW(c, b, n); });
  SizeThenFill<char>([&](char* b, uint32_t n) { return base->GetFeatureCodeA(c, b, n); });
  SizeThenFill<char16_t>([&](char16_t* b, uint32_t n) { return base->GetJobCommentW(c, b, n); });
  SizeThenFill<char>([&](char* b, uint32_t n) { return base->GetJobCommentA(c, b, n); });
  for (const int32_t page : {1, 2}) {
    SizeThenFill<char16_t>(
        [&](char16_t* b, uint32_t n) { return base->GetPageCodeW(c, b, n, page); });
  }
}

void ExerciseSetting(const CKeySetting& setting, FeatureContext& context, const char16_t* keyword,
                     const char16_t* value) {
  ExerciseOutputs(setting, context);

  const std::unique_ptr<CKeySetting> clone = setting.Clone();
  if (!clone) __builtin_trap();
  if (ComparesWithItself(setting) && (!clone->IsEqual(&setting) || !setting.IsEqual(clone.get()))) {
    __builtin_trap();
  }
  BinaryRoundTrip(setting, *clone, context.soup);
  BinaryRoundTrip(setting, *clone, nullptr);

  clone->SetFromText(context.soup, context.forest, keyword, value);
  ExerciseOutputs(*clone, context);
  if (auto* watermark = dynamic_cast<CKeyWatermarkStr*>(clone.get())) {
    const WatermarkFontPair pairs[] = {{u"Helvetica", u"GothicBBB"}, {u"Courier", u"Courier"}};
    watermark->PrepareResource(false, 0x409, u"en", true, pairs, 2);
    ExerciseOutputs(*watermark, context);
  }
}
