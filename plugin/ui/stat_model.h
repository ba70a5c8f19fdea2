// The table behind lvStat: it answers from the window's rows and ticks and holds no rows of its
// own, so showing many thousands of rows costs no more than telling the view their number.
#pragma once

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QPixmap>

namespace lexovar {

class TStatisticsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int WordColumn = 0;
  static constexpr int CountColumn = 1;
  static constexpr int NumberColumn = 2;
  // Shown only when asked for.
  static constexpr int FirstUsedColumn = 3;
  static constexpr int LastUsedColumn = 4;
  // Size of the check-box images in the word column.
  static constexpr int CheckBoxSize = 13;

  TStatisticsModel(const std::vector<std::u16string>& rows, const std::set<std::u16string>& checked,
                   QObject* parent = nullptr);

  // The texts of the word and count headers; the number header is fixed.
  void SetHeaders(const QString& word, const QString& used);
  // The first-used and last-used columns: shown with the texts of their headers and of a row's
  // dates, or taken away (empty function).
  using TUseText = std::function<QString(const std::u16string& entry, bool last)>;
  void SetUseColumns(const QString& first, const QString& last, TUseText text);
  // The tool tip of a row's word (a word family's forms), or none.
  void SetWordToolTip(std::function<QString(const std::u16string& entry)> tip) { FWordToolTip = std::move(tip); }

  // The rows grew or shrank at their end: the view learns only the difference.
  void RowsChangedAtEnd();
  // The rows were replaced as a whole.
  void RowsRebuilt();
  // The rows kept their number but changed their order or ticks.
  void RowsRepainted(int first, int last);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // lvStatData: word with its check-box image, count, row number (and the first and last use).
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  QVariant DisplayText(int row, int column) const;

  const std::vector<std::u16string>& FRows;
  const std::set<std::u16string>& FChecked;
  // The row count that the view has been told; the rows may differ from it only in between.
  int FRowCount = 0;
  QString FWordHeader;
  QString FUsedHeader;
  std::function<QString(const std::u16string& entry)> FWordToolTip;
  QString FFirstUsedHeader, FLastUsedHeader;
  TUseText FUseText;
  // Image 0: empty check box; image 1: ticked check box.
  std::array<QPixmap, 2> ilState;
};

}  // namespace lexovar
