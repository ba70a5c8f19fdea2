// A table header whose sort arrow points the way the rows go: down when the greatest count (or
// the last word) comes first. Qt's own header draws a descending sort as an upward arrow.
#pragma once

#include <QHeaderView>
#include <QStyleOptionHeader>

namespace lexovar {

class TSortArrowHeader : public QHeaderView {
 public:
  using QHeaderView::QHeaderView;
  // Public, so that the arrow a section gets can be asked for.
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (option->sortIndicator == QStyleOptionHeader::SortUp) option->sortIndicator = QStyleOptionHeader::SortDown;
    else if (option->sortIndicator == QStyleOptionHeader::SortDown) option->sortIndicator = QStyleOptionHeader::SortUp;
  }
};

}  // namespace lexovar
