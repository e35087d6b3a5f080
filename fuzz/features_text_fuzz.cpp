// Texts that clients and controllers send, set into settings made from small valid records:
// SetFromText of each class with any keyword and value, then the text pair, the PostScript
// and, for the watermark, the resource built from the description.
//
// Input: which setting (byte 0), options (byte 1: bit 0 null keyword, bit 1 null value,
// bits 2-3 code page, bit 4 quarter turn, bit 5 first page only, bits 6-7 language), then
// UTF-16LE texts split at NULs, taken as keyword/value pairs and set in order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "features/feature_context.h"
#include "features/key_base_setting.h"
#include "features/key_setting_factory.h"
#include "features/watermark_str.h"
#include "fuzz/features_exercise.h"
#include "model/forests.h"
#include "model/key_setting.h"
#include "model/kv_cache.h"
#include "model/property_table.h"
#include "model/str_soup.h"
#include "tests/features/record_builder.h"

namespace {

using Soup = CStrSoupTmplt<LessSensitive>;

constexpr uint32_t kCodePages[] = {platform::kCodePageThreadAnsi, 1252, 65001, 932};

struct Language {
  uint16_t id;
  const char16_t* code;
};
constexpr Language kLanguages[] = {{0x409, u"en"}, {0x411, u"ja"}, {0x804, u"zh"}, {0x407, u"de"}};

constexpr WatermarkFontPair kFontPairs[] = {
    {u"Helvetica", u"GothicBBB-Medium"}, {u"Courier", u"Courier"}, {u"Ryumin-Light-V", u"Ryumin"}};

constexpr size_t kMostPairs = 8;

// A printer whose PPD has one key of every class the text setters serve.
class Printer {
 public:
  Printer() {
    // Every keyword the settings look up, so that the soup stays as it is while they run.
    for (int32_t property = kFirstPropertyId; property <= kLastPropertyId; ++property) {
      soup.GetPropertySlot(property, true);
    }
    Flags(u"*ZQNote", u"UTF8");
    Flags(u"*ZQSecret", u"Encrypt");
    Flags(u"*ZQBookMargin", u"NoMin");
    context.cache = &cache;
    context.forest = &forest;
    context.soup = &soup;

    const SoupSlotID a4 = Slot(u"A4"), letter = Slot(u"Letter");
    const SoupSlotID note = Slot(u"(<key>) show");
    const SoupSlotID comment = Slot(u"%%ZQNote: <key>");
    records_ = {
        OptionRecord(
            Slot(u"*PageSize"), a4,
            {{a4, Slot(u"A4 paper"), Slot(u"<</PageSize [595 842]>> setpagedevice"), kNoSlot},
             {letter, kNoSlot, Slot(u"<</PageSize [612 792]>> setpagedevice"),
              Slot(u"NoSetupTxt")}}),
        RangeRecord(Slot(u"*ZQBookMargin"), Slot(u"<key> setmargin"), 0, 50, 10, 1),
        RangeRecord(Slot(u"*ZQPageWidth"), Slot(u"<key> setwidth"), -1e6, 1e6, 595),
        RangeRecord(Slot(u"*ZQScale"), Slot(u"<key> setscale"), 25, 400, 100),
        RangeRecord(Slot(u"*ZQ_NUMCOPIES"), kNoSlot, 1, 999, 1, 1),
        NoteRecord(Slot(u"*ZQNote"), note, Slot(u"default"), 32, comment),
        NoteRecord(Slot(u"*ZQSecret"), note, kNoSlot, 16),
        NoteRecord(Slot(u"*CustomPrintSize"), kNoSlot, Slot(u"False"), 64),
        NoteRecord(Slot(u"*~ZQSimulation"), Slot(u"/Sim (<key>) def"), kNoSlot, 255),
        NoteRecord(Slot(u"*ZQUserAuthPwd"), kNoSlot, kNoSlot, 32),
        NoteRecord(Slot(u"*ZQUserAuthName"), kNoSlot, Slot(u"guest"), 32),
        MixedMediaRecord(Slot(u"*ZQMixedMedia"), 4, 3),
        NoteRecord(Slot(u"*ZQ_WatermarkStr"), kNoSlot,
                   Slot(u"0,0,128,128,128,0,0,0,450,0,0,72,Helvetica,COPY"), 255),
    };
    // The job asks for three copies.
    const auto copies =
        CreateKeySetting(&soup, RangeRecord(Slot(u"*num copies"), kNoSlot, 1, 999, 3, 1).data());
    cache.Put(copies.get(), false);
  }

  size_t Count() const { return records_.size(); }

  // The setting of record `index`, its options in the forest.
  std::unique_ptr<CKeySetting> Make(size_t index) {
    const std::vector<uint8_t>& record = records_[index];
    auto setting = CreateKeySetting(&soup, record.data());
    auto* base = dynamic_cast<CKeyBaseSetting*>(setting.get());
    if (!base) __builtin_trap();  // every record here is valid
    OptionList options;
    if (base->CompileOptions(record.data(), &options)) forest.AddChildren(base->KeyId(), options);
    return setting;
  }

  Soup soup;
  KeyOptionForest forest;
  KVCache cache;
  FeatureContext context;

 private:
  SoupSlotID Slot(const char16_t* text) { return soup.Intern(text); }
  void Flags(const char16_t* key, const char16_t* params) {
    const SoupSlotID slot = Slot(key);
    forest.SetData(slot, CKeyData(slot, slot, Slot(params)));
  }

  std::vector<std::vector<uint8_t>> records_;
};

// The NUL-separated UTF-16LE texts of `data`.
std::vector<std::u16string> Texts(const uint8_t* data, size_t size) {
  std::vector<std::u16string> texts(1);
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(LoadLE16(data + i));
    if (unit == 0) {
      texts.emplace_back();
    } else {
      texts.back().push_back(unit);
    }
  }
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Printer printer;
  const std::unique_ptr<CKeySetting> setting = printer.Make(data[0] % printer.Count());
  const uint8_t options = data[1];
  printer.context.codePage = kCodePages[(options >> 2) & 3];

  std::vector<std::u16string> texts = Texts(data + 2, size - 2);
  if (texts.size() % 2) texts.emplace_back();
  const char16_t* keyword = nullptr;
  const char16_t* value = nullptr;
  for (size_t pair = 0; pair < kMostPairs && 2 * pair < texts.size(); ++pair) {
    keyword = (options & 1) ? nullptr : texts[2 * pair].c_str();
    value = (options & 2) ? nullptr : texts[2 * pair + 1].c_str();
    setting->SetFromText(&printer.soup, &printer.forest, keyword, value);
  }
  printer.cache.Put(setting.get(), false);

  if (auto* watermark = dynamic_cast<CKeyWatermarkStr*>(setting.get())) {
    const Language& language = kLanguages[options >> 6];
    watermark->PrepareResource((options & 0x10) != 0, language.id, language.code,
                               (options & 0x20) != 0, kFontPairs, std::size(kFontPairs));
  }
  ExerciseSetting(*setting, printer.context, keyword, value);
  return 0;
}
