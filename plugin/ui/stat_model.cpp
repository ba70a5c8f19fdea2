// The table behind lvStat: it answers from the window's rows and ticks and holds no rows of its
// own, so showing many thousands of rows costs no more than telling the view their number.
#include "plugin/ui/stat_model.h"

#include <QPainter>

#include "plugin/common/texts.h"

namespace lexovar {

namespace {

// Draws the check-box image as a grey frame, with a black tick when ticked; the constructor makes
// the two images once for the model.
QPixmap DrawCheckBox(bool ticked) {
  const int size = TStatisticsModel::CheckBoxSize;
  QPixmap image(size, size);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  // A one-pixel pen makes drawRect cover width plus one pixels, so size - 1 keeps the frame inside
  // the image.
  painter.drawRect(0, 0, size - 1, size - 1);
  if (!ticked) return image;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  const QPointF mark[] = {{3.0, 6.5}, {5.5, 9.0}, {10.0, 3.5}};
  painter.drawPolyline(mark, 3);
  return image;
}

QString ToQString(std::u16string_view text) {
  // QChar and char16_t are both one UTF-16 unit, so the entry's units are copied as they stand.
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace

TStatisticsModel::TStatisticsModel(const std::vector<std::u16string>& rows, const std::set<std::u16string>& checked,
                                   QObject* parent)
    : QAbstractTableModel(parent), FRows(rows), FChecked(checked), ilState{DrawCheckBox(false), DrawCheckBox(true)} {}

void TStatisticsModel::SetHeaders(const QString& word, const QString& used) {
  FWordHeader = word;
  FUsedHeader = used;
  // Refreshes the header sections of the word and count columns.
  emit headerDataChanged(Qt::Horizontal, WordColumn, CountColumn);
}

// Columns 3 and 4 exist while FUseText holds a function: setting one inserts them, clearing it
// removes them, and replacing one repaints the headers and every row so the new date texts show.
void TStatisticsModel::SetUseColumns(const QString& first, const QString& last, TUseText text) {
  const bool shown = static_cast<bool>(text);
  const bool wasShown = static_cast<bool>(FUseText);
  // The begin calls come before FUseText changes, so the view still sees the old column count
  // while it prepares.
  if (shown && !wasShown) beginInsertColumns(QModelIndex(), FirstUsedColumn, LastUsedColumn);
  if (!shown && wasShown) beginRemoveColumns(QModelIndex(), FirstUsedColumn, LastUsedColumn);
  FFirstUsedHeader = first;
  FLastUsedHeader = last;
  FUseText = std::move(text);
  if (shown && !wasShown) endInsertColumns();
  if (!shown && wasShown) endRemoveColumns();
  if (shown && wasShown) {
    emit headerDataChanged(Qt::Horizontal, FirstUsedColumn, LastUsedColumn);
    // With no rows this passes 0 and -1, which RowsRepainted ignores.
    RowsRepainted(0, FRowCount - 1);
  }
}

void TStatisticsModel::RowsChangedAtEnd() {
  // Example: the view was told 100 rows; with 150 rows now, rows 100 to 149 are inserted; with 40,
  // rows 40 to 99 are removed; with 100, nothing is reported.
  const int target = static_cast<int>(FRows.size());
  if (target > FRowCount) {
    beginInsertRows(QModelIndex(), FRowCount, target - 1);
    FRowCount = target;
    endInsertRows();
  } else if (target < FRowCount) {
    beginRemoveRows(QModelIndex(), target, FRowCount - 1);
    FRowCount = target;
    endRemoveRows();
  }
}

void TStatisticsModel::RowsRebuilt() {
  beginResetModel();
  // A reset covers rows replaced without their count being reported, such as a list emptied and
  // refilled.
  FRowCount = static_cast<int>(FRows.size());
  endResetModel();
}

void TStatisticsModel::RowsRepainted(int first, int last) {
  if (first > last) return;
  // Covers every column shown at the moment, three or five.
  emit dataChanged(index(first, WordColumn), index(last, columnCount() - 1));
}

int TStatisticsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FRowCount;
}

int TStatisticsModel::columnCount(const QModelIndex& parent) const {
  // Three columns without use dates, five with them.
  return parent.isValid() ? 0 : FUseText ? 5 : 3;
}

QVariant TStatisticsModel::DisplayText(int row, int column) const {
  const std::u16string& entry = FRows[static_cast<size_t>(row)];
  if (column == NumberColumn) return QString::number(row + 1);
  // The date columns are asked for only while columnCount gives five, which is while FUseText is
  // set.
  if (column >= FirstUsedColumn) return FUseText(entry, column == LastUsedColumn);
  const std::u16string_view word = EntryWord(entry);
  if (column == WordColumn) return ToQString(word);
  // The count is the text after the word and one more unit; min keeps substr in range when an
  // entry is the word alone, giving an empty count.
  return ToQString(std::u16string_view(entry).substr(std::min(entry.size(), word.size() + 1)));
}

QVariant TStatisticsModel::data(const QModelIndex& index, int role) const {
  // The view may ask for a row that the window has just dropped, before it learns of the drop.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid) || static_cast<size_t>(index.row()) >= FRows.size())
    return {};
  switch (role) {
    case Qt::DisplayRole:
      return DisplayText(index.row(), index.column());
    case Qt::DecorationRole:
      if (index.column() != WordColumn) return {};
      // count on a set gives 0 or 1, which picks the empty or the ticked image.
      return ilState[FChecked.count(FRows[static_cast<size_t>(index.row())])];
    case Qt::TextAlignmentRole:
      // Row numbers align right, all other texts left.
      return static_cast<int>((index.column() == NumberColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::ToolTipRole:
      if (index.column() != WordColumn || !FWordToolTip) return {};
      return FWordToolTip(FRows[static_cast<size_t>(index.row())]);
    default:
      return {};
  }
}

QVariant TStatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::TextAlignmentRole)
    return static_cast<int>((section == NumberColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  switch (section) {
    case WordColumn:
      return FWordHeader;
    case CountColumn:
      return FUsedHeader;
    case NumberColumn:
      return QStringLiteral("№");
    case FirstUsedColumn:
      return FFirstUsedHeader;
    case LastUsedColumn:
      return FLastUsedHeader;
    default:
      return {};
  }
}

Qt::ItemFlags TStatisticsModel::flags(const QModelIndex& index) const {
  // Items are neither editable nor checkable through Qt; the window toggles ticks itself from
  // clicks on the image.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace lexovar
