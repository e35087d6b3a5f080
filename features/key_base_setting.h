// The common base of every concrete feature setting. It adds no field to CKeySetting; it
// adds the operations that turn a setting into PostScript (feature code, job comments, page
// code), the narrow conversion of texts for output, and the compiling of a setting record
// into the options of the key forest.
//
// Slots 10 to 19, after the ten of CKeySetting. Every operation that fills a buffer follows
// the size-query rule of CKeySetting: a null buffer asks for the size needed; wide sizes are
// in UTF-16 units and narrow sizes in bytes, terminators included.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/forests.h"
#include "model/key_setting.h"

struct FeatureContext;

// The options a record gives its key, and the ids of its value statements.
using OptionList = KeyOptionForest::ChildList;
using SlotList = std::vector<SoupSlotID>;

class CKeyBaseSetting : public CKeySetting {
 public:
  CKeyBaseSetting(SoupSlotID keyId, SoupSlotID valueId);
  ~CKeyBaseSetting() override;

  // 10: a new narrow copy of `text` in the thread's ANSI code page; null for null text.
  virtual std::unique_ptr<char[]> ToNarrow(const char16_t* text) const;
  // 11: the feature-code template, owned by the context's soup; null here.
  virtual const char16_t* GetCodeTemplate(FeatureContext* context) const;
  // 12, 13: the job comment line; 0 here.
  virtual uint32_t GetJobCommentW(FeatureContext* context, char16_t* buffer, uint32_t size) const;
  virtual uint32_t GetJobCommentA(FeatureContext* context, char* buffer, uint32_t size) const;
  // 14, 15: the PostScript feature code; 0 here.
  virtual uint32_t GetFeatureCodeW(FeatureContext* context, char16_t* buffer, uint32_t size) const;
  virtual uint32_t GetFeatureCodeA(FeatureContext* context, char* buffer, uint32_t size) const;
  // 16: 0 in every class.
  virtual uint32_t GetReservedCode() const;
  // 17: the code of one page; 0 here.
  virtual uint32_t GetPageCodeW(FeatureContext* context, char16_t* buffer, uint32_t size,
                                int32_t pageNumber) const;
  // 18: appends the options that `record` gives the key to `options`. Classes without
  // options answer 1 for a record and 0 for none.
  virtual int CompileOptions(const uint8_t* record, OptionList* options) const = 0;
  // 19: appends the ids of the record's value statements to `ids`; 1 and nothing here.
  virtual int CompileValueList(const uint8_t* record, SlotList* ids) const;

 protected:
  CKeyBaseSetting(const CKeyBaseSetting&) = default;
  CKeyBaseSetting& operator=(const CKeyBaseSetting&) = default;
};
