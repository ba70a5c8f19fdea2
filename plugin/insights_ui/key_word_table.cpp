// The key-word table: sortable by every column's value, not its text.
#include "plugin/insights_ui/key_word_table.h"

#include <limits>

#include <QHeaderView>
#include <QTableWidget>

#include "plugin/insights_ui/insights_controls.h"
#include "plugin/ui/family_forms_text.h"

namespace lexovar {

namespace {

// The order of the headers in SetKeyWordHeaders; Columns counts the seven columns for MakeTable.
enum Column { WordColumn, UsedHereColumn, UsedElsewhereColumn, HereRateColumn, ElsewhereRateColumn, LogRatioColumn, G2Column, Columns };

// A cell that sorts by the number it shows (or stands for, as "only here" does).
class TNumberItem : public QTableWidgetItem {
 public:
  TNumberItem(const QString& text, double value) : QTableWidgetItem(text), FValue(value) {
    setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // Two number cells compare by value, so "10" sorts above "9"; against any other cell the text
  // comparison is used.
  bool operator<(const QTableWidgetItem& other) const override {
    if (const auto* number = dynamic_cast<const TNumberItem*>(&other)) return FValue < number->FValue;
    return QTableWidgetItem::operator<(other);
  }

 private:
  double FValue;
};

}  // namespace

// Sortable from the start; FillKeyWordTable turns sorting off only while it fills.
QTableWidget* MakeKeyWordTable(QWidget* parent, const char* name) {
  QTableWidget* table = MakeTable(parent, name, Columns);
  table->setSortingEnabled(true);
  return table;
}

void SetKeyWordHeaders(QTableWidget* table, const TKeyWordTexts& texts) {
  table->setHorizontalHeaderLabels({texts.Word, texts.UsedHere, texts.UsedElsewhere, texts.HereRate, texts.ElsewhereRate,
                                    texts.LogRatio, QStringLiteral("G\u00b2")});
}

void FillKeyWordTable(QTableWidget* table, const std::vector<TKeyWord>& keyWords, const TKeyWordTexts& texts,
                      const std::function<QString(size_t)>& tip) {
  // Sorting while filling would move rows under the hands that fill them.
  table->setSortingEnabled(false);
  // Removes the items but keeps the headers.
  table->clearContents();
  table->setRowCount(static_cast<int>(keyWords.size()));
  const QLocale& locale = texts.Locale;
  auto fixed = [&locale](double value, int decimals) { return locale.toString(value, 'f', decimals); };
  for (size_t i = 0; i < keyWords.size(); ++i) {
    const TKeyWord& key = keyWords[i];
    const int row = static_cast<int>(i);
    auto* word = new QTableWidgetItem(QString::fromUtf16(key.Word.data(), static_cast<qsizetype>(key.Word.size())));
    if (tip) word->setToolTip(tip(i));
    table->setItem(row, WordColumn, word);
    table->setItem(row, UsedHereColumn, new TNumberItem(locale.toString(key.AccountCount), static_cast<double>(key.AccountCount)));
    table->setItem(row, UsedElsewhereColumn,
                   new TNumberItem(locale.toString(key.ReferenceCount), static_cast<double>(key.ReferenceCount)));
    table->setItem(row, HereRateColumn, new TNumberItem(fixed(key.AccountRate, 1), key.AccountRate));
    table->setItem(row, ElsewhereRateColumn, new TNumberItem(fixed(key.ReferenceRate, 1), key.ReferenceRate));
    // "Only here" sorts as infinity, so in descending order it stands above every finite log
    // ratio.
    table->setItem(row, LogRatioColumn,
                   key.OnlyHere ? new TNumberItem(texts.OnlyHere, std::numeric_limits<double>::infinity())
                                : new TNumberItem(fixed(key.LogRatio, 2), key.LogRatio));
    table->setItem(row, G2Column, new TNumberItem(fixed(key.G2, 2), key.G2));
  }
  // Section -1 clears the sort indicator, so turning sorting back on keeps the rows in the order
  // given.
  table->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
  table->setSortingEnabled(true);
  table->resizeColumnsToContents();
}

std::function<QString(size_t)> FamilyFormsTip(const TShownWords& words, const std::vector<std::u16string_view>& keys,
                                              const QString& format) {
  // The tooltip holds references to `words` and `keys`, which must outlive every call;
  // FillKeyWordTable calls it only while filling.
  return [&words, &keys, format](size_t row) {
    const TWordCounts forms = row < keys.size() ? words.FormsOf(keys[row]) : TWordCounts();
    // A row past the keys, or a word with fewer than two forms, gets an empty tooltip.
    return forms.size() < 2 ? QString() : FamilyFormsText(format, forms);
  };
}

}  // namespace lexovar
