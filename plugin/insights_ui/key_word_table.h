// The key-word table of the insights window and of the comparison of two people: the word, its
// uses here and elsewhere, both rates per 10,000 words, the log2 ratio ("only here" for a word
// never used elsewhere, sorted above every ratio) and G2; every column sorts by its value.
#pragma once

#include <functional>
#include <vector>

#include <QLocale>
#include <QString>

#include "plugin/insights/grouped_insights.h"

class QTableWidget;
class QWidget;

namespace lexovar {

QTableWidget* MakeKeyWordTable(QWidget* parent, const char* name);

// The captions, the words for "only here", and the locale that writes the numbers.
struct TKeyWordTexts {
  QString Word, UsedHere, UsedElsewhere, HereRate, ElsewhereRate, LogRatio, OnlyHere;
  QLocale Locale;
};
void SetKeyWordHeaders(QTableWidget* table, const TKeyWordTexts& texts);

// The rows in the order given (the table's sort order reset to it); `tip(i)` is the tool tip of
// row i's word (the forms of its family), empty for none.
void FillKeyWordTable(QTableWidget* table, const std::vector<TKeyWord>& keyWords, const TKeyWordTexts& texts,
                      const std::function<QString(size_t)>& tip);

// The tool tip of a key word of a grouped list: `format` ("Forms: %s") filled with the forms of its
// family and their counts ("Файлов 5, Файл 3"); empty for a family of one form. Reads `words`
// and `keys` when called.
std::function<QString(size_t)> FamilyFormsTip(const TShownWords& words, const std::vector<std::u16string_view>& keys,
                                              const QString& format);

}  // namespace lexovar
