/*
 * Builds the grouping settings window from five stacked panels and turns its controls into the
 * values the grouping commands read. The constructor calls the Build helpers in order; each
 * creates its widgets, stores them in the public members and returns a panel for the vertical
 * layout. Range, Settings and RangeMode read the spin boxes and the radio group at call time, and
 * SetRange writes a range back. The buttons forward to std::function members set by the owner and
 * do nothing while those are empty. Double-clicking the colour-range label applies a preset.
 */
#include "app/regions/grouping_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox* NewSpinEdit(const QString& name, int min, int max, int value, QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(min, max);
  spin->setValue(value);
  return spin;
}

QPushButton* NewButton(const QString& name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

QCheckBox* NewCheckBox(const QString& name, const QString& caption, bool checked, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setChecked(checked);
  return box;
}

// The colour boxes are limited to 0..255, so this narrowing keeps their values intact.
uint8_t Byte(const QSpinBox* spin) { return static_cast<uint8_t>(spin->value()); }

// An empty callback leaves the click without effect; it does not throw.
void RunIfSet(const std::function<void()>& command) {
  if (command) command();
}

}  // namespace

TForm_Grouping::TForm_Grouping(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool) {
  // A tool window of the main window stays above it.
  setObjectName("Form_Grouping");
  setWindowTitle("Form_Grouping");
  // The panels stack top to bottom in the order built. The trailing stretch keeps them at the top
  // when the window grows.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BuildRangeRows());
  layout->addWidget(BuildGroupingValues());
  layout->addWidget(BuildRangeSetting());
  layout->addWidget(BuildOptions());
  layout->addWidget(BuildButtons());
  layout->addStretch();
}

QWidget* TForm_Grouping::BuildRangeRows() {
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  Label8 = new QLabel("Color Range", box);
  Label8->setObjectName("Label8");
  // A QLabel has no double-click signal, so the label's events are sent to eventFilter instead.
  Label8->installEventFilter(this);
  grid->addWidget(Label8, 0, 0, 1, 2);
  grid->addWidget(new QLabel("Min", box), 0, 2);
  grid->addWidget(new QLabel("Max", box), 0, 3);
  // The default range is 150..255 for every channel.
  SpinEdit_R_Min = NewSpinEdit("SpinEdit_R_Min", 0, 255, 150, box);
  SpinEdit_R_Max = NewSpinEdit("SpinEdit_R_Max", 0, 255, 255, box);
  SpinEdit_G_Min = NewSpinEdit("SpinEdit_G_Min", 0, 255, 150, box);
  SpinEdit_G_Max = NewSpinEdit("SpinEdit_G_Max", 0, 255, 255, box);
  SpinEdit_B_Min = NewSpinEdit("SpinEdit_B_Min", 0, 255, 150, box);
  SpinEdit_B_Max = NewSpinEdit("SpinEdit_B_Max", 0, 255, 255, box);
  SpeedButton1 = NewButton("SpeedButton1", "max", box);
  SpeedButton2 = NewButton("SpeedButton2", "max", box);
  SpeedButton3 = NewButton("SpeedButton3", "max", box);
  // Each entry fills one grid row from row 1 down, under the header row 0. The min and max boxes
  // sit in columns 2 and 3 under "Min" and "Max", and the button sits in column 4.
  const struct {
    const char* caption;
    QSpinBox* min;
    QSpinBox* max;
    QPushButton* toMax;
  } rows[] = {{"Red", SpinEdit_R_Min, SpinEdit_R_Max, SpeedButton1},
              {"Green", SpinEdit_G_Min, SpinEdit_G_Max, SpeedButton2},
              {"Blue", SpinEdit_B_Min, SpinEdit_B_Max, SpeedButton3}};
  int row = 1;
  for (const auto& r : rows) {
    grid->addWidget(new QLabel(r.caption, box), row, 0, 1, 2);
    grid->addWidget(r.min, row, 2);
    grid->addWidget(r.max, row, 3);
    grid->addWidget(r.toMax, row, 4);
    ++row;
  }
  // Each "max" button sets only its own channel's maximum to 255 and leaves the minimum unchanged.
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
  return box;
}

