// Free-text features (a user name, an account, a comment) up to a length the PPD fixes,
// with a default text, a feature-code template and a job-comment template from the PPD.
// CKeyCustPrintSz emits a fixed print-size procedure call; CKeyHuemasterBiDi carries the
// colour-management values the controller reports, which may start with a UTF-8
// byte-order mark, and emits them under the keyword without its "~".
#pragma once

#include <string>

#include "features/key_base_setting.h"

class CBaseSoup;

class CKeyNoteSetting : public CKeyBaseSetting {
 public:
  CKeyNoteSetting(SoupSlotID keyId, std::u16string text, SoupSlotID defaultTextId,
                  SoupSlotID templateId, SoupSlotID commentTemplateId, int32_t maxLength);
  ~CKeyNoteSetting() override;

  // From a note record (kind 3): the ids and maximum length, the default text (uncut) as
  // the text. Null for another or no record.
  static std::unique_ptr<CKeyNoteSetting> Create(CBaseSoup* soup, const uint8_t* record);

  std::unique_ptr<CKeySetting> Clone() const override;
  using CKeySetting::operator==;
  using CKeySetting::operator!=;
  // Same class, key and value id, and the same text unit for unit.
  bool IsEqual(const CKeySetting* other) const override;
  // With a soup the compact form: 4 bytes, the slot of the text (interned, also by a size
  // query). Without one the full form: maximum length x 2 bytes, the text's UTF-16LE units
  // zero-padded.
  uint32_t GetBinary(CBaseSoup* soup, uint8_t* buffer, uint32_t size) const override;
  // Reads the form GetBinary writes: the compact form stores the text slot, the full form
  // the text (up to its first NUL, at most maximum length units). Then, with a soup that
  // holds strings and a text slot, the text becomes that slot's string.
  uint32_t SetBinary(CBaseSoup* soup, const uint8_t* buffer, uint32_t size) override;
  // Key keyword and text. 0 without soup or key text.
  uint32_t GetText(CBaseSoup* soup, char16_t* buffer, uint32_t size) const override;
  // The first maximum-length units of `value` become the text. 0 without soup or text.
  int SetFromText(CBaseSoup* soup, KeyOptionForest* forest, const char16_t* keyword,
                  const char16_t* value) override;
  const char16_t* GetCodeTemplate(FeatureContext* context) const override;
  // The job comment line: the secure-print line of the key's parameters, else the comment
  // template, filled with the text (job_comments.h).
  uint32_t GetJobCommentW(FeatureContext* context, char16_t* buffer, uint32_t size) const override;
  uint32_t GetJobCommentA(FeatureContext* context, char* buffer, uint32_t size) const override;
  // The feature block naming the text, its code the template with the text substituted as
  // a PostScript string. Keys with "Encrypt" or "AESEncrypt" emit the text enciphered
  // (through the OEM plug-in); keys with "Member", "Resume", "TimeToPrint" or "NoSetupTxt"
  // emit nothing, as does a template with an empty text.
  uint32_t GetFeatureCodeW(FeatureContext* context, char16_t* buffer, uint32_t size) const override;
  uint32_t GetFeatureCodeA(FeatureContext* context, char* buffer, uint32_t size) const override;
  int CompileOptions(const uint8_t* record, OptionList* options) const override;
  // Slots 20 and 21.
  virtual bool operator==(const CKeyNoteSetting* other) const;
  virtual bool operator!=(const CKeyNoteSetting* other) const;

  const std::u16string& Text() const { return text_; }
  SoupSlotID TextSlot() const { return textSlot_; }
  SoupSlotID DefaultTextId() const { return defaultTextId_; }
  SoupSlotID TemplateId() const { return templateId_; }
  SoupSlotID CommentTemplateId() const { return commentTemplateId_; }
  int32_t MaxLength() const { return maxLength_; }

 protected:
  // A copy of `note` with no text slot, for the special classes.
  CKeyNoteSetting(const CKeyNoteSetting& note, SoupSlotID textSlot);
  CKeyNoteSetting(const CKeyNoteSetting&) = default;

  // Stores the first maximum-length units of `text`.
  void SetText(std::u16string_view text);
  // The code page of the text and templates: UTF-8 when the PPD's "*QRVSpecialOption"
  // "*ZQUTF8_Version" is 3 or more and the key carries "UTF8", else the context's.
  uint32_t OutputCodePage(FeatureContext* context) const;
  // The feature code of `key` valued `value` after the parameter tests of this setting's
  // key: the enciphered forms, the keys that emit nothing, then the plain block. `value`
  // is the wide value; `valueOut` the same converted for output.
  template <typename Char>
  uint32_t FlaggedFeatureCode(FeatureContext* context, const std::basic_string<Char>& key,
                              const std::u16string& value, const std::basic_string<Char>& valueOut,
                              const std::basic_string<Char>* templ, Char* buffer,
                              uint32_t size) const;

  std::u16string text_;

 private:
  template <typename Char>
  uint32_t FeatureCode(FeatureContext* context, Char* buffer, uint32_t size) const;

  SoupSlotID textSlot_;
  SoupSlotID defaultTextId_;
  SoupSlotID templateId_;
  SoupSlotID commentTemplateId_;
  int32_t maxLength_;
};

// "*CustomPrintSize": the block calls KWVQRVsetpageproperties with the print size, when the
// printer defines it; a text of "False" emits nothing.
class CKeyCustPrintSz : public CKeyNoteSetting {
 public:
  explicit CKeyCustPrintSz(const CKeyNoteSetting& note);
  ~CKeyCustPrintSz() override;
  static std::unique_ptr<CKeyCustPrintSz> Create(CBaseSoup* soup, const uint8_t* record);

  std::unique_ptr<CKeySetting> Clone() const override;
  uint32_t GetFeatureCodeW(FeatureContext* context, char16_t* buffer, uint32_t size) const override;
  uint32_t GetFeatureCodeA(FeatureContext* context, char* buffer, uint32_t size) const override;

 private:
  template <typename Char>
  uint32_t FeatureCode(FeatureContext* context, Char* buffer, uint32_t size) const;
};

// "*~ZQSimulation", "*~ZQRGBOverride", "*~ZQColorRendDict", "*~ZQOutProfile".
class CKeyHuemasterBiDi : public CKeyNoteSetting {
 public:
  explicit CKeyHuemasterBiDi(const CKeyNoteSetting& note);
  ~CKeyHuemasterBiDi() override;
  static std::unique_ptr<CKeyHuemasterBiDi> Create(CBaseSoup* soup, const uint8_t* record);

  std::unique_ptr<CKeySetting> Clone() const override;
  // A UTF-8 byte-order mark read as the three Latin-1 characters at the start of the text
  // is stored as the six letters "EFBBBF".
  int SetFromText(CBaseSoup* soup, KeyOptionForest* forest, const char16_t* keyword,
                  const char16_t* value) override;
  // The low byte of each unit, without code-page conversion.
  std::unique_ptr<char[]> ToNarrow(const char16_t* text) const override;
  // Under the keyword without its second character, with a leading "EFBBBF" turned back
  // into the byte-order mark (so the narrow form starts with the UTF-8 mark bytes).
  uint32_t GetFeatureCodeW(FeatureContext* context, char16_t* buffer, uint32_t size) const override;
  uint32_t GetFeatureCodeA(FeatureContext* context, char* buffer, uint32_t size) const override;

 private:
  template <typename Char>
  uint32_t FeatureCode(FeatureContext* context, Char* buffer, uint32_t size) const;
};
