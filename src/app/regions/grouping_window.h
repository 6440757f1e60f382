#pragma once

#include <QWidget>
#include <functional>

#include "regions/grouping_report.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The grouping settings window "Form_Grouping": the colour box, the grouping
// distances and weights, the area threshold and the polygon options, with
// buttons that run the grouping commands of the main window. It stays on top
// of the main window; closing it only hides it. Nothing of it is saved: every
// start begins at the defaults.
class TForm_Grouping : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_Grouping(QWidget* mainWindow);

  ColorRange Range() const;
  void SetRange(const ColorRange& range);
  GroupingSettings Settings() const;
  // The item of "Color Range Setting": 0 min/max, k = 1..5 for +/- k sigma.
  int RangeMode() const;

  void Button_Color_grouping_Square_sortClick();
  void Button2Click();
  void Button1Click();
  void Button_Expand_edge_RGBClick();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void Label8DblClick();

  // The main window's commands that the buttons run.
  std::function<void()> RunSquareMerge;
  std::function<void()> RunOldStyle;
  std::function<void()> RunPolygonGrouping;
  std::function<void()> RunExpandEdge;

  // ---- controls (designer names)
  QSpinBox* SpinEdit_R_Min = nullptr;
  QSpinBox* SpinEdit_R_Max = nullptr;
  QSpinBox* SpinEdit_G_Min = nullptr;
  QSpinBox* SpinEdit_G_Max = nullptr;
  QSpinBox* SpinEdit_B_Min = nullptr;
  QSpinBox* SpinEdit_B_Max = nullptr;
  QSpinBox* SpinEdit_distance = nullptr;
  QSpinBox* SpinEdit_X_weight = nullptr;
  QSpinBox* SpinEdit_Y_weight = nullptr;
  QSpinBox* SpinEdit_Area_Threshold = nullptr;
  QSpinBox* SpinEdit_Allowable_shift = nullptr;
  QGroupBox* RadioGroup_Color_Range = nullptr;
  QButtonGroup* RadioGroup_Color_Range_Items = nullptr;
  QCheckBox* CheckBox_show_polygon_info = nullptr;
  QCheckBox* CheckBox_save_crop_image = nullptr;
  QCheckBox* CheckBox_Save_inf_file = nullptr;
  QCheckBox* CheckBox_show_number = nullptr;
  QPushButton* Button_Color_grouping_Square_sort = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button_Expand_edge_RGB = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;
  QPushButton* SpeedButton3 = nullptr;
  QLabel* Label8 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildRangeRows();
  QWidget* BuildGroupingValues();
  QWidget* BuildRangeSetting();
  QWidget* BuildOptions();
  QWidget* BuildButtons();
};
