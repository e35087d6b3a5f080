// Turning a PPD into its compiled settings, rebuilding the live objects from feature
// sections, and the lazy accessors that load a driver's settings from its cache file or,
// when that fails, by compiling.
#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <vector>

#include "common/diagnostic.h"
#include "compiler/cfg_settings.h"
#include "compiler/constraints_compile.h"
#include "compiler/constraints_context.h"
#include "compiler/constraints_section.h"
#include "features/key_base_setting.h"
#include "features/key_setting_factory.h"
#include "model/feature_section.h"
#include "model/forests.h"
#include "model/property_table.h"
#include "model/record_layout.h"
#include "platform/codepage.h"
#include "ppd/ppd_settings.h"

namespace {

// The feature sections in the order they are loaded; keys of a later section replace the
// default settings of an earlier one.
constexpr std::array<uint32_t, 7> kFeatureLoadOrder = {0, 1, 2, 5, 3, 4, 6};
constexpr uint32_t kFeatureLoadCount = kFeatureLoadOrder.size();

// The constraint sections: the custom print size and the page size constrain one choice
// under two keywords, and each section stores both under one of them.
struct ConstraintSectionRule {
  uint32_t section;
  int32_t fromProperty;
  int32_t toProperty;
};
constexpr std::array<ConstraintSectionRule, 2> kConstraintSections = {{
    {11, ZQ_PROP_ZQPRINTSIZE, ZQ_PROP_PAGESIZE},
    {12, ZQ_PROP_PAGESIZE, ZQ_PROP_ZQPRINTSIZE},
}};

// Adds the key of `record`, made into `setting`, with its options to `keys`.
void AddKey(KeyOptionForest& keys, const CKeySetting& setting, const uint8_t* record) {
  const SoupSlotID key = setting.KeyId();
  SoupSlotID translation = RecordSlot(record, PPDParser::kRecordTranslationOffset);
  if (translation.IsNone()) translation = key;
  const CKeyData data(key, translation, RecordSlot(record, PPDParser::kRecordParamsOffset), 0);
  OptionList options;
  if (const auto* base = dynamic_cast<const CKeyBaseSetting*>(&setting)) {
    base->CompileOptions(record, &options);
  }
  keys.SetData(key, data);
  if (!options.empty()) keys.AddChildren(key, std::move(options));
}

// Slots above this cannot be stored in a section, whose ids are signed 16-bit.
constexpr uint32_t kMaxSectionStrings = 32768;

// Records why the compile of `s` stops here; 0, the compile's result.
int Fail(const CfgSettings& s, Diagnostics* diagnostics, Diagnostic::Kind kind,
         std::string message) {
  if (diagnostics) diagnostics->Error(kind, platform::WideToUtf8(s.ppdPath), 0, std::move(message));
  return 0;
}

// Whether every string of the soup has a slot the sections can store. Beyond that, texts
// would be stored as absent and features would lose their names.
bool SoupFits(const CfgSettings& s, Diagnostics* diagnostics) {
  const uint32_t count = s.soup.GetCount();
  if (count <= kMaxSectionStrings) return true;
  Fail(s, diagnostics, Diagnostic::Kind::kLimit,
       "the PPD needs " + std::to_string(count) +
           " distinct strings; compiled settings hold at most " +
           std::to_string(kMaxSectionStrings));
  return false;
}

// Compiles and writes the cache file. A cache file that cannot be written costs the next
// process a compile, nothing more: the settings are used all the same.
bool CompileAndStore(CfgSettings& settings, Diagnostics* diagnostics) {
  if (!settings.Compile(diagnostics)) return false;
  settings.WriteCache(diagnostics);
  return true;
}

// The steps of a compile; 0 at the first that fails, leaving what was built so far. The
// parse and the constraints say themselves why they fail.
int CompileSteps(CfgSettings& s, Diagnostics* diagnostics) {
  using Kind = Diagnostic::Kind;
  PPDParser::CPPDSettings parser(s.ppdPlugIn, diagnostics);
  s.FreeSection(kSectionCount);
  if (!parser.LoadSource(s.ppdPath)) return 0;
  // The extensions PPD follows the PPD, read in the language the PPD selected.
  if (s.extensionsName && !parser.LoadSource(s.extensionsName, s.languagePlugIn)) return 0;
  if (!parser.Group()) return Fail(s, diagnostics, Kind::kSyntax, "grouping failed");
  if (s.soup.InternString(parser.languageCode).IsNone()) {
    return Fail(s, diagnostics, Kind::kLimit, "the language code could not be stored");
  }
  if (!s.BuildFeatureSections(&parser)) {
    return Fail(s, diagnostics, Kind::kLimit, "the feature records could not be built");
  }
  if (!SoupFits(s, diagnostics)) return 0;
  if (!s.LoadSections(kFeatureLoadOrder.data(), kFeatureLoadCount)) {
    return Fail(s, diagnostics, Kind::kLimit, "the feature records could not be loaded");
  }

  const PPDParser::ConstraintContext context(s.soup, s.cache, s.keys,
                                             CfgSettings::InternForSection);
  ConstraintForest constraints;
  const size_t findings = diagnostics ? diagnostics->all().size() : 0;
  if (!PPDParser::CompileConstraints(context, parser, constraints)) {
    // The constraints say why, unless memory ran out.
    const bool said =
        diagnostics &&
        std::any_of(diagnostics->all().begin() + findings, diagnostics->all().end(),
                    [](const auto& d) { return d.severity == Diagnostic::Severity::kError; });
    return said ? 0 : Fail(s, diagnostics, Kind::kLimit, "out of memory compiling the constraints");
  }
  for (const auto& [section, from, to] : kConstraintSections) {
    // Built once into bytes, rather than once to size the block and again to fill it.
    const std::vector<uint8_t> bytes =
        PPDParser::ConstraintSectionBytes(s.soup, s.keys, constraints, from, to);
    if (bytes.empty() || !s.AllocSection(section, static_cast<uint32_t>(bytes.size()))) {
      return Fail(s, diagnostics, Kind::kLimit, "the constraint records could not be built");
    }
    std::copy(bytes.begin(), bytes.end(), s.sections[section].block.get());
  }

  // The soup is saved last, so that it holds every text the sections above refer to.
  if (!SoupFits(s, diagnostics)) return 0;
  if (!s.SaveSoupSection()) {
    return Fail(s, diagnostics, Kind::kLimit, "the string table could not be saved");
  }
  if (!s.BuildValueSections()) {
    return Fail(s, diagnostics, Kind::kLimit, "the default values could not be stored");
  }
  s.codePage = static_cast<int>(parser.codePage);
  s.languageId = parser.language;
  s.languageSlot = s.soup.InternString(parser.languageCode);
  return 1;
}

}  // namespace

