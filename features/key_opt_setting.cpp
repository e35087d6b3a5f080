/*
 * Builds pick-one settings from option records and turns those records into option lists and
 * value-id lists. Every entry point first runs IsOptionRecord, which checks the record kind and
 * that the record's stated size reaches past both the option rows and the 2-byte value ids that
 * follow them. A count that reads negative is taken as zero. Instances come from a per-thread
 * block cache. Feature code is the chosen option's invocation, looked up through the context's
 * soup and forest and converted to the requested character type.
 */
#include "features/key_opt_setting.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory_resource>
#include <utility>
#include <vector>

#include "common/thread_block_cache.h"
#include "features/feature_code.h"
#include "features/feature_context.h"
#include "features/output_text.h"
#include "model/option_util.h"
#include "model/record_layout.h"

namespace {

// Reads a 16-bit count field and treats any negative value as 0, so a count of -3 yields no rows
// and no ids.
size_t CountAt(const uint8_t* record, size_t offset) {
  return static_cast<size_t>(std::max<int16_t>(RecordInt16(record, offset), 0));
}

// Value ids start right after the option rows, at the header size plus the row size times the row
// count.
size_t ValueIdsOffset(const uint8_t* record) {
  return PPDParser::kOptionHeaderSize +
         PPDParser::kOptionRowSize * CountAt(record, PPDParser::kOptionRowCountOffset);
}

// A record of kind 0 whose stated size covers its option entries and value ids.
bool IsOptionRecord(const uint8_t* record) {
  return IsRecordOf(record, kOptionRecord, PPDParser::kOptionHeaderSize) &&
         RecordHolds(record, ValueIdsOffset(record) +
                                 2 * CountAt(record, PPDParser::kOptionValueCountOffset));
}

}  // namespace

CKeyOptSetting::CKeyOptSetting(SoupSlotID keyId, SoupSlotID optionId)
    : CKeyBaseSetting(keyId, optionId) {}

CKeyOptSetting::~CKeyOptSetting() = default;

std::unique_ptr<CKeyOptSetting> CKeyOptSetting::Create(const uint8_t* record) {
  if (!IsOptionRecord(record)) return nullptr;
  return std::make_unique<CKeyOptSetting>(RecordKey(record),
                                          RecordSlot(record, PPDParser::kOptionDefaultOffset));
}

std::unique_ptr<CKeySetting> CKeyOptSetting::Clone() const {
  return std::make_unique<CKeyOptSetting>(*this);
}

namespace {

using OptionSettingBlocks = ThreadBlockCache<sizeof(CKeyOptSetting)>;

}  // namespace

// Only requests of exactly this class's size use the cache. A larger derived class that inherits
// this operator falls back to the global allocator.
void* CKeyOptSetting::operator new(size_t size) {
  return size == sizeof(CKeyOptSetting) ? OptionSettingBlocks::Take() : ::operator new(size);
}

// Must repeat operator new's size test so that each block goes back to the allocator it came from.
void CKeyOptSetting::operator delete(void* block, size_t size) noexcept {
  if (size == sizeof(CKeyOptSetting)) {
    OptionSettingBlocks::Give(block);
  } else {
    ::operator delete(block);
  }
}

const char16_t* CKeyOptSetting::GetCodeTemplate(FeatureContext* context) const {
  if (!context || !context->soup || valueId_.IsNone()) return nullptr;
  return COptionUtil(context->soup, context->forest).GetOptionValue(keyId_, valueId_);
}

template <typename Char>
uint32_t CKeyOptSetting::FeatureCode(FeatureContext* context, Char* buffer, uint32_t size) const {
  const char16_t* invocation = GetCodeTemplate(context);
  // An empty invocation produces no code, the same as a missing one.
  if (!invocation || !*invocation) return 0;
  const auto code = OutputTextAs<Char>(invocation, context->codePage);
  return code ? CopyOut(*code, buffer, size) : 0;
}

