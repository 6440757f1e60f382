/*
 * Drives the band-pass, blemish, centre-weight, smoothing and colour-variation commands of the
 * main window through their actions, buttons and track bar. It checks what they leave in the mask
 * pane Image2, the crop pane Snipview and the log. Each test gets a fresh MainWindowFixture, and
 * SetUp paints and shows the picture before the test body runs. Every count below derives from
 * that picture: 200 x 120 = 24000 pixels, 36 in the dot, 400 in the block, and the rest grey 100.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "app/regions/blemish_commands.h"
#include "app/regions/mask_commands.h"
#include "app/app_test_support.h"
#include "panes/pane_ops.h"

namespace {

// A 200 x 120 grey (100) picture at zoom 1 with a black 6 x 6 dot at
// (30, 40) and a white disc-like block at (140, 60).
class BlemishWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PixelBuffer image = NewPixelBuffer(200, 120);
    image.fill(QColor(100, 100, 100));
    // The dot covers x 30..35 and y 40..45: 36 pixels of value 0.
    FillRect(image, 30, 40, 6, 6, clBlack);
    // The block covers x 140..159 and y 60..79: 400 pixels of 255, the only pixels that reach an
    // R, G, B threshold of 255.
    FillRect(image, 140, 60, 20, 20, clWhite);
    ShowPicture(W(), image);
  }
  TForm_Main& W() { return *f.window; }
  BlemishCommands& Blemish() { return CommandsOf<BlemishCommands>(W()); }
  // ASSERT_NE in a void helper returns only from the helper, so after a missing action the test
  // goes on, but it is already marked failed.
  void Trigger(const char* name) {
    QAction* action = W().Command(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
  }
  // Reads the mask pane, not the picture, because the commands draw their marks there.
  PackedColor MaskPixel(int x, int y) { return W().Image2->Canvas().Pixel(x, y); }
  int CountMask(PackedColor colour) {
    int n = 0;
    for (int y = 0; y < W().Image2->BufferHeight(); ++y)
      for (int x = 0; x < W().Image2->BufferWidth(); ++x) n += MaskPixel(x, y) == colour;
    return n;
  }

  MainWindowFixture f;
};

TEST_F(BlemishWindowTest, ControlsAndMenusCarryTheirNamesAndDefaults) {
  BlemishCommands& b = Blemish();
  EXPECT_EQ(b.TrackBar1->minimum(), 0);
  EXPECT_EQ(b.TrackBar1->maximum(), 255);
  EXPECT_EQ(b.TrackBar1->value(), 50);
  EXPECT_EQ(b.TrackBar1->tickInterval(), 10);
  // The label reads low~value~high: the default value 50 with the band step of 10 gives 40~50~60.
  EXPECT_EQ(b.Label3->text(), "40~50~60");
  EXPECT_EQ(b.Button_Blemish->objectName(), "Button_Blemish");
  EXPECT_EQ(b.Button_Blemish->text(), "Band Pass veiw");
  EXPECT_EQ(CommandsOf<MaskCommands>(W()).Button_Sobel_Operator->text(), "Sobel Operator");
  const std::pair<const char*, const char*> entries[] = {
      {"BlemishProcess1", "Blemish Process"},
      {"Blemishtest2", "Blemish_test  2x2 delta trackbar.pos~255"},
      {"blemishtestorgsmooth51", "blemish test (1/9 smooth *10 )"},
      {"Colorvariation1", "Color variation"},
      {"Centerweightoffsel_range", "Center-weight offset (by select range)"},
      {"testcenterweight1", "get  Y  weight center  position"},
      {"smooth191", "smooth 1/9 *3"},
      {"sharpness1", "Sh&arpper (1.4)"},
  };
  for (const auto& [name, caption] : entries) {
    QAction* action = W().Command(name);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_EQ(action->text(), caption);
  }
}

TEST_F(BlemishWindowTest, TheTrackBarAndTheStepMoveTheBandAndRedrawTheView) {
  Blemish().Button_Blemish->click();
  // The button makes band-pass the current measurement and shows the whole picture in the crop
  // pane, as the buffer comparison checks.
  EXPECT_EQ(W().LastMeasurement, MeasurementId::BandPass);
  EXPECT_TRUE(W().Snipview->Buffer() == W().Image1->Buffer());
  // Grey 100 lies outside 40..60: only the black dot is out of the band too.
  EXPECT_EQ(CountMask(clRed), 0);
  // The band is the value plus or minus the step of UpDown_bandpass. Here red marks the 24000 - 36
  // - 400 grey pixels that fall inside it, and that count is logged.
  Blemish().TrackBar1->setValue(95);  // band 85..105
  EXPECT_EQ(Blemish().Label3->text(), " 85~ 95~105");
  EXPECT_EQ(CountMask(clRed), 200 * 120 - 36 - 400);
  EXPECT_EQ(W().LogLines().last(), Fmt("Point cnt = %d", 200 * 120 - 36 - 400));
  // A step of 2 narrows the band around 95 to 93..97, each bound padded to three characters.
  W().UpDown_bandpass->setValue(2);
  EXPECT_EQ(Blemish().Label3->text(), " 93~ 95~ 97");
  Blemish().TrackBar1->setValue(250);
  // 250 + 10 passes 255, so the upper bound and the selection end clamp to 255 while the lower
  // bound stays at 240.
  W().UpDown_bandpass->setValue(10);
  EXPECT_EQ(Blemish().Label3->text(), "240~250~255");
  EXPECT_EQ(Blemish().Selection().end, 255);
}

TEST_F(BlemishWindowTest, TheTrackBarLeavesAViewOfAnotherSizeAlone) {
  // Cropping to 50 x 50 leaves Snipview smaller than Image1, so the track-bar redraw neither marks
  // nor logs.
  CropToPane(*W().Image1, *W().Snipview, 0, 0, 50, 50);
  Blemish().TrackBar1->setValue(100);
  EXPECT_EQ(CountMask(clRed), 0);
  EXPECT_TRUE(W().LogLines().isEmpty());
  // The space bar forces it, which finds the sizes differ.
  QTest::keyClick(Blemish().TrackBar1, Qt::Key_Space);
  // 32 is the space key's code, and the forced redraw then reports the mismatch instead of
  // marking.
  EXPECT_EQ(W().LogLines(), (QStringList{"keyup 32", "Image size mismatch"}));
}

TEST_F(BlemishWindowTest, LeavingTheButtonEndsTheViewAndANewImageRedrawsIt) {
  Blemish().Button_Blemish->setFocus();
  Blemish().Button_Blemish->click();
  ASSERT_EQ(W().LastMeasurement, MeasurementId::BandPass);
  // The measurement's after-load hook redraws once more, giving one Point cnt line from the click
  // and one from the hook.
  W().Hooks().measurements[MeasurementId::BandPass].refreshAfterLoad();
  EXPECT_EQ(W().LogLines().filter("Point cnt").size(), 2);
  Blemish().Button_BlemishExit();
  EXPECT_EQ(W().LastMeasurement, MeasurementId::None);
}

TEST_F(BlemishWindowTest, BlemishProcessGreysTheImageAndShowsTheStretchedDifference) {
  // One coloured pixel gives greying something to change: after the command, its three channels
  // must be equal.
  W().Image1->Buffer().setPixel(0, 0, qRgb(200, 0, 0));
  Trigger("BlemishProcess1");
  const QStringList lines = W().LogLines();
  ASSERT_GE(lines.size(), 4);
  EXPECT_TRUE(lines[0].startsWith("off-centering: "));
  EXPECT_TRUE(lines.filter("finished delta c avg= ").size() == 1);
  EXPECT_TRUE(lines.last().startsWith("expand_Grayscale proc time:"));
  EXPECT_EQ(W().LastMeasurement, MeasurementId::BandPass);
  const RGBTriple corner = Row(std::as_const(W().Image1->Buffer()), 0)[0];
  EXPECT_TRUE(corner.red == corner.green && corner.green == corner.blue);
  EXPECT_EQ(W().Snipview->Buffer().size(), QSize(200, 120));
}

TEST_F(BlemishWindowTest, BlockStepMarksUseTheTrackBarPosition) {
  Blemish().TrackBar1->setValue(250);
  // At 250, Blemishtest2 logs a valid count of 0, while Blemishtest1 at the same position logs
  // another count and leaves red marks.
  Trigger("Blemishtest2");
  EXPECT_TRUE(W().LogLines().last().startsWith("valid count   0 t:"));
  Trigger("Blemishtest1");
  EXPECT_FALSE(W().LogLines().last().startsWith("valid count   0 t:"));
  EXPECT_GT(CountMask(clRed), 0);
}

TEST_F(BlemishWindowTest, SmoothingTestsPutTheBlurIntoTheMaskAndTheDifferenceIntoTheCrop) {
  Trigger("blemishtestorgsmooth2");
  EXPECT_EQ(W().LogLines()[1], "compare");
  EXPECT_EQ(W().LogLines().last(), "min colro= 0");
  EXPECT_EQ(W().Snipview->Buffer().size(), QSize(200, 120));
  // Around (100, 10) everything is grey 100, so the blur keeps 100 there and the difference in the
  // crop pane is 0, black.
  EXPECT_EQ(MaskPixel(100, 10), PackColor(100, 100, 100));
  EXPECT_EQ(W().Snipview->Canvas().Pixel(100, 10), clBlack);  // no difference where it is even
  EXPECT_NE(W().Snipview->Canvas().Pixel(30, 40), clBlack);   // the dot's corner is blurred
}

TEST_F(BlemishWindowTest, CentreWeightCommandsLogAndMark) {
  // Thresholds of 255 count only the white block: 400 pixels, 400 / 24000 = 0.0167, logged as
  // 0.017, with its centre marked red.
  W().UpDown_R->setValue(255);
  W().UpDown_G->setValue(255);
  W().UpDown_B->setValue(255);
  Trigger("Centerweightoffset1");
  EXPECT_EQ(W().LogLines(), (QStringList{"Width: 200 Height: 120", "x: 150 y:  70",
                                         "valid_count: 400 ,area rate: 0.017"}));
  EXPECT_EQ(MaskPixel(150, 70), clRed);
  W().Clear();
  Trigger("Centerweightoffsel_range");
  EXPECT_EQ(W().LogLines(), (QStringList{"Width: 200 Height: 120", "x:  49 y:   9",
                                         "valid_count: 400 ,area rate: 0.017", "r=  11.3 "}));
  // The selected-range variant also marks the image centre, (100, 60), in green.
  EXPECT_EQ(MaskPixel(100, 60), clGreen);  // the image centre
  W().Clear();
  W().UpDown_R->setValue(0);  // a pure blue threshold no longer counts grey 100 for R
  W().UpDown_B->setValue(101);
  Trigger("Centerweightoffsel_range");
  EXPECT_EQ(W().LogLines().first(), "Width: 200 Height: 120");
  W().Clear();
  Trigger("centerweightposition1");  // 60: every pixel but the dot
  EXPECT_EQ(W().LogLines()[2], Fmt("valid_count: %3d ,area rate: 0.998", 200 * 120 - 36));
  W().Clear();
  Trigger("testcenterweight1");
  EXPECT_EQ(W().LogLines().size(), 6);
}

TEST_F(BlemishWindowTest, TheOffsetWithoutAnyPixelSaysSo) {
  // After the mask pane is reset, a 2 x 2 all-black picture has no pixel that reaches the
  // thresholds, so the command logs a single line instead of a centre.
  ResetMaskPane(*W().Image1, *W().Image2);
  W().UpDown_R->setValue(255);
  W().UpDown_G->setValue(255);
  W().UpDown_B->setValue(254);
  PixelBuffer dark = NewPixelBuffer(2, 2);
  dark.fill(Qt::black);
  W().Image1->SetBuffer(dark);
  Trigger("Centerweightoffsel_range");
  EXPECT_EQ(W().LogLines(), QStringList{"cant't find center"});
}

TEST_F(BlemishWindowTest, MaskCommandsWriteTheirTargetsAndSobelUsesTheTrackBar) {
  // smooth191 writes the mask, and edge1 then writes the crop pane, which is black wherever the
  // picture is flat.
  Trigger("smooth191");
  EXPECT_EQ(MaskPixel(100, 10), PackColor(100, 100, 100));  // averaged, not saturated
  Trigger("edge1");
  EXPECT_EQ(W().Snipview->Buffer().size(), QSize(200, 120));
  EXPECT_EQ(W().Snipview->Canvas().Pixel(100, 10), clBlack);
  Trigger("smooth820x31");
  const QStringList lines = W().LogLines();
  EXPECT_EQ(lines.filter("mask_sum= 1.00").size(), 3);
  W().Clear();
  Blemish().TrackBar1->setValue(255);
  // The second Clear drops whatever the track-bar change logged, so the three lines asserted come
  // from the Sobel click alone.
  W().Clear();
  CommandsOf<MaskCommands>(W()).Button_Sobel_Operator->click();
  ASSERT_EQ(W().LogLines().size(), 3);
  EXPECT_TRUE(W().LogLines()[2].startsWith("x:"));
  EXPECT_GT(CountMask(clRed), 0);
}

TEST_F(BlemishWindowTest, ColourVariationOfAGreyImageLeavesTheMaskBlank) {
  Trigger("Colorvariation1");
  // All three channels are equal everywhere, so no spread is found and all 24000 mask pixels stay
  // white.
  EXPECT_EQ(W().LogLines().last(), "Color variation: no color spread");
  EXPECT_EQ(CountMask(clWhite), 200 * 120);
}

}  // namespace
