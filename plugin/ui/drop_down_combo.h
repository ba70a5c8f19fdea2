// A drop-down list that tells its owner just before its list opens, so that the list can be
// widened to its longest item.
#pragma once

#include <QComboBox>

namespace lexovar {

class TDropDownCombo : public QComboBox {
  Q_OBJECT

 public:
  explicit TDropDownCombo(QWidget* parent = nullptr);

  void showPopup() override;

 signals:
  void dropDown();
};

}  // namespace lexovar