uint32_t CKeyOptSetting::GetFeatureCodeW(FeatureContext* context, char16_t* buffer,
                                         uint32_t size) const {
  return FeatureCode(context, buffer, size);
}

uint32_t CKeyOptSetting::GetFeatureCodeA(FeatureContext* context, char* buffer,
                                         uint32_t size) const {
  return FeatureCode(context, buffer, size);
}

int CKeyOptSetting::CompileOptions(const uint8_t* record, OptionList* options) const {
  if (!IsOptionRecord(record)) return 0;
  // A null list still reports success once the record is valid, so callers can validate a record
  // without collecting its options.
  if (!options) return 1;
  const SoupSlotID key = RecordKey(record);
  const size_t count = CountAt(record, PPDParser::kOptionRowCountOffset);
  // Address of option row i. IsOptionRecord has already checked that all count rows lie inside the
  // record.
  const auto entry = [record](size_t i) {
    return record + PPDParser::kOptionHeaderSize + PPDParser::kOptionRowSize * i;
  };
  // Only the first entry of a name makes an option. Sorting (name, entry) pairs finds the
  // first of each name without a node per name.
  // The scratch lists of a typical record fit on the stack; only huge ones allocate.
  std::array<std::byte, 4096> scratchBytes;
  // Nothing is freed until the function returns. Beyond the 4096 stack bytes, the resource draws
  // on its upstream allocator.
  std::pmr::monotonic_buffer_resource scratch(scratchBytes.data(), scratchBytes.size());
  std::pmr::vector<std::pair<SoupSlotID, size_t>> names(&scratch);
  names.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const SoupSlotID name = RecordSlot(entry(i), 0);
    if (!name.IsNone()) names.emplace_back(name, i);
  }
  // Pairs sort by name and then by entry index, so within each run of equal names the lowest index
  // comes first. Example: names A, B, A at entries 0, 1, 2 sort to (A,0), (A,2), (B,1), which
  // marks entries 0 and 1.
  std::sort(names.begin(), names.end());
  std::pmr::vector<bool> isFirst(count, false, &scratch);
  for (size_t j = 0; j < names.size(); ++j) {
    if (j == 0 || names[j].first != names[j - 1].first) isFirst[names[j].second] = true;
  }
  OptionList compiled;
  compiled.reserve(names.size());
  // Walking the entries in index order keeps the output in record order rather than name order.
  for (size_t i = 0; i < count; ++i) {
    if (!isFirst[i]) continue;
    // Each row holds four 2-byte slots: the name at 0, the translation at 2, the invocation at 4
    // and the parameters at 6.
    const SoupSlotID name = RecordSlot(entry(i), 0);
    const SoupSlotID translation = RecordSlot(entry(i), 2);
    const SoupSlotID invocation = RecordSlot(entry(i), 4);
    const SoupSlotID params = RecordSlot(entry(i), 6);
    const CKeyOptSetting option(key, name);
    compiled.emplace_back(&option, translation.IsNone() ? name : translation, invocation,
                          params.IsNone() ? invocation : params);
  }
  // An empty list takes the compiled options by swap. A non-empty list gets them appended after
  // its existing entries.
  if (options->empty()) {
    options->swap(compiled);
  } else {
    for (COptData& option : compiled) options->push_back(std::move(option));
  }
  return 1;
}

int CKeyOptSetting::CompileValueList(const uint8_t* record, SlotList* ids) const {
  if (!IsOptionRecord(record)) return 0;
  const size_t count = CountAt(record, PPDParser::kOptionValueCountOffset);
  const size_t first = ValueIdsOffset(record);
  // IsOptionRecord has already bounds-checked these ids. A null list only validates the record.
  if (ids) {
    for (size_t i = 0; i < count; ++i) ids->push_back(RecordSlot(record, first + 2 * i));
  }
  return 1;
}
