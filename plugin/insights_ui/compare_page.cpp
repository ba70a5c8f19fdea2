// "Compare two people".
#include "plugin/insights_ui/compare_page.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

#include "plugin/insights_ui/background_task.h"
#include "plugin/insights_ui/insights_controls.h"
#include "plugin/store/protocols.h"
#include "plugin/store/word_store.h"

namespace lexovar {

// One comparison's data: both accounts' word snapshots, taken on the window's thread, and the
// comparison the worker builds from them. The background task and FShown share it.
struct TComparePage::TResult {
  TWordSnapshot First, Second;
  std::unique_ptr<TShownComparison> Comparison;
};

TComparePage::TComparePage(std::function<QString(std::u16string_view)> translate, QWidget* parent)
    : QWidget(parent), FTranslate(std::move(translate)) {
  // Each control is created as a child of the page, so Qt deletes it with the page. The object
  // name identifies it by name.
  auto make = [this]<typename Control>(Control*& control, const char* name) {
    control = new Control(this);
    control->setObjectName(QString::fromLatin1(name));
  };
  make(cmbOtherProto, "cmbOtherProto");
  make(cmbOtherAccount, "cmbOtherAccount");
  cmbOtherAccount->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  make(lblFirst, "lblFirst");
  make(lblSecond, "lblSecond");
  make(lblCompareNote, "lblCompareNote");
  lblCompareNote->setWordWrap(true);
  tblFirstKeyWords = MakeKeyWordTable(this, "tblFirstKeyWords");
  tblSecondKeyWords = MakeKeyWordTable(this, "tblSecondKeyWords");

  auto* choice = new QHBoxLayout;
  choice->addWidget(cmbOtherProto);
  choice->addWidget(cmbOtherAccount, 1);
  auto* sides = new QHBoxLayout;
  for (auto [label, table] : {std::pair{lblFirst, tblFirstKeyWords}, std::pair{lblSecond, tblSecondKeyWords}}) {
    auto* side = new QVBoxLayout;
    side->addWidget(label);
    side->addWidget(table, 1);
    sides->addLayout(side, 1);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choice);
  layout->addLayout(sides, 1);
  layout->addWidget(lblCompareNote);

  // Choosing a protocol only refills the account list; a comparison starts only once an account is
  // chosen.
  connect(cmbOtherProto, &QComboBox::activated, this, [this] { FillAccounts(); });
  connect(cmbOtherAccount, &QComboBox::activated, this, [this] { Recompute(); });
}

TComparePage::~TComparePage() = default;

void TComparePage::SetCaptions(const TKeyWordTexts& texts) {
  FTexts = texts;
  SetKeyWordHeaders(tblFirstKeyWords, texts);
  SetKeyWordHeaders(tblSecondKeyWords, texts);
  lblCompareNote->setText(FTranslate(u"InsCompareNote"));
}

void TComparePage::FillProtocols() {
  lexovar::FillProtocols(cmbOtherProto);
  // Clearing the accounts leaves none selected from the previous protocol, so Recompute returns
  // early until the user picks one.
  cmbOtherAccount->clear();
}

void TComparePage::FillAccounts() { lexovar::FillAccounts(cmbOtherProto, cmbOtherAccount); }

void TComparePage::SetFirst(uint8_t protocol, const std::u16string& account, const TInsightsChoice& choice,
                            std::shared_ptr<const TCommonWords> common) {
  FFirstProtocol = protocol;
  FFirstAccount = account;
  FChoice = choice;
  FCommon = std::move(common);
  lblFirst->setText(ToQString(ProtocolName(protocol)) + QStringLiteral("/") + ToQString(account));
  Recompute();
}

void TComparePage::Recompute() {
  // The number is taken before any early return, so even a call that computes nothing makes every
  // earlier, still running result stale when it arrives.
  const uint64_t number = ++FComputation;
  if (cmbOtherProto->currentIndex() < 0 || cmbOtherAccount->currentIndex() < 0) return;
  const WordTable* first = FindAccount(FFirstProtocol, FFirstAccount);
  const WordTable* second = FindAccount(ProtocolNumber(TextOf(cmbOtherProto->currentText())), TextOf(cmbOtherAccount->currentText()));
  // If either account is missing from the store, nothing is compared and the tables keep what they
  // showed before.
  if (first == nullptr || second == nullptr) return;
  lblSecond->setText(cmbOtherProto->currentText() + QStringLiteral("/") + cmbOtherAccount->currentText());
  auto result = std::make_shared<TResult>();
  // The snapshots are taken here, on the window's thread, so the worker reads copies and never the
  // live store while counting goes on.
  result->First = SnapshotOf(first->InOrder());
  result->Second = SnapshotOf(second->InOrder());
  TInsightsChoice choice = FChoice;
  // Hidden points into FCommon's words. The worker captures `common` so that those words stay
  // alive until it finishes, even if SetFirst replaces FCommon meanwhile.
  choice.Hidden = FCommon.get();
  RunInBackground<TResult>(
      this, "Comparison",
      [result, choice, common = FCommon] {
        result->Comparison = ShownComparisonOf(result->First.Words, result->Second.Words, choice);
        return std::shared_ptr<const TResult>(result);
      },
      [this, number](std::shared_ptr<const TResult> done) {
        // A newer call has bumped FComputation, or the work threw and handed back null; either way
        // the result is dropped.
        if (number != FComputation || !done) return;
        // FShown is stored before the tables are filled, because their tool tips read families
        // from the result for as long as it is shown.
        FShown = done;
        Show(*done);
        emit ComparisonShown();
      });
}

void TComparePage::Show(const TResult& result) {
  const QString forms = FTranslate(u"InsFamilyForms");
  const TShownComparison& shown = *result.Comparison;
  FillKeyWordTable(tblFirstKeyWords, shown.FirstKeyWords.KeyWords, FTexts, FamilyFormsTip(shown.First, shown.FirstKeyWords.KeyWordKeys, forms));
  FillKeyWordTable(tblSecondKeyWords, shown.SecondKeyWords.KeyWords, FTexts, FamilyFormsTip(shown.Second, shown.SecondKeyWords.KeyWordKeys, forms));
}

}  // namespace lexovar
