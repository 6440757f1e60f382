/*
 * Checks the colour-grouping window and the grouping commands of the main window. It covers the
 * window's controls and presets, how crops set or widen its colour range, and what each grouping
 * command logs and marks. Tests drag crops on the mask pane with the right button, trigger actions
 * by object name and read the range back from the window's spin edits. The window is made at the
 * first activation and stays hidden until shown, and several commands act differently while it
 * shows. The block covers x 40..59 and y 40..59, and the white block covers x 200..209 and y
 * 100..109, so their centres log as (50, 50) and (204, 104).
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "app/regions/grouping_commands.h"
#include "app/regions/grouping_window.h"
#include "app/app_test_support.h"
#include "panes/pane_ops.h"

namespace {

// A 320 x 240 black picture at zoom 1 with a 20 x 20 block of (200, 180, 160)
// at (40, 40) and a 10 x 10 white block at (200, 100).
class GroupingWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PixelBuffer image = NewPixelBuffer(320, 240);
    image.fill(Qt::black);
    FillRect(image, 40, 40, 20, 20, PackColor(200, 180, 160));
    FillRect(image, 200, 100, 10, 10, clWhite);
    ShowPicture(W(), image);
  }
  TForm_Main& W() { return *f.window; }
  GroupingCommands& Grouping() { return CommandsOf<GroupingCommands>(W()); }
  TForm_Grouping& Form() { return *Grouping().GroupingWindow(); }
  void Trigger(const char* name) {
    QAction* action = W().Command(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
  }
  // A right-button press, a move to the start, a move to the end and a release with the given
  // modifiers make one committed crop. Shift on the release is what the widening case reads.
  void DragCrop(int x0, int y0, int x1, int y1, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mousePress(W().Image2, Qt::RightButton, {}, QPoint(x0, y0));
    QTest::mouseMove(W().Image2, QPoint(x0, y0));
    QTest::mouseMove(W().Image2, QPoint(x1, y1));
    QTest::mouseRelease(W().Image2, Qt::RightButton, modifiers, QPoint(x1, y1));
  }
  // Returns only the lines logged after the first before lines, for tests whose earlier steps also
  // log.
  QStringList NewLines(qsizetype before) { return W().LogLines().mid(before); }
  PackedColor MaskPixel(int x, int y) { return W().Image2->Canvas().Pixel(x, y); }

  MainWindowFixture f;
};

TEST_F(GroupingWindowTest, TheWindowStartsAtItsDefaultsAndStaysAboveTheMainWindow) {
  // Processing events lets the first activation make the window before its pointer is checked.
  QApplication::processEvents();
  ASSERT_NE(Grouping().Form_Grouping, nullptr);  // made at the first activation
  TForm_Grouping& form = Form();
  EXPECT_EQ(form.objectName(), "Form_Grouping");
  EXPECT_EQ(form.windowTitle(), "Form_Grouping");
  EXPECT_EQ(form.parentWidget(), W().Window());
  // Qt::Tool with the main window as parent keeps the window above it, and it starts hidden.
  EXPECT_TRUE(form.windowFlags() & Qt::Tool);
  EXPECT_FALSE(form.isVisible());
  const struct {
    QSpinBox* spin;
    int min, max, value;
  } spins[] = {{form.SpinEdit_R_Min, 0, 255, 150},       {form.SpinEdit_R_Max, 0, 255, 255},
               {form.SpinEdit_G_Min, 0, 255, 150},       {form.SpinEdit_G_Max, 0, 255, 255},
               {form.SpinEdit_B_Min, 0, 255, 150},       {form.SpinEdit_B_Max, 0, 255, 255},
               {form.SpinEdit_distance, 1, 255, 12},     {form.SpinEdit_X_weight, 1, 255, 4},
               {form.SpinEdit_Y_weight, 1, 255, 1},      {form.SpinEdit_Area_Threshold, 1, 50000, 22},
               {form.SpinEdit_Allowable_shift, 0, 100, 2}};
  for (const auto& s : spins) {
    EXPECT_EQ(s.spin->minimum(), s.min) << s.spin->objectName().toStdString();
    EXPECT_EQ(s.spin->maximum(), s.max) << s.spin->objectName().toStdString();
    EXPECT_EQ(s.spin->value(), s.value) << s.spin->objectName().toStdString();
  }
  EXPECT_EQ(form.SpinEdit_Area_Threshold->toolTip(), "DeNoise (skip small area)");
  EXPECT_EQ(form.SpinEdit_Allowable_shift->toolTip(), "allowable shift");
  EXPECT_EQ(form.RangeMode(), 0);
  EXPECT_EQ(form.RadioGroup_Color_Range_Items->button(3)->text(), "Color Stdev +/-3 Sigma");
  EXPECT_TRUE(form.CheckBox_show_polygon_info->isChecked());
  EXPECT_FALSE(form.CheckBox_show_number->isChecked());
  EXPECT_EQ(form.Button_Color_grouping_Square_sort->text(), "Grouping Square Merge");
  // The main window's band step starts at 10, and Show_Grouping_Form enlarges by that step.
  EXPECT_EQ(W().UpDown_bandpass->value(), 10);
  EXPECT_EQ(W().Edit_bandpass->text(), "10");
}

TEST_F(GroupingWindowTest, PresetAndMaxButtons) {
  TForm_Grouping& form = Form();
  form.SpinEdit_G_Max->setValue(9);
  QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);
  EXPECT_EQ(form.SpinEdit_G_Max->value(), 255);
  // Double-clicking Label8 loads a preset: every channel 50..255, distance 5, weights 1 and 10,
  // and the area threshold left at 22.
  QTest::mouseDClick(form.Label8, Qt::LeftButton);
  EXPECT_EQ(form.Range(), (ColorRange{50, 255, 50, 255, 50, 255}));
  const GroupingSettings s = form.Settings();
  EXPECT_EQ((std::vector<int>{s.distance, s.xWeight, s.yWeight, s.areaThreshold}),
            (std::vector<int>{5, 1, 10, 22}));
}

TEST_F(GroupingWindowTest, ShowGroupingFormSeedsOnlyWhenHidden) {
  Trigger("GroupingColorRangeForm1");  // shows the window, nothing else
  EXPECT_TRUE(Form().isVisible());
  EXPECT_TRUE(W().LogLines().isEmpty());
  EXPECT_EQ(Form().Range(), (ColorRange{150, 255, 150, 255, 150, 255}));
  // While the window shows, Show_Grouping_Form neither logs nor reseeds.
  Trigger("Show_Grouping_Form");
  EXPECT_TRUE(W().LogLines().isEmpty());

  Form().hide();
  W().UpDown_bandpass->setValue(20);
  // Hidden, the window is reseeded. The log gives the colour range 0..255 per channel, the
  // enlargement of +/-20 taken from the band step, and the grouping range 235..255, which becomes
  // the window's range.
  Trigger("Show_Grouping_Form");
  EXPECT_TRUE(Form().isVisible());
  EXPECT_EQ(W().LogLines(), (QStringList{"Color Range:", "R:   0 ~ 255", "G:   0 ~ 255", "B:   0 ~ 255",
                                         "Enlarge Color Range: +/-20", "Grouping Range:", "R: 235 ~ 255",
                                         "G: 235 ~ 255", "B: 235 ~ 255"}));
  EXPECT_EQ(Form().Range(), (ColorRange{235, 255, 235, 255, 235, 255}));
}

TEST_F(GroupingWindowTest, ACropCommitSetsOrEnlargesTheRangeWhileTheWindowShows) {
  // Hidden: min/max mode changes nothing.
  DragCrop(45, 45, 55, 55);
  EXPECT_EQ(Form().Range(), (ColorRange{150, 255, 150, 255, 150, 255}));
  Form().show();
  // Shown, a crop inside the block holds one colour, so each channel's range collapses to that
  // single value.
  DragCrop(45, 45, 55, 55);
  EXPECT_EQ(Form().Range(), (ColorRange{200, 200, 180, 180, 160, 160}));
  // With Shift the crop widens the range: the crop reaches the black.
  DragCrop(30, 30, 45, 45, Qt::ShiftModifier);
  EXPECT_EQ(Form().Range(), (ColorRange{0, 200, 0, 180, 0, 160}));
}

TEST_F(GroupingWindowTest, SigmaModeWritesEvenWhenHiddenAndKeepsTheRangeForTinyCrops) {
  // In mode 2, Calc_Color_Range writes the range without showing the window. A uniform crop has no
  // spread, so the range becomes the block's colour.
  Form().RadioGroup_Color_Range_Items->button(2)->setChecked(true);
  DragCrop(45, 45, 55, 55);
  Trigger("Calc_Color_Range");
  EXPECT_FALSE(Form().isVisible());
  EXPECT_EQ(Form().Range(), (ColorRange{200, 200, 180, 180, 160, 160}));
  Form().SetRange({1, 2, 3, 4, 5, 6});
  // A 1 x 3 crop is too small: it raises an error prompt, and the range set just before stays.
  W().Snipview->SetBuffer(W().Snipview->Buffer().copy(0, 0, 1, 3));
  Trigger("Calc_Color_Range");
  EXPECT_EQ(f.prompts->errors, QStringList{"Array too small for SNR analysis"});
  EXPECT_EQ(Form().Range(), (ColorRange{1, 2, 3, 4, 5, 6}));
}

TEST_F(GroupingWindowTest, EnlargeStartsFromTheSpinEditsWithTheWindowHidden) {
  Form().SetRange({250, 250, 0, 10, 170, 170});
  DragCrop(45, 45, 55, 55);
  Trigger("CalcColorRangeEnlarge1");
  // Each channel becomes the union of the spin-edit range and the crop colour. R 250 with 200
  // gives 200..250, G 0..10 with 180 gives 0..180, and B 170 with 160 gives 160..170.
  EXPECT_EQ(Form().Range(), (ColorRange{200, 250, 0, 180, 160, 170}));
}

TEST_F(GroupingWindowTest, AreaCountAndInspectionColourOfTheCrop) {
  DragCrop(50, 50, 70, 70);  // a 10 x 10 corner of the block at (0, 0)
  Form().show();  // the commit takes the crop's range: the block and the black
  Form().SetRange({150, 255, 150, 255, 150, 255});
  const qsizetype before = W().LogLines().size();
  // Only the 10 x 10 corner of the block inside the crop, 100 pixels, lies in 150..255 on every
  // channel. Its centre (4, 4) is relative to the crop.
  Trigger("CountAreabycolorRange1");
  Trigger("calcinspectioncolor1");
  EXPECT_EQ(NewLines(before), (QStringList{"cnt:100  [x:   4,Y  4]", "", "R:150 ~ 255", "G:150 ~ 255",
                                           "B:150 ~ 255", "AVG R:200,G:180 B:160 L:184  ",
                                           "Area:100 center:[4 , 4 ]"}));
}

TEST_F(GroupingWindowTest, OldStyleLogsMarksAndKeepsItsTable) {
  Form().show();
  Trigger("Action_RGB_range_group_sort");
  EXPECT_EQ(W().LogLines(), (QStringList{"[  50,   50] Pixs: 400, Wgt: 250", "[ 204,  104] Pixs: 100, Wgt: 920",
                                         "Group cnt: 2"}));
  EXPECT_EQ(W().ListBox1->currentRow(), 2);
  // The group table keeps one row per group found, two here.
  ASSERT_EQ(Grouping().OldStyleGroupTable.size(), 2u);
  // Marks in (255 xor $AA, 255 xor $77, 255 xor $AA): the centre and a box
  // of half-size Round(sqrt(n) / 2).
  const PackedColor c = PackColor(0x55, 0x88, 0x55);
  EXPECT_EQ(MaskPixel(50, 50), c);
  // Round(sqrt(400) / 2) = 10, so the box around the centre (50, 50) has its left edge at x 40.
  EXPECT_EQ(MaskPixel(40, 45), c);
  EXPECT_EQ(W().Command("Action_RGB_range_group_sort")->shortcuts(),
            (QList<QKeySequence>{QKeySequence("Ctrl+E"), QKeySequence("Ctrl+G")}));
}

TEST_F(GroupingWindowTest, SquareMergeFromTheButtonRaisesADistanceOfOne) {
  Form().show();
  // The button raises a distance of 1 to 2, as the spin edit shows afterwards.
  Form().SpinEdit_distance->setValue(1);
  QTest::mouseClick(Form().Button_Color_grouping_Square_sort, Qt::LeftButton);
  EXPECT_EQ(Form().SpinEdit_distance->value(), 2);
  // Each group logs its centre, pixel count, weight and bounding corners, then its average colour.
  // The block's box spans 38..61.
  EXPECT_EQ(W().LogLines(), (QStringList{"[ 50,  50] Pixs: 400, Wgt: 248 [[ 38, 38] [ 61,  61]]",
                                         "[R:200,G:180,B:160]]",
                                         "[204, 104] Pixs: 100, Wgt: 922 [[198, 98] [211, 111]]",
                                         "[R:255,G:255,B:255]]", "Group cnt: 2"}));
  const PackedColor c = PackColor(0x88, 0x55, 0x55);
  EXPECT_EQ(MaskPixel(38, 50), c);  // the box's left edge
  EXPECT_EQ(MaskPixel(45, 45), c);  // on the cross
  EXPECT_EQ(W().Command("ColorGroupingRGBrangesquaresortthreshold1")->shortcut(), QKeySequence("Ctrl+Q"));
}

TEST_F(GroupingWindowTest, WhiteTestsMarkInRed) {
  Trigger("Action_color_grouping_test");
  EXPECT_EQ(W().LogLines(), (QStringList{"2", "[ X  ,  Y  ] Pixels Cnt, weight ", "[  50,   50] Pixs: 400, Wgt: 100",
                                         "[ 204,  104] Pixs: 100, Wgt: 308"}));
  // The white tests mark each group's centre in red, with a box of half-size s around it: for the
  // block, s = 11 puts the edge at x 39.
  EXPECT_EQ(MaskPixel(50, 50), clRed);
  EXPECT_EQ(MaskPixel(39, 50), clRed);  // s = Round(20 / 2) + 1
  const qsizetype before = W().LogLines().size();
  // ColorgroupingWhitesort1 finds the same two groups with other weights.
  Trigger("ColorgroupingWhitesort1");
  EXPECT_EQ(NewLines(before), (QStringList{"2", "[ X  ,  Y  ] Pixels Cnt, weight ",
                                           "[  50,   50] Pixs: 400, Wgt: 550", "[ 204,  104] Pixs: 100, Wgt:2144"}));
}

TEST_F(GroupingWindowTest, AnEmptyMainImageOrAnInvertedRangeGroupsNothing) {
  Form().show();
  // R min 200 above R max 100 leaves no pixel in range.
  Form().SetRange({200, 100, 0, 255, 0, 255});
  Trigger("ColorGroupingRGBrangesquaresortthreshold1");
  // An empty 0 x 0 picture also groups nothing. Both commands log Group cnt: 0, and no error
  // prompt appears.
  W().Image1->SetBuffer(NewPixelBuffer(0, 0));
  Trigger("Action_RGB_range_group_sort");
  EXPECT_EQ(W().LogLines(), (QStringList{"Group cnt: 0", "Group cnt: 0"}));
  EXPECT_TRUE(f.prompts->errors.isEmpty());
}

}  // namespace
