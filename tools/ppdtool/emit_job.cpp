/*
 * Builds the PostScript text of one print job from a PPD's compiled settings and the values a user
 * chose. A Job clones the settings' key-value cache, so every change lands in the clone and never
 * in `settings.cache`. `context_` points at that clone, the shared key forest and soup, and the
 * output code page. EmitJob calls Apply for each value, then PrepareWatermark, then PostScript;
 * PostScript needs that order, because `watermark_` is only set by PrepareWatermark and decides
 * where the watermark's code goes.
 */
#include "tools/ppdtool/emit_job.h"

#include <memory>
#include <optional>

#include "compiler/cfg_settings.h"
#include "features/feature_context.h"
#include "features/key_base_setting.h"
#include "features/output_text.h"
#include "features/watermark_str.h"
#include "model/kv_cache.h"
#include "model/property_table.h"
#include "model/soup_text.h"
#include "platform/codepage.h"

namespace ppdtool {

namespace {

// Spaces are dropped before the star check, so "Page Size" becomes u"*PageSize", and "*Duplex"
// stays as it is.
std::u16string FeatureKeyword(const std::string& keyword) {
  std::u16string text = platform::Utf8ToWide(keyword);
  std::erase(text, u' ');
  if (!text.starts_with(u'*')) text.insert(text.begin(), u'*');
  return text;
}

// A narrow operation's text: a size query, then the call. Empty when it gives nothing.
template <typename Operation>
std::string Collect(Operation operation) {
  // A zero from either call gives empty text; the final c_str() copy cuts the text at its first
  // NUL, so room left over in the buffer never reaches the output.
  const uint32_t size = operation(nullptr, 0);
  if (size == 0) return {};
  std::string text(size, '\0');
  if (operation(text.data(), size) == 0) return {};
  return std::string(text.c_str());
}

// Appends `text` as whole lines: option invocations come without a line end of their own.
void AppendLines(std::string& out, const std::string& text) {
  // Empty text adds no blank line; "a" becomes "a\r\n", while "a\n" is kept unchanged.
  if (text.empty()) return;
  out += text;
  if (!text.ends_with('\n')) out += "\r\n";
}

class Job {
 public:
  // `request_` is held by reference, so the request must outlive the Job; only the cache is
  // cloned, and the key forest and soup stay shared with `settings`.
  Job(CfgSettings& settings, const EmitRequest& request)
      : settings_(settings), request_(request), cache_(settings.cache.Clone()) {
    context_.cache = cache_.get();
    context_.forest = &settings.keys;
    context_.soup = &settings.soup;
    context_.codePage = request.codePage;
  }

  // A missing feature or a refused value adds one problem line naming the keyword, never the
  // value, and leaves the cache unchanged.
  void Apply(const EmitValue& value, std::vector<std::string>& problems) {
    const std::u16string keyword = FeatureKeyword(value.keyword);
    const std::string shown = platform::WideToUtf8(keyword);
    const SoupSlotID slot = settings_.soup.InternString(keyword);
    const CKeySetting* current = slot.IsNone() ? nullptr : cache_->Get(slot);
    if (!current) {
      problems.push_back(shown + ": the PPD has no such feature");
      return;
    }
    // The edit goes to a clone so that a refused value leaves the cached setting untouched.
    const std::unique_ptr<CKeySetting> changed = current->Clone();
    const std::u16string selector =
        value.selector.empty() ? keyword.substr(1) : platform::Utf8ToWide(value.selector);
    const std::u16string text = platform::Utf8ToWide(value.value);
    if (!changed ||
        !changed->SetFromText(&settings_.soup, &settings_.keys, selector.c_str(), text.c_str())) {
      problems.push_back(shown + ": the value was refused");
      return;
    }
    // Later values for the same keyword find this setting as current, so they stack in request
    // order.
    cache_->Put(changed.get(), false);
  }

  void PrepareWatermark(std::vector<std::string>& problems) {
    const SoupSlotID slot = settings_.soup.GetPropertySlot(ZQ_PROP_WATERMARKSTR, true);
    // The cast yields null when the slot holds no CKeyWatermarkStr; a watermark with empty text
    // stays in `watermark_` but gets no prepared resource.
    watermark_ = dynamic_cast<CKeyWatermarkStr*>(slot.IsNone() ? nullptr : cache_->Get(slot));
    if (!watermark_ || watermark_->Text().empty()) return;
    const std::u16string language(SoupText(&settings_.soup, settings_.languageSlot));
    if (!watermark_->PrepareResource(request_.landscape,
                                     static_cast<uint16_t>(settings_.languageId), language.c_str(),
                                     request_.firstPageOnly, nullptr, 0)) {
      problems.push_back("*ZQ_WatermarkStr: the watermark description does not parse");
    }
  }

  // Walks the cache three times in its own order: first the job comments of all settings, then the
  // feature code of all but the watermark, then the watermark's code last. Entries that are not
  // CKeyBaseSetting are skipped.
  std::string PostScript() {
    std::string out;
    for (const auto& [slot, proxy] : *cache_) {
      const auto* setting = dynamic_cast<const CKeyBaseSetting*>(proxy.setting.get());
      if (!setting) continue;
      const std::string line = Collect([&](char* buffer, uint32_t size) {
        return setting->GetJobCommentA(&context_, buffer, size);
      });
      AppendLines(out, line);
    }
    for (const auto& [slot, proxy] : *cache_) {
      const auto* setting = dynamic_cast<const CKeyBaseSetting*>(proxy.setting.get());
      if (!setting || setting == watermark_) continue;
      AppendLines(out, FeatureCode(*setting));
    }
    if (watermark_) AppendLines(out, FeatureCode(*watermark_));
    // Page label and ordinal are the same number ("%%Page: 2 2"); when `pages` is 0 or less, no
    // page lines are written.
    for (int32_t page = 1; page <= request_.pages; ++page) {
      out += "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\r\n";
      if (watermark_) AppendLines(out, PageCode(page));
    }
    return out;
  }

 private:
  std::string FeatureCode(const CKeyBaseSetting& setting) {
    return Collect([&](char* buffer, uint32_t size) {
      return setting.GetFeatureCodeA(&context_, buffer, size);
    });
  }

  std::string PageCode(int32_t page) {
    // Same size query and fill as Collect, but in UTF-16; a failed conversion to the code page
    // gives empty text.
    const uint32_t size = watermark_->GetPageCodeW(&context_, nullptr, 0, page);
    if (size == 0) return {};
    std::u16string code(size, u'\0');
    if (watermark_->GetPageCodeW(&context_, code.data(), size, page) == 0) return {};
    return OutputTextAs<char>(code.c_str(), request_.codePage).value_or(std::string());
  }

  CfgSettings& settings_;
  const EmitRequest& request_;
  std::unique_ptr<KVCache> cache_;
  FeatureContext context_;
  CKeyWatermarkStr* watermark_ = nullptr;
};

}  // namespace

EmitResult EmitJob(CfgSettings& settings, const EmitRequest& request) {
  EmitResult result;
  Job job(settings, request);
  // Values are applied before the watermark is prepared, so a chosen watermark text is the one
  // prepared and emitted.
  for (const EmitValue& value : request.values) job.Apply(value, result.problems);
  job.PrepareWatermark(result.problems);
  result.postScript = job.PostScript();
  return result;
}

}  // namespace ppdtool
