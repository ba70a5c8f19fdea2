// A drop-down list that tells its owner just before its list opens, so that the list can be widened
// to its longest item.
#include "plugin/ui/drop_down_combo.h"

namespace lexovar {

TDropDownCombo::TDropDownCombo(QWidget* parent) : QComboBox(parent) {}

void TDropDownCombo::showPopup() {
  emit dropDown();
  QComboBox::showPopup();
}

}  // namespace lexovar