int CfgSettings::Compile(Diagnostics* diagnostics) {
  if (!valid) {
    if (diagnostics) diagnostics->Error(Diagnostic::Kind::kFile, {}, 0, "no PPD to compile");
    return 0;
  }
  // A soup loaded earlier keeps its strings: callers may hold their slots.
  const bool soupWasEmpty = soup.GetCount() == 0;
  try {
    if (CompileSteps(*this, diagnostics)) return 1;
  } catch (const std::bad_alloc&) {
    Fail(*this, diagnostics, Diagnostic::Kind::kLimit, "out of memory");
  } catch (const std::exception& error) {
    Fail(*this, diagnostics, Diagnostic::Kind::kLimit, error.what());
  }
  // A failed compile leaves no live settings behind, so that the next use tries again.
  cache.Clear();
  keys.Clear();
  if (soupWasEmpty) soup.Clear();
  return 0;
}

int CfgSettings::LoadSection(uint32_t section, KVCache* into, KeyOptionForest* intoKeys) {
  if (!valid || !IsFeatureSection(section) || !sections[section].IsPresent()) return 0;
  const auto view =
      FeatureSectionView::Check(sections[section].block.get(), sections[section].size);
  if (!view) return 0;
  try {
    for (uint32_t index = 0; index < view->RecordCount(); ++index) {
      const uint8_t* record = view->Record(index);
      std::unique_ptr<CKeySetting> setting = CreateKeySetting(&soup, record);
      if (!setting) continue;
      if (intoKeys) AddKey(*intoKeys, *setting, record);
      if (into) into->Adopt(std::move(setting));
    }
  } catch (const std::exception&) {
    return 0;
  }
  return 1;
}