QWidget* TForm_Grouping::BuildGroupingValues() {
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  // The distance and weights accept 1..255, the area threshold 1..50000 and the shift 0..100.
  SpinEdit_distance = NewSpinEdit("SpinEdit_distance", 1, 255, 12, box);
  SpinEdit_X_weight = NewSpinEdit("SpinEdit_X_weight", 1, 255, 4, box);
  SpinEdit_Y_weight = NewSpinEdit("SpinEdit_Y_weight", 1, 255, 1, box);
  SpinEdit_Area_Threshold = NewSpinEdit("SpinEdit_Area_Threshold", 1, 50000, 22, box);
  SpinEdit_Area_Threshold->setToolTip("DeNoise (skip small area)");
  SpinEdit_Allowable_shift = NewSpinEdit("SpinEdit_Allowable_shift", 0, 100, 2, box);
  SpinEdit_Allowable_shift->setToolTip("allowable shift");
  const std::pair<const char*, QSpinBox*> rows[] = {{"Distance", SpinEdit_distance},
                                                    {"X weighting", SpinEdit_X_weight},
                                                    {"Y weighting", SpinEdit_Y_weight},
                                                    {"Area Threshold", SpinEdit_Area_Threshold},
                                                    {"Simplify Polygon", SpinEdit_Allowable_shift}};
  int row = 0;
  for (const auto& [caption, spin] : rows) {
    auto* label = new QLabel(caption, box);
    // Copies the spin box's tooltip, which must already be set. Only the area threshold and the
    // shift rows get one; the others stay empty.
    label->setToolTip(spin->toolTip());
    grid->addWidget(label, row, 0);
    grid->addWidget(spin, row, 1);
    ++row;
  }
  return box;
}

QWidget* TForm_Grouping::BuildRangeSetting() {
  RadioGroup_Color_Range = new QGroupBox("Color Range Setting", this);
  RadioGroup_Color_Range->setObjectName("RadioGroup_Color_Range");
  RadioGroup_Color_Range_Items = new QButtonGroup(RadioGroup_Color_Range);
  auto* layout = new QVBoxLayout(RadioGroup_Color_Range);
  // The button ids 0..5 equal k, so RangeMode returns k directly.
  for (int k = 0; k <= 5; ++k) {
    const QString caption = k == 0 ? QString("Color Min/Max") : QString("Color Stdev +/-%1 Sigma").arg(k);
    auto* item = new QRadioButton(caption, RadioGroup_Color_Range);
    RadioGroup_Color_Range_Items->addButton(item, k);
    layout->addWidget(item);
  }
  // Checking item 0 makes checkedId() start at 0 (min/max) rather than -1.
  RadioGroup_Color_Range_Items->button(0)->setChecked(true);
  return RadioGroup_Color_Range;
}

QWidget* TForm_Grouping::BuildOptions() {
  auto* box = new QWidget(this);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  // Only the group-info option starts checked.
  CheckBox_show_polygon_info = NewCheckBox("CheckBox_show_polygon_info", "ShowGroupInfo", true, box);
  CheckBox_save_crop_image = NewCheckBox("CheckBox_save_crop_image", "Save_Croped_image", false, box);
  CheckBox_Save_inf_file = NewCheckBox("CheckBox_Save_inf_file", "Save inf file", false, box);
  CheckBox_show_number = NewCheckBox("CheckBox_show_number", "Show # on Screen", false, box);
  for (QCheckBox* check : {CheckBox_show_polygon_info, CheckBox_save_crop_image, CheckBox_Save_inf_file,
                           CheckBox_show_number})
    layout->addWidget(check);
  return box;
}

