// Qt's own texts (the buttons of message boxes, the file dialogs) in the plug-in's language.
#include "plugin/ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lexovar {

namespace {

// "RUSSIAN" -> QLocale::Russian; C when Qt knows no language of that name.
QLocale::Language LanguageNamed(std::u16string_view name) {
  // The name is copied into a QString so that Qt's case-insensitive compare can test it against
  // each language's English name.
  const QString wanted = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
  // Starts past C, so C comes back only when no language's name matches; the first match in enum
  // order wins.
  for (int language = QLocale::C + 1; language <= QLocale::LastLanguage; ++language) {
    const auto candidate = static_cast<QLocale::Language>(language);
    if (QLocale::languageToString(candidate).compare(wanted, Qt::CaseInsensitive) == 0) return candidate;
  }
  return QLocale::C;
}

}  // namespace

TQtTranslations::TQtTranslations() = default;

TQtTranslations::~TQtTranslations() { Remove(); }

void TQtTranslations::Switch(std::u16string_view languageName) {
  Remove();
  const QLocale::Language language = LanguageNamed(languageName);
  // Without an application object there is nowhere to install a catalogue; the previous one was
  // already taken out above, so the host's own translations stay in force.
  if (language == QLocale::C || QCoreApplication::instance() == nullptr) return;
  auto translator = std::make_unique<QTranslator>();
  // Looks for Qt's "qt_" catalogue for that locale in Qt's translations folder; when no file is
  // found the plug-in keeps no translator.
  if (!translator->load(QLocale(language), QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return;
  // The translator is kept only once installed, so Remove never takes out one the application does
  // not have.
  if (QCoreApplication::installTranslator(translator.get())) FTranslator = std::move(translator);
}

void TQtTranslations::Remove() {
  if (!FTranslator) return;
  // Removal needs the application object; once it is gone, only the translator object is freed.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::removeTranslator(FTranslator.get());
  FTranslator.reset();
}

}  // namespace lexovar
