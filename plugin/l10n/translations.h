// The translation file beside the plug-in: one section per language (upper-case name), one key
// per string id, UTF-8 values. The language follows the host's.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "plugin/l10n/ini_files.h"

namespace lexovar {

// What any id that the current language lacks reads as.
inline constexpr std::u16string_view MissingTranslation = u"No such string in translations file";
inline constexpr std::u16string_view DefaultLanguage = u"ENGLISH";

class TTranslations {
 public:
  // Opens the file (a missing file is no error: every lookup then gives MissingTranslation).
  void Open(const std::string& path);
  // Drops the file; the language stays for the next Open.
  void Close();
  bool IsOpen() const { return FTranslations != nullptr; }

  // The id's text in the current language, decoded from UTF-8 (ill-formed UTF-8 reads as the
  // empty text); MissingTranslation when the file, the language or the id is missing.
  std::u16string Translate(std::u16string_view id) const;
  // Takes the name in upper case as the language when the file has such a section holding at
  // least one key; otherwise the language stays as it was.
  void SetLanguage(std::u16string_view name);
  // The choice at start: the host's language if the file knows it, else ENGLISH when no
  // language was chosen yet.
  void ChooseStartLanguage(std::u16string_view hostLanguage);
  const std::u16string& Language() const { return FLanguage; }

 private:
  std::unique_ptr<TTntIniFile> FTranslations;
  std::u16string FLanguage;
};

}  // namespace lexovar
