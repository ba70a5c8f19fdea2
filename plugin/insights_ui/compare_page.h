// "Compare two people": the account chosen in the insights window beside a second one, each
// with the words it uses clearly more than the other (the same test as the key words, with the
// other account as the only reference), side by side. Computed on a worker thread from copies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QWidget>

#include "plugin/insights/grouped_insights.h"
#include "plugin/insights_ui/key_word_table.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace lexovar {

class TComparePage : public QWidget {
  Q_OBJECT

 public:
  TComparePage(std::function<QString(std::u16string_view)> translate, QWidget* parent = nullptr);
  ~TComparePage() override;

  void SetCaptions(const TKeyWordTexts& texts);
  void FillProtocols();
  // The first person and how words are shown; compares again when the second one is chosen.
  void SetFirst(uint8_t protocol, const std::u16string& account, const TInsightsChoice& choice,
                std::shared_ptr<const TCommonWords> common);

 signals:
  void ComparisonShown();

 private:
  struct TResult;
  void FillAccounts();
  void Recompute();
  void Show(const TResult& result);

  std::function<QString(std::u16string_view)> FTranslate;
  QComboBox* cmbOtherProto;
  QComboBox* cmbOtherAccount;
  QLabel* lblFirst;
  QLabel* lblSecond;
  QTableWidget* tblFirstKeyWords;
  QTableWidget* tblSecondKeyWords;
  QLabel* lblCompareNote;
  TKeyWordTexts FTexts;

  uint8_t FFirstProtocol = 0;
  std::u16string FFirstAccount;
  TInsightsChoice FChoice;
  std::shared_ptr<const TCommonWords> FCommon;
  uint64_t FComputation = 0;
  // Kept while shown: the tables' tool tips read its families.
  std::shared_ptr<const TResult> FShown;
};

}  // namespace lexovar
