// The spin edit that takes any typed text.
#include "plugin/ui/spin_edit.h"

#include <limits>
#include <vector>

#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace lexovar {
namespace {

// Value(-1) returns the text as a 32-bit integer when the whole text is one, and the fallback -1
// otherwise: "" gives -1, "abc" gives -1, "12x" gives -1 and "2147483648", one past INT32_MAX,
// gives -1. Text() still returns exactly what was set.
TEST(SpinEdit, ReadsTypedTextOrGivesTheFallback) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  // "-2147483648" is INT32_MIN and reads as itself, so only values outside int32 fall back; "-7"
  // reads as -7 even though the range below starts at 0.
  const Case cases[] = {{"42", 42},         {"-7", -7},       {"2147483647", 2147483647},
                        {"2147483648", -1}, {"", -1},         {"abc", -1},
                        {"12x", -1},        {"-2147483648", std::numeric_limits<int32_t>::min()}};
  TSpinEdit edit;
  // The range does not bound what Value returns: "-7" and "2147483647" both lie outside 0..100 and
  // come back unchanged.
  edit.SetRange(0, 100);
  for (const Case& c : cases) {
    edit.SetText(QString::fromUtf8(c.text));
    EXPECT_EQ(edit.Value(-1), c.expected) << c.text;
    EXPECT_EQ(edit.Text(), QString::fromUtf8(c.text)) << "typed text stays as typed";
  }
}

TEST(SpinEdit, TypingIsNotValidatedAndKeysAreReported) {
  TSpinEdit edit;
  edit.SetRange(0, 10);
  std::vector<int> keys;
  QObject::connect(&edit, &TSpinEdit::KeyDown, [&](int key) { keys.push_back(key); });
  edit.SetText(QString());
  // With range 0..10, a validating spin box would refuse both the letter x and the number 99. Here
  // all three keys stay in the text, and KeyDown reports each key, Return included, in the order
  // pressed.
  QTest::keyClicks(&edit, "x99");
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(edit.Text(), "x99");
  EXPECT_EQ(keys, (std::vector<int>{Qt::Key_X, Qt::Key_9, Qt::Key_9, Qt::Key_Return}));
}

TEST(SpinEdit, ArrowsStayWithinTheBounds) {
  TSpinEdit edit;
  edit.SetRange(5, 7);
  edit.SetValue(6);
  // stepBy clamps to the range: stepping 6 by 10 gives 7, not 16, and stepping back by 10 gives 5,
  // not -3.
  edit.stepBy(10);
  EXPECT_EQ(edit.Value(-1), 7);
  edit.stepBy(-10);
  EXPECT_EQ(edit.Value(-1), 5);
  edit.SetText("junk");
  // A text that Value cannot read counts as the minimum 5, so one step up gives 6.
  edit.stepBy(1);
  EXPECT_EQ(edit.Value(-1), 6) << "a text that is not an integer steps from the minimum";
  edit.SetValue(std::numeric_limits<int32_t>::max());
  edit.SetRange(0, std::numeric_limits<int32_t>::max());
  // The expected result is INT32_MAX, so the sum 2147483647 + 1 has to stop at the bound instead
  // of wrapping to INT32_MIN.
  edit.stepBy(1);
  EXPECT_EQ(edit.Value(-1), std::numeric_limits<int32_t>::max()) << "no overflow at the top";
}

TEST(SpinEdit, ClampsOnFocusLossOnlyWhenAsked) {
  for (bool clamp : {false, true}) {
    TSpinEdit edit;
    edit.SetRange(1, 50);
    edit.SetClampOnFocusLost(clamp);
    for (const char* text : {"500", "abc"}) {
      edit.SetText(text);
      QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
      // The focus-out event is sent straight to the edit, so the check needs no active window.
      QApplication::sendEvent(&edit, &focusOut);
      // With clamping on, "500" becomes the maximum 50 and the unreadable "abc" becomes the
      // minimum 1. With clamping off, both texts stay as typed.
      EXPECT_EQ(edit.Text(), clamp ? (QString(text) == "500" ? "50" : "1") : QString(text)) << text;
    }
  }
}

}  // namespace
}  // namespace lexovar
