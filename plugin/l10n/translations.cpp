// The translation file beside the plug-in: one section per language (upper-case name), one key per
// string id, UTF-8 values.
#include "plugin/l10n/translations.h"

#include "platform/ansi_codepage.h"
#include "platform/unicode_case.h"
#include "platform/utf.h"

namespace lexovar {

void TTranslations::Open(const std::string& path) { FTranslations = std::make_unique<TTntIniFile>(path); }

void TTranslations::Close() { FTranslations.reset(); }

std::u16string TTranslations::Translate(std::u16string_view id) const {
  if (!FTranslations || FLanguage.empty()) return std::u16string(MissingTranslation);
  // The direct file gives the bytes through the code page; back through it they are the
  // file's UTF-8 again.
  return Utf8ToUtf16OrEmpty(ToAnsi(FTranslations->ReadString(FLanguage, id, MissingTranslation)));
}

void TTranslations::SetLanguage(std::u16string_view name) {
  std::u16string upper = UpperUnits(name);
  if (FTranslations && !upper.empty() && FTranslations->SectionExists(upper)) FLanguage = std::move(upper);
}

void TTranslations::ChooseStartLanguage(std::u16string_view hostLanguage) {
  SetLanguage(hostLanguage);
  if (FLanguage.empty()) FLanguage = DefaultLanguage;
}

}  // namespace lexovar
