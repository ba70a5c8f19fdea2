#include "plugin/ui/drop_down_combo.h"

namespace lexovar {

TDropDownCombo::TDropDownCombo(QWidget* parent) : QComboBox(parent) {}

void TDropDownCombo::showPopup() {
  emit dropDown();
  QComboBox::showPopup();
}

}  // namespace lexovar