int CfgSettings::LoadSections(const uint32_t* list, uint32_t count) {
  if (!valid) return 0;
  cache.Clear();
  keys.Clear();
  // Room for a key per record up front, rather than growing the cache and the forest step
  // by step. Only a hint: without the memory, they grow as needed.
  size_t records = 0;
  for (uint32_t i = 0; list && i < count; ++i) {
    if (!IsFeatureSection(list[i]) || !sections[list[i]].IsPresent()) continue;
    const auto view =
        FeatureSectionView::Check(sections[list[i]].block.get(), sections[list[i]].size);
    if (view) records += view->RecordCount();
  }
  try {
    cache.Reserve(records);
    keys.Reserve(records);
  } catch (const std::bad_alloc&) {
  }
  int loaded = list && count > 0;
  for (uint32_t i = 0; list && i < count; ++i) {
    if (!LoadSection(list[i], &cache, &keys)) loaded = 0;
  }
  return loaded;
}

CBaseSoup* CfgSettings::GetSoup(Diagnostics* diagnostics) {
  if (!valid) return nullptr;
  if (soup.GetCount() > 0) return &soup;
  CfgSection& saved = sections[kSoupSection];
  bool compiled = false;
  if (!saved.IsPresent() && ReadSectionsKeeping(&kSoupSection, 1, true, diagnostics) == 0) {
    if (!CompileAndStore(*this, diagnostics)) return nullptr;
    compiled = true;
  }
  if (saved.IsPresent() && soup.Load(saved.block.get(), saved.size)) return &soup;
  // A soup block from a current cache file that does not load is damaged; left as it is,
  // it would fail every process until the PPD changes. A compile replaces the file.
  if (!compiled && diagnostics) {
    diagnostics->Warning(Diagnostic::Kind::kCache, platform::WideToUtf8(cachePath), 0,
                         "damaged settings cache, not used: the soup of section 10 does not load");
  }
  if (!compiled && CompileAndStore(*this, diagnostics) &&
      soup.Load(saved.block.get(), saved.size)) {
    return &soup;
  }
  return nullptr;
}

KVCache* CfgSettings::GetCache(Diagnostics* diagnostics) {
  if (!valid) return nullptr;
  if (!cache.IsEmpty()) return &cache;
  // The missing feature sections, and the soup when it is still to be loaded, come from one
  // reading of the cache file.
  std::array<uint32_t, kFeatureLoadCount + 1> missing;
  uint32_t missingCount = 0;
  for (const uint32_t section : kFeatureLoadOrder) {
    if (!sections[section].IsPresent()) missing[missingCount++] = section;
  }
  if (missingCount > 0 && soup.GetCount() == 0 && !sections[kSoupSection].IsPresent()) {
    missing[missingCount++] = kSoupSection;
  }
  // A compile rebuilds every section at once; it is tried once, when any section is missing.
  if (missingCount > 0 && ReadSections(missing.data(), missingCount, diagnostics) < missingCount) {
    CompileAndStore(*this, diagnostics);
  }
  bool allPresent = true;
  for (const uint32_t section : kFeatureLoadOrder) {
    allPresent = allPresent && sections[section].IsPresent();
  }
  const bool loaded = allPresent && GetSoup(diagnostics) &&
                      LoadSections(kFeatureLoadOrder.data(), kFeatureLoadCount);
  keptCacheFile_ = {};  // a file GetSoup kept and nothing used
  return loaded ? &cache : nullptr;
}
