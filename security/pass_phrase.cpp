#include "security/pass_phrase.h"

#include "platform/codepage.h"
#include "platform/settings.h"

namespace {

// Stored settings written with the default configuration carry texts enciphered under this.
constexpr char kBuiltInPassPhrase[] = "5B0E7A4F-D2A1-4c6b-9E07-3F1A6D84C5B2";

}  // namespace

const std::u16string& PasswordPassPhrase() {
  static const std::u16string phrase = [] {
    const auto& configured = platform::GetSettings().passPhrase;
    return platform::Utf8ToWide(configured ? *configured : kBuiltInPassPhrase);
  }();
  return phrase;
}
