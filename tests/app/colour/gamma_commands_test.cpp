/*
 * Tests the gamma side-by-side window through a main window fixture that shows a 320 x 240
 * picture, in which red counts 0..255 along each row and green follows the row number. Each test
 * first opens the window with the "GammaSideBySide1" menu action. It then commits right-button
 * crops on the mask pane or moves the slider, and checks the two panes, the main image, the mask
 * and the log. The window follows a crop only while it is shown, so tests open it before cropping
 * unless they test the hidden case.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTest>

#include "app/app_test_support.h"
#include "app/colour/gamma_commands.h"
#include "app/colour/gamma_window.h"
#include "imaging/image_ops.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"

namespace {

// Pixel (x, y) of the test picture: every red value 0..255 along a row.
PackedColor Picture(int x, int y) { return PackColor(x % 256, y % 256, 128); }

// Builds the buffer from Picture, so any pixel can be predicted: (300, 200) holds (44, 200, 128).
PixelBuffer PictureBuffer(int width, int height) { return PictureOf(width, height, Picture); }

// A 320 x 240 picture at zoom 1 with a blank mask and an empty log.
class GammaWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShowPicture(W(), PictureBuffer(320, 240));
  }
  TForm_Main& W() { return *f.window; }
  GammaCommands& Gamma() { return CommandsOf<GammaCommands>(W()); }
  // Returns the form that GammaCommands keeps, so a second call returns the same object, which the
  // first test checks after closing.
  TForm_gamma_side_by_side& Open() {
    QAction* action = W().Command("GammaSideBySide1");
    EXPECT_NE(action, nullptr);
    if (action) action->trigger();
    return *Gamma().Form_gamma_side_by_side;
  }
  // Commits the crop area (x, y, 256 x 4) as a drag with the right button.
  void CommitCrop(int x, int y) {
    // The drag runs from (x, y) to (x + 256, y + 4), so a crop at (0, 10) holds red 0..255 and
    // green 10..13 with blue 128.
    QTest::mousePress(W().Image2, Qt::RightButton, {}, QPoint(x, y));
    QTest::mouseMove(W().Image2, QPoint(x, y));
    QTest::mouseMove(W().Image2, QPoint(x + 256, y + 4));
    QTest::mouseRelease(W().Image2, Qt::RightButton, {}, QPoint(x + 256, y + 4));
  }
  QStringList Log() { return W().LogLines(); }

  MainWindowFixture f;
};

TEST_F(GammaWindowTest, TheMenuCommandMakesTheWindowOnceAndShowsIt) {
  EXPECT_EQ(Gamma().Form_gamma_side_by_side, nullptr);
  TForm_gamma_side_by_side& form = Open();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(W().Command("GammaSideBySide1")->text(), "Gamma Side By Side");
  EXPECT_EQ(form.windowTitle(), "Form_gamma_side_by_side");
  EXPECT_EQ(form.size(), QSize(1037, 558));
  EXPECT_EQ(form.Label2->text(), "Gamma");
  EXPECT_TRUE(form.Label2->font().bold());
  EXPECT_EQ(form.Label1->text(), "1.0");
  EXPECT_EQ(form.TrackBar1->minimum(), 1);
  EXPECT_EQ(form.TrackBar1->maximum(), 30);
  EXPECT_EQ(form.TrackBar1->value(), 10);
  EXPECT_EQ(form.Button1->text(), "Apply to Main Image1");
  EXPECT_EQ(form.Button2->text(), "Apply to Mask Image2");
  // The left box takes half of the panel (integer division).
  EXPECT_EQ(form.ScrollBox1->width(), form.Panel2->width() / 2);

  form.close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(&Open(), &form);
  EXPECT_TRUE(form.isVisible());
}

TEST_F(GammaWindowTest, TheSliderShowsItsGammaAtTheEndsAndBetween) {
  TForm_gamma_side_by_side& form = Open();
  const struct {
    int position;
    const char* label;
  } cases[] = {{1, "0.10"}, {5, "0.50"}, {10, "1.00"}, {12, "1.20"}, {30, "3.00"}};
  for (const auto& c : cases) {
    // Moves to another value first so each setValue below is a real change, even for 10, which is
    // the starting position.
    form.TrackBar1->setValue(c.position == 10 ? 11 : 10);
    form.TrackBar1->setValue(c.position);
    EXPECT_EQ(form.Label1->text(), c.label) << c.position;
    // The gamma is the position over ten, shown with two decimals: position 12 gives 1.2 and the
    // label "1.20".
    EXPECT_FLOAT_EQ(form.Gamma(), static_cast<float>(c.position) / 10.0f);
  }
}

TEST_F(GammaWindowTest, BeforeAnyCropTheSliderProcessesTheEmptyPanes) {
  TForm_gamma_side_by_side& form = Open();
  form.TrackBar1->setValue(5);
  // With no crop the result pane stays empty, yet the slider still runs and logs one timing line.
  EXPECT_TRUE(form.Image2->Buffer().isNull() || form.Image2->Buffer().size().isEmpty());
  ASSERT_EQ(Log().size(), 1);
  EXPECT_TRUE(Log()[0].endsWith(" mS"));
}

TEST_F(GammaWindowTest, ACropCommitFillsBothPanesThroughTheCurrentGamma) {
  TForm_gamma_side_by_side& form = Open();
  CommitCrop(0, 10);
  ASSERT_EQ(form.Image1->Buffer().size(), QSize(256, 4));
  EXPECT_EQ(form.Image1->Buffer(), W().Snipview->Buffer());
  // Gamma 1 leaves every value as it was.
  EXPECT_EQ(form.Image2->Buffer(), form.Image1->Buffer());
  EXPECT_TRUE(Log().last().endsWith(" mS"));
  // Both panes fill their boxes.
  EXPECT_GT(form.Image1->ZoomRate(), 1.0);
  EXPECT_GT(form.Image2->ZoomRate(), 1.0);

  form.TrackBar1->setValue(5);
  // At gamma 0.5 each value is squared over 255: crop pixel (128, 10, 128) gives 128 * 128 / 255 =
  // 64 and 10 * 10 / 255 = 0.
  EXPECT_EQ(PixelAt(form.Image2->Buffer(), 128, 0), PackColor(64, 0, 64));  // 128 -> 64, 10 -> 0
  form.TrackBar1->setValue(1);
  // Exponent 10: all but the brightest values go black.
  EXPECT_EQ(PixelAt(form.Image2->Buffer(), 128, 0), PackColor(0, 0, 0));
  EXPECT_EQ(PixelAt(form.Image2->Buffer(), 255, 0), PackColor(255, 0, 0));
  // The slider rewrites only the result pane; the left pane keeps the unchanged crop.
  EXPECT_EQ(form.Image1->Buffer(), W().Snipview->Buffer());

  // The next commit brings the new region through the gamma in use.
  CommitCrop(0, 100);
  // Pixel 255 of the crop at (0, 100) is (255, 100, 128); exponent 10 keeps 255 and sends 100 and
  // 128 to 0.
  EXPECT_EQ(PixelAt(form.Image1->Buffer(), 255, 0), PackColor(255, 100, 128));
  EXPECT_EQ(PixelAt(form.Image2->Buffer(), 255, 0), PackColor(255, 0, 0));
}

TEST_F(GammaWindowTest, OpeningAfterACropShowsThatCropAtOnce) {
  CommitCrop(0, 10);
  // Empties the log so the single line checked below comes from opening alone.
  W().Clear();
  TForm_gamma_side_by_side& form = Open();
  ASSERT_EQ(form.Image1->Buffer().size(), QSize(256, 4));
  EXPECT_EQ(form.Image1->Buffer(), W().Snipview->Buffer());
  EXPECT_EQ(form.Image2->Buffer(), form.Image1->Buffer());
  ASSERT_EQ(Log().size(), 1);
  EXPECT_TRUE(Log()[0].endsWith(" mS"));
}

TEST_F(GammaWindowTest, AHiddenWindowDoesNotFollowTheCrop) {
  TForm_gamma_side_by_side& form = Open();
  form.close();
  CommitCrop(0, 10);
  // The closed window neither takes the crop nor logs any timing.
  EXPECT_TRUE(form.Image1->Buffer().size().isEmpty());
  EXPECT_TRUE(Log().isEmpty());
}

TEST_F(GammaWindowTest, ApplyToTheMainImageChangesItInPlaceAndClearsTheMarks) {
  TForm_gamma_side_by_side& form = Open();
  form.TrackBar1->setValue(5);
  W().Clear();
  // A mark on the mask shows that applying clears it back to white.
  W().Image2->Canvas().SetPixel(3, 3, clRed);
  form.Button1->click();
  const auto table = GammaTable(0.5f);
  // Picture pixel (128, 0) is (128, 0, 128): red 128 becomes 64 at gamma 0.5, and green 0 stays 0.
  EXPECT_EQ(PixelAt(W().Image1->Buffer(), 128, 0), PackColor(64, 0, table[128]));
  // Column 300 wraps to red 44, so the red channel is looked up at 300 % 256.
  EXPECT_EQ(PixelAt(W().Image1->Buffer(), 300, 200), PackColor(table[300 % 256], table[200], table[128]));
  EXPECT_EQ(W().Image2->Buffer().size(), QSize(320, 240));
  EXPECT_EQ(W().Image2->Canvas().Pixel(3, 3), clWhite);
  EXPECT_TRUE(W().Image2->Transparent());
  ASSERT_EQ(Log().size(), 1);
  EXPECT_TRUE(Log()[0].endsWith(" mS"));
}

// The picture changed in place still belongs to its file: saving it over
// that file asks first, and a "Cancel" leaves the original as it was.
TEST_F(GammaWindowTest, AfterApplyingSavingOverTheOriginalAsksFirst) {
  const QString original = f.WriteImage("original.png", 64, 48);
  f.prompts->openAnswers = {original};
  W().Action_load_fileExecute();
  ASSERT_EQ(W().CurrentFileName, original);
  const QByteArray before = ReadFileBytes(original);
  // Position 20 is gamma 2.0.
  Open().TrackBar1->setValue(20);
  Gamma().Form_gamma_side_by_side->Button1->click();
  EXPECT_EQ(W().CurrentFileName, original);
  f.prompts->saveAnswers = {original};
  // Answering false to the overwrite question acts as "Cancel".
  f.prompts->confirmAnswers = {false};
  W().saveimage1astest1bmp1Click();
  EXPECT_EQ(f.prompts->questions, QStringList{"Overwrite file?"});
  EXPECT_EQ(ReadFileBytes(original), before);
}

TEST_F(GammaWindowTest, ApplyToTheMaskCoversTheMainImage) {
  TForm_gamma_side_by_side& form = Open();
  form.TrackBar1->setValue(5);
  form.Button2->click();
  // The mask receives the processed whole picture: (128, 0, 128) becomes (64, 0, 64), while the
  // main image keeps the original.
  EXPECT_EQ(PixelAt(W().Image2->Buffer(), 128, 0), PackColor(64, 0, 64));
  EXPECT_EQ(W().Image1->Buffer(), PictureBuffer(320, 240));
  EXPECT_FALSE(W().Image2->Transparent());
}

}  // namespace
