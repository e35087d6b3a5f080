// Setting records as a cache file holds them, made into feature settings by CreateKeySetting:
// the factory, the record readers and every operation of each setting made must stay inside
// the bytes the record states and the buffers they are given.
//
// Input: one control byte (bits 0-1: records - 1; bit 2: null texts; bits 3-4: code page),
// then the records, each as long as its size field states (cut to what is left), then the
// keyword and the value for SetFromText as UTF-16LE, split at the first NUL.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/little_endian.h"
#include "features/feature_context.h"
#include "features/key_base_setting.h"
#include "features/key_setting_factory.h"
#include "fuzz/features_exercise.h"
#include "model/forests.h"
#include "model/key_setting.h"
#include "model/kv_cache.h"
#include "model/property_table.h"
#include "model/str_soup.h"

namespace {

// The soup a record's slots point into, slot n being entry n: keys of every class, option
// names, templates, default texts and parameter strings.
constexpr const char16_t* kSoupTexts[] = {
    u"*PageSize",  // 0
    u"A4",         // 1
    u"Letter",     // 2
    u"<</PageSize [595 842]>> setpagedevice",
    u"*ZQNote",                                          // 4
    u"(<key>) show",                                     // 5
    u"%%ZQNote: <key>",                                  // 6
    u"default text",                                     // 7
    u"*ZQSecret",                                        // 8
    u"*ZQMember",                                        // 9
    u"*ZQBookMargin",                                    // 10
    u"<key> setmargin",                                  // 11
    u"*ZQBookSpine",                                     // 12
    u"*ZQMixedMedia",                                    // 13
    u"5-10",                                             // 14
    u"UTF8",                                             // 15
    u"Encrypt",                                          // 16
    u"Member",                                           // 17
    u"NoMin",                                            // 18
    u"0,0,128,128,128,0,0,0,450,0,0,72,Helvetica,COPY",  // 19
    u"\u00ef\u00bb\u00bfsRGB",                           // 20
    u"False",                                            // 21
    u"<<",                                               // 22
    u"*Duplex",                                          // 23
    u"None",                                             // 24
    u"DuplexNoTumble",                                   // 25
    u"<</Duplex true>> setpagedevice",
};

// Keys of their own classes, interned after the texts above (slots 27 on, in this order).
constexpr int32_t kSpecialProperties[] = {
    ZQ_PROP_UICUSTOMPRINTSIZE,
    ZQ_PROP_BIDI_ZQSimulation,
    ZQ_PROP_BIDI_ZQRGBOverride,
    ZQ_PROP_BIDI_ZQColorRendDict,
    ZQ_PROP_BIDI_ZQOutProfile,
    ZQ_LOCAL_PROP_SCALE,
    ZQ_NUMCOPIES,
    ZQ_PROP_WATERMARKSTR,
    ZQ_PROP_ZQUSERAUTHPWD,
    ZQ_PROP_ZQUSERAUTHNAME,
    ZQ_PROP_JPNUMCOPIES,
    ZQ_PROP_PPXFLAGS,
};

constexpr uint32_t kCodePages[] = {platform::kCodePageThreadAnsi, 1252, 65001, 932};

using Soup = CStrSoupTmplt<LessSensitive>;

struct Printer {
  Printer() {
    for (const char16_t* text : kSoupTexts) soup.Intern(text);
    for (const int32_t property : kSpecialProperties) soup.GetPropertySlot(property, true);
    // Every other keyword the settings look up, so that no lookup adds a string: a record's
    // slot past the end would otherwise name it between a size query and its fill.
    for (int32_t property = kFirstPropertyId; property <= kLastPropertyId; ++property) {
      soup.GetPropertySlot(property, true);
    }
    const auto flags = [&](const char16_t* key, const char16_t* params) {
      const SoupSlotID slot = soup.Intern(key);
      forest.SetData(slot, CKeyData(slot, slot, soup.Intern(params)));
    };
    flags(u"*ZQNote", u"UTF8");
    flags(u"*ZQSecret", u"Encrypt");
    flags(u"*ZQMember", u"Member");
    flags(u"*ZQBookMargin", u"NoMin");
    context.cache = &cache;
    context.forest = &forest;
    context.soup = &soup;
  }

  Soup soup;
  KeyOptionForest forest;
  KVCache cache;
  FeatureContext context;
};

// An exactly sized copy of the next record, its size field cut to the bytes left.
std::unique_ptr<uint8_t[]> NextRecord(const uint8_t*& data, size_t& size) {
  if (size < 4) return nullptr;
  size_t length = LoadLE16(data + 2);
  if (length < 4) length = 4;
  if (length > size) length = size;
  auto record = std::make_unique<uint8_t[]>(length);
  std::memcpy(record.get(), data, length);
  if (LoadLE16(record.get() + 2) > length)
    StoreLE16(record.get() + 2, static_cast<uint16_t>(length));
  data += length;
  size -= length;
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = *data++;
  --size;
  Printer printer;
  printer.context.codePage = kCodePages[(control >> 3) & 3];

  std::vector<std::unique_ptr<uint8_t[]>> records;
  std::vector<std::unique_ptr<CKeySetting>> settings;
  for (int i = 0; i <= (control & 3); ++i) {
    auto record = NextRecord(data, size);
    if (!record) break;
    auto setting = CreateKeySetting(&printer.soup, record.get());
    if (auto* base = dynamic_cast<CKeyBaseSetting*>(setting.get())) {
      OptionList options;
      if (base->CompileOptions(record.get(), &options)) {
        printer.forest.AddChildren(base->KeyId(), options);
      }
      SlotList ids;
      base->CompileValueList(record.get(), &ids);
    }
    if (setting) {
      printer.cache.Put(setting.get(), false);
      settings.push_back(std::move(setting));
    }
    records.push_back(std::move(record));
  }
  if (settings.empty()) return 0;

  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(LoadLE16(data + 2 * i));
  const char16_t* keyword = text.c_str();
  const char16_t* value = keyword + std::char_traits<char16_t>::length(keyword);
  if (value < text.c_str() + text.size()) ++value;
  if (control & 4) keyword = value = nullptr;

  for (const auto& setting : settings) ExerciseSetting(*setting, printer.context, keyword, value);
  return 0;
}
