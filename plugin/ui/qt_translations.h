// Qt's own texts (the buttons of message boxes, the file dialogs) in the plug-in's language: Qt's
// catalogue for that language is installed into the host's application while the plug-in runs
// and taken out when the language changes or the plug-in stops.
#pragma once

#include <memory>
#include <string_view>

class QTranslator;

namespace lexovar {

class TQtTranslations {
 public:
  TQtTranslations();
  ~TQtTranslations();
  TQtTranslations(const TQtTranslations&) = delete;
  TQtTranslations& operator=(const TQtTranslations&) = delete;

  // languageName: a section of the translation file, such as "RUSSIAN". A language that Qt does
  // not know, or has no catalogue for, leaves Qt's texts as they are without the plug-in; so does
  // a process without an application object.
  void Switch(std::u16string_view languageName);
  // Takes the plug-in's catalogue out of the application; the host's own stay.
  void Remove();

 private:
  std::unique_ptr<QTranslator> FTranslator;
};

}  // namespace lexovar