QWidget* TForm_Grouping::BuildButtons() {
  auto* box = new QWidget(this);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  Button_Color_grouping_Square_sort =
      NewButton("Button_Color_grouping_Square_sort", "Grouping Square Merge", box);
  Button2 = NewButton("Button2", "Grouping Old Style", box);
  Button1 = NewButton("Button1", "Group Polygon (New)", box);
  Button_Expand_edge_RGB = NewButton("Button_Expand_edge_RGB", "Expand_edge_RGB", box);
  for (QPushButton* button : {Button_Color_grouping_Square_sort, Button2, Button1, Button_Expand_edge_RGB})
    layout->addWidget(button);
  connect(Button_Color_grouping_Square_sort, &QPushButton::clicked, this,
          [this] { Button_Color_grouping_Square_sortClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button_Expand_edge_RGB, &QPushButton::clicked, this, [this] { Button_Expand_edge_RGBClick(); });
  return box;
}

bool TForm_Grouping::eventFilter(QObject* watched, QEvent* event) {
  // Consumes only Label8's double click. Every other event passes through because the filter
  // returns false.
  if (watched == Label8 && event->type() == QEvent::MouseButtonDblClick) {
    Label8DblClick();
    return true;
  }
  return false;
}

ColorRange TForm_Grouping::Range() const {
  // Nothing here checks that min <= max; the values are returned as the boxes hold them.
  return {Byte(SpinEdit_R_Min), Byte(SpinEdit_R_Max), Byte(SpinEdit_G_Min),
          Byte(SpinEdit_G_Max), Byte(SpinEdit_B_Min), Byte(SpinEdit_B_Max)};
}

void TForm_Grouping::SetRange(const ColorRange& range) {
  SpinEdit_R_Min->setValue(range.Rmin);
  SpinEdit_R_Max->setValue(range.Rmax);
  SpinEdit_G_Min->setValue(range.Gmin);
  SpinEdit_G_Max->setValue(range.Gmax);
  SpinEdit_B_Min->setValue(range.Bmin);
  SpinEdit_B_Max->setValue(range.Bmax);
}

GroupingSettings TForm_Grouping::Settings() const {
  // The allowable shift and the check boxes are not included; the polygon commands read those
  // controls directly.
  return {Range(), SpinEdit_distance->value(), SpinEdit_X_weight->value(), SpinEdit_Y_weight->value(),
          SpinEdit_Area_Threshold->value()};
}

int TForm_Grouping::RangeMode() const { return RadioGroup_Color_Range_Items->checkedId(); }

void TForm_Grouping::Button_Color_grouping_Square_sortClick() {
  // The square merge needs a distance of at least 2. A smaller value is raised in the box itself,
  // so the change stays visible.
  if (SpinEdit_distance->value() < 2) SpinEdit_distance->setValue(2);
  RunIfSet(RunSquareMerge);
}

void TForm_Grouping::Button2Click() { RunIfSet(RunOldStyle); }
void TForm_Grouping::Button1Click() { RunIfSet(RunPolygonGrouping); }
void TForm_Grouping::Button_Expand_edge_RGBClick() { RunIfSet(RunExpandEdge); }
void TForm_Grouping::SpeedButton1Click() { SpinEdit_R_Max->setValue(255); }
void TForm_Grouping::SpeedButton2Click() { SpinEdit_G_Max->setValue(255); }
void TForm_Grouping::SpeedButton3Click() { SpinEdit_B_Max->setValue(255); }

// The preset for dim lights: every channel from 50, a small distance and the
// rows weighted above the columns.
void TForm_Grouping::Label8DblClick() {
  // The allowable shift and the check boxes are left as they were.
  SetRange({50, 255, 50, 255, 50, 255});
  SpinEdit_distance->setValue(5);
  SpinEdit_X_weight->setValue(1);
  SpinEdit_Y_weight->setValue(10);
  SpinEdit_Area_Threshold->setValue(22);
}
