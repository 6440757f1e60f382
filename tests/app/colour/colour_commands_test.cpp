/*
 * Tests the colour commands of the main window on a picture whose left and right halves have
 * different colours. Crop areas are dragged with the right button on the mask pane Image2, which
 * puts the cropped pixels into Snipview. Commands run by triggering actions by name or by clicking
 * the SNR WIKI button. The tests then compare new log lines, error prompts and pixels of the main
 * and mask panes. The cursor readout tests script the pointer position and screen colour so the
 * swatch timer can be ticked by hand.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/app_test_support.h"
#include "app/colour/colour_commands.h"
#include "colour/colour_lines.h"
#include "colour/colour_report.h"
#include "panes/pane_ops.h"

namespace {

// Every channel differs between the two colours, so a crop straddling the border averages to
// neither: half and half gives (150, 125, 125).
constexpr PackedColor kLeft = PackColor(100, 150, 200);
constexpr PackedColor kRight = PackColor(200, 100, 50);

// A 320 x 240 picture at zoom 1, its left half one colour, its right half
// another.
class ColourWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PixelBuffer image = NewPixelBuffer(320, 240);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) Row(image, y)[x] = UnpackTriple(x < 160 ? kLeft : kRight);
    W().Image1->SetBuffer(image);
    // Showing at actual size makes pane coordinates equal picture coordinates, which every pixel
    // check below relies on.
    ShowActualSize(*W().Image1);
    ResetMaskPane(*W().Image1, *W().Image2);
  }
  TForm_Main& W() { return *f.window; }
  ColourCommands& Colour() { return CommandsOf<ColourCommands>(W()); }
  // Drags a crop area with the right button from (x0, y0) to (x1, y1); the
  // release commits it.
  void DragCrop(int x0, int y0, int x1, int y1) {
    QTest::mousePress(W().Image2, Qt::RightButton, {}, QPoint(x0, y0));
    QTest::mouseMove(W().Image2, QPoint(x0, y0));
    QTest::mouseMove(W().Image2, QPoint(x1, y1));
    QTest::mouseRelease(W().Image2, Qt::RightButton, {}, QPoint(x1, y1));
  }
  void Trigger(const char* name) {
    QAction* action = W().Command(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
  }
  QStringList NewLines(qsizetype before) { return W().LogLines().mid(before); }
  PackedColor MaskPixel(int x, int y) { return W().Image2->Canvas().Pixel(x, y); }
  PackedColor MainPixel(int x, int y) { return W().Image1->Canvas().Pixel(x, y); }

  MainWindowFixture f;
};

TEST_F(ColourWindowTest, RgbToLabReadsTheEditBoxes) {
  // The boxes start at 20.
  Trigger("RGBtoLab1");
  W().Edit_R->setText("255");
  W().Edit_G->setText("0");
  W().Edit_B->setText("0");
  // Both runs are logged, so the last two lines are first the default 20, 20, 20 and then pure
  // red.
  Trigger("RGBtoLab1");
  EXPECT_EQ(W().LogLines().mid(W().LogLines().size() - 2),
            (QStringList{"L:6.319,a:0.001,b:-0.002,", "L:53.233,a:80.109,b:67.220,"}));
}

TEST_F(ColourWindowTest, RgbToLabWithTextThatIsNoIntegerLogsNothing) {
  const qsizetype before = W().LogLines().size();
  W().Edit_G->setText("12x");
  Trigger("RGBtoLab1");
  // Text that is not an integer raises this error through the fixture's prompts and stops the
  // command before it logs anything.
  EXPECT_EQ(f.prompts->errors, QStringList{"'12x' is not a valid integer value"});
  EXPECT_TRUE(NewLines(before).isEmpty());
}

TEST_F(ColourWindowTest, FixedColourCommands) {
  const struct {
    const char* action;
    QStringList lines;
  } cases[] = {
      {"LabtoRGB1", kLabToRgbFixedLines},
      {"DeltaE00LabLab1", {kDeltaDemoLines[0]}},
      {"DeltaE94LabLab1", {kDeltaDemoLines[1]}},
      {"DeltaC00LabLab1", {kDeltaDemoLines[2]}},
      {"DeltaColorArraycalc1", kDeltaColorArrayLines},
  };
  // Each of these commands logs fixed text that does not depend on the picture or on a crop area.
  for (const auto& c : cases) {
    const qsizetype before = W().LogLines().size();
    Trigger(c.action);
    EXPECT_EQ(NewLines(before), c.lines) << c.action;
  }
}

TEST_F(ColourWindowTest, SnrWikiLogsThePatchAndDrawsSwatchesAboveTheCropArea) {
  DragCrop(40, 60, 140, 160);
  // At zoom 1 the drag from (40, 60) to (140, 160) crops exactly 100 x 100 pixels, which gives the
  // N = 10000 of the formula below.
  ASSERT_EQ(W().Snipview->Buffer().size(), QSize(100, 100));
  const qsizetype before = W().LogLines().size();
  Colour().Button_SNR_WIKI->click();

  const QStringList lines = NewLines(before);
  ASSERT_EQ(lines.size(), 10) << lines.join('|').toStdString();
  EXPECT_EQ(lines[1], "SNR WIKI (dB):");
  // 20 log10(1 + 1e5 v N) with N = 10000.
  EXPECT_EQ(lines[2], "  R:220.00, G:223.52, B:226.02, L:222.98 ");
  // The whole crop lies left of x = 160, so the average is kLeft, with L 141.
  EXPECT_EQ(lines[4], "  R:100.0, G:150.0, B:200.0, L:141.0 ");
  EXPECT_EQ(lines[6], "  L:60.51, a:-2.78, b:-30.94");
  EXPECT_EQ(lines[9], "HSV: 0.583, 0.500, 0.784");
  // Recording SNR as the last measurement is what makes later crops rerun it.
  EXPECT_EQ(W().LastMeasurement, MeasurementId::Snr);

  // q = m = 25, o = 5: swatches from x = 45, 70, 95 and 120 to the next
  // multiple of 25, y 35..54.
  EXPECT_EQ(MaskPixel(55, 45), PackColor(100, 0, 0));
  EXPECT_EQ(MaskPixel(80, 45), PackColor(0, 150, 0));
  EXPECT_EQ(MaskPixel(105, 45), PackColor(0, 0, 200));
  EXPECT_EQ(MaskPixel(130, 45), PackColor(141, 141, 141));
  EXPECT_EQ(MaskPixel(67, 45), clWhite);  // between two swatches
  EXPECT_EQ(MaskPixel(55, 30), clWhite);  // above the band
  EXPECT_EQ(MaskPixel(55, 57), clWhite);  // between the band and the crop area
}

TEST_F(ColourWindowTest, EveryNewCropAreaRerunsSnrWikiAgainstThePreviousPatch) {
  DragCrop(40, 60, 80, 100);
  Colour().Button_SNR_WIKI->click();
  const qsizetype before = W().LogLines().size();
  // The new crop lies in the right half; because SNR WIKI was the last measurement, committing the
  // crop reruns it, and the extra lines compare this patch with the left-half one.
  DragCrop(200, 60, 230, 90);

  const QStringList lines = NewLines(before);
  ASSERT_EQ(lines.size(), 13) << lines.join('|').toStdString();
  EXPECT_EQ(lines[4], "  R:200.0, G:100.0, B: 50.0, L:124.0 ");
  EXPECT_TRUE(lines[7].startsWith("Delat_C00: "));
  EXPECT_TRUE(lines[8].startsWith("Delat_E94: "));
  EXPECT_TRUE(lines[9].startsWith("Delat_E00: "));
  EXPECT_TRUE(lines[10].startsWith("CCT(color temperature): "));
}

TEST_F(ColourWindowTest, RerunNeedsMoreThanOnePixelAndStopsAtTheSizeLimit) {
  // Calls the rerun hook directly, with the crop fields and Snipview set by hand, so no drag is
  // needed.
  const auto& rerun = W().Hooks().measurements[MeasurementId::Snr].rerunAfterCrop;
  ASSERT_TRUE(rerun);
  const struct {
    int width, height;
    int lines;
    bool tooSmall;
  } cases[] = {{1, 1, 0, false}, {3, 1, 0, true}, {2, 2, 10, false}};
  for (const auto& c : cases) {
    W().CropOrigin = QPoint(10, 10);
    W().CropWidth = c.width;
    W().CropHeight = c.height;
    CropToPane(*W().Image1, *W().Snipview, 10, 10, 10 + c.width, 10 + c.height);
    const qsizetype before = W().LogLines().size();
    const auto message = ErrorMessageOf([&] { rerun(); });
    EXPECT_EQ(NewLines(before).size(), c.lines) << c.width << "x" << c.height;
    EXPECT_EQ(message.has_value(), c.tooSmall) << c.width << "x" << c.height;
  }
}

TEST_F(ColourWindowTest, TooSmallPatchShowsTheMessageAndChangesNothing) {
  DragCrop(40, 60, 80, 100);
  Colour().Button_SNR_WIKI->click();
  const std::optional<TCIE_Lab> previous = Colour().LastPatchLab;
  ASSERT_TRUE(previous);
  // Putting a 3 x 1 strip straight into Snipview leaves LastPatchLab as measured on the 40 x 40
  // patch before.
  W().Snipview->SetBuffer(CropBuffer(W().Image1->Buffer(), 200, 10, 203, 11));
  const qsizetype before = W().LogLines().size();
  for (const char* command : {"Action_SNR_WIKI", "Action_SNR", "FillAvgColortoImage1Originalposition1"}) Trigger(command);
  EXPECT_EQ(f.prompts->errors, QStringList(3, "Array too small for SNR analysis"));
  EXPECT_TRUE(NewLines(before).isEmpty());
  ASSERT_TRUE(Colour().LastPatchLab);
  EXPECT_EQ(Colour().LastPatchLab->L, previous->L);
  // (60, 80) lies inside the earlier crop area, so an unchanged kLeft shows the fill command
  // painted nothing.
  EXPECT_EQ(MainPixel(60, 80), kLeft);
}

TEST_F(ColourWindowTest, MarkGrayValueOnTheMainImageInstead) {
  Trigger("Also_Mark_Gray_on_Screen");
  ASSERT_TRUE(W().Command("Also_Mark_Gray_on_Screen")->isChecked());
  DragCrop(40, 60, 80, 100);
  Colour().Button_SNR_WIKI->click();
  // The red frame around the crop area, the grey value below it, no swatches.
  EXPECT_EQ(MainPixel(40, 80), clRed);
  EXPECT_EQ(MainPixel(79, 80), clRed);
  // The frame runs along x = 40 and x = 79, the first and last columns of the 40-pixel-wide crop;
  // rows 100 to 111 lie just below its bottom row, 99.
  bool text = false;
  for (int y = 100; y < 112; ++y)
    for (int x = 40; x < 80; ++x) text |= MainPixel(x, y) != kLeft;
  EXPECT_TRUE(text);
  EXPECT_EQ(MaskPixel(45, 55), clWhite);
}

TEST_F(ColourWindowTest, AbsoluteDeviationSnrLeavesSnrWikiToBeRerun) {
  DragCrop(150, 10, 170, 20);  // half of each colour
  const qsizetype before = W().LogLines().size();
  Trigger("Action_SNR_popup");
  // The averages are the midpoints of kLeft and kRight: for R, (100 + 200) / 2 = 150.
  EXPECT_EQ(NewLines(before), (QStringList{"", "SNR(dB):", "  R:9.54, G:13.98, B:4.44, L:23.86 ", "AVG:",
                                            "  R:150.00, G:125.00, B:125.00, L:132.50 ", "CIE_Lab:",
                                            "  L:54.69, a:9.62, b:3.59"}));
  EXPECT_EQ(W().LastMeasurement, MeasurementId::Snr);
}

TEST_F(ColourWindowTest, FillAverageColourPaintsTheCropAreaOfTheMainImage) {
  DragCrop(150, 10, 170, 20);
  Trigger("FillAvgColortoImage1Originalposition1");
  const PackedColor average = PackColor(150, 125, 125);
  // The fill covers columns 150 to 169 and rows 10 to 19; the pixels just outside it keep their
  // own half's colour.
  EXPECT_EQ(MainPixel(150, 10), average);
  EXPECT_EQ(MainPixel(169, 19), average);
  EXPECT_EQ(MainPixel(170, 19), kRight);
  EXPECT_EQ(MainPixel(149, 10), kLeft);
}

// The readout with a scripted screen: the pointer position and the colour
// under it.
class CursorReadoutTest : public ColourWindowTest {
 protected:
  void SetUp() override {
    ColourWindowTest::SetUp();
    // Both readers return the fields below, so a test moves the pointer or changes the screen
    // colour by assigning them between ticks.
    Colour().ReadCursorPosition = [this] { return std::optional<QPoint>(pointer); };
    Colour().ReadScreenPixel = [this](QPoint) { return std::optional<QColor>(screen); };
  }
  // Calls the timer's slot directly instead of waiting for its 500 ms interval.
  void Tick() { Colour().Timer_get_any_colorTimer(); }
  QPoint pointer{100, 200};
  QColor screen{255, 0, 0};
};

TEST_F(CursorReadoutTest, PointerMovesReadThePicturesOwnPixelNotWhatIsDrawnOverIt) {
  ASSERT_FALSE(Colour().Timer_get_any_color->isActive());
  // A blue mark on the mask over the main image's pixel (30, 30); the
  // screen under the pointer shows red.
  PaneCanvas& mask = W().Image2->Canvas();
  mask.brush = {clBlue, BrushStyle::Solid};
  mask.FillRect(20, 20, 40, 40);
  W().Image2->SetHint("old");
  QTest::mouseMove(W().Image2, QPoint(30, 30));
  // Pane position (30, 30) lies in the left half, so the labels show kLeft rather than the blue
  // mask or the red screen, while the position label shows the scripted pointer, not the pane
  // coordinates.
  EXPECT_EQ(W().Label_color->text(), CursorColourReadoutTexts(100, 150, 200).color);
  EXPECT_EQ(W().LabelLab->text(), CursorColourReadoutTexts(100, 150, 200).lab);
  EXPECT_EQ(W().Label_CIEXYZ->text(), CursorColourReadoutTexts(100, 150, 200).xyz);
  EXPECT_EQ(W().Shape1->palette().color(QPalette::Window), QColor(100, 150, 200));
  EXPECT_EQ(W().Label_Cursor_Pos->text(), "x:100 y:200");
  EXPECT_EQ(W().Image2->Hint(), "");
  W().Image1MouseMove(200, 30);
  EXPECT_EQ(W().Label_color->text(), CursorColourReadoutTexts(200, 100, 50).color);
  // The crop pane's moves read the crop pane's picture.
  pointer = QPoint(7, 8);
  W().Snipview->SetBuffer(PictureOf(10, 10, [](int, int) { return PackColor(0, 0, 0); }));
  W().Snipview->SetDisplayedSize(10, 10);
  // On the 10 x 10 black Snipview the readout reads that picture, and the position label pads each
  // coordinate to three characters.
  W().SnipviewMouseMove(3, 3);
  EXPECT_EQ(W().Label_color->text(), "R:0, G:0, B:0, Y:0");
  EXPECT_EQ(W().Label_Cursor_Pos->text(), "x:  7 y:  8");
}

TEST_F(CursorReadoutTest, TheSwatchTimerReadsTheScreenOnlyOnceThePointerMoved) {
  W().Image1MouseMove(30, 30);
  screen = QColor(0, 0, 255);
  // The pointer has not moved since the mouse move, so the tick keeps the picture's colour instead
  // of the blue screen.
  Tick();
  EXPECT_EQ(W().Label_color->text(), CursorColourReadoutTexts(100, 150, 200).color);
  pointer = QPoint(101, 200);
  Tick();
  // Moving the pointer by one pixel is enough for the tick to read the screen.
  EXPECT_EQ(W().Label_color->text(), "R:0, G:0, B:255, Y:29");
}

TEST_F(CursorReadoutTest, TheRunningTimerPutsTheColourIntoTheMaskHint) {
  QTest::mouseClick(W().Shape1, Qt::LeftButton);
  ASSERT_TRUE(Colour().Timer_get_any_color->isActive());
  EXPECT_EQ(Colour().Timer_get_any_color->interval(), 500);
  Tick();
  // With the timer running and no grouping window, the tick writes the screen colour's RGB, Lab
  // and XYZ into the mask's hint, with CR LF between lines.
  EXPECT_EQ(W().Image2->Hint(),
            "RGB(255 0 0) L:76\r\nL:53.233 a:80.109 b:67.220\r\nCIE_XYZ: 41.24 21.26 1.93");

  // With the grouping window open the labels go on, the hint goes.
  QWidget grouping;
  // A shown widget with this object name counts as the open grouping window.
  grouping.setObjectName("Form_Grouping");
  grouping.show();
  pointer = QPoint(5, 5);
  screen = QColor(0, 255, 0);
  Tick();
  EXPECT_EQ(W().Label_color->text(), "R:0, G:255, B:0, Y:150");
  EXPECT_EQ(W().Image2->Hint(), "");
}

TEST_F(CursorReadoutTest, SwatchClicksToggleTheTimerAndEscapeStopsIt) {
  int pickerShown = 0;
  W().Hooks().showColourPicker = [&] { ++pickerShown; };
  QTest::mouseClick(W().Shape1, Qt::LeftButton);
  EXPECT_TRUE(Colour().Timer_get_any_color->isActive());
  QTest::mouseClick(W().Shape1, Qt::LeftButton);
  EXPECT_FALSE(Colour().Timer_get_any_color->isActive());
  // The two presses of a double click toggle twice; the second shows the picker.
  QTest::mouseClick(W().Shape1, Qt::LeftButton);
  QTest::mouseDClick(W().Shape1, Qt::LeftButton);
  QTest::mouseRelease(W().Shape1, Qt::LeftButton);
  EXPECT_EQ(pickerShown, 1);
  EXPECT_FALSE(Colour().Timer_get_any_color->isActive());
  EXPECT_EQ(W().Shape1->toolTip(), "Click here to pick color / Double-click to active color picker form");

  Colour().Timer_get_any_color->start();
  W().Image2->SetHint("colour");
  // Escape goes to the focused widget when there is one, else to the window, and must stop the
  // timer and clear the hint.
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : f.window.get();
  QTest::keyClick(target, Qt::Key_Escape);
  EXPECT_FALSE(Colour().Timer_get_any_color->isActive());
  EXPECT_EQ(W().Image2->Hint(), "");
}

}  // namespace
