/*
 * Tests the main window's image commands by triggering its actions by object name, or by calling
 * the gesture handler and sending mouse strokes, then checking three buffers and the log against
 * values worked out independently. The buffers are the main image (Image1), the mask painted over
 * it (Image2) and the crop pane (Snipview). Every case starts from a synthetic picture whose pixel
 * at (x, y) can be recomputed by Picture, so expected values need no stored copy. Looping tests
 * call SetUp again for each case, so no case sees the picture an earlier case turned or
 * recoloured. Small helpers match log lines against anchored regular expressions, walk an action's
 * chain of menus, and replay a drag with given modifiers and buttons.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>

#include "app/app_test_support.h"
#include "base/ini_file.h"
#include "base/numbers.h"
#include "app/image/image_commands.h"
#include "colourchart/chart_measurement.h"
#include "imaging/buffer_ops.h"
#include "imaging/image_ops.h"
#include "panes/pane_ops.h"

namespace {

// Pixel (x, y) of the test picture.
PackedColor Picture(int x, int y) { return PackColor(x % 256, y % 256, (x + 2 * y) % 256); }

// Each pixel is Picture(x, y), so channels wrap at 256 and blue mixes both coordinates. For
// example, (5, 7) is (5, 7, 19) and (200, 100) is (200, 100, 144), since 400 % 256 = 144.
PixelBuffer PictureBuffer(int width, int height) { return PictureOf(width, height, Picture); }

// A 320 x 240 picture at zoom 1 with a blank mask; the log is empty.
class ImageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests that loop over cases call this again, so each case starts from the same unturned 320 x
    // 240 picture.
    ShowPicture(W(), PictureBuffer(320, 240));
  }
  TForm_Main& W() { return *f.window; }
  ImageCommands& Image() { return CommandsOf<ImageCommands>(W()); }
  // An ASSERT inside a void helper returns only from the helper: it fails the test and skips the
  // trigger, but the test body keeps running.
  void Trigger(const QString& name) {
    QAction* action = W().Command(name);
    ASSERT_NE(action, nullptr) << name.toStdString();
    action->trigger();
  }
  QStringList Log() { return W().LogLines(); }
  // Image1 holds the main picture, Image2 the mask drawn over it, and Snipview the crop pane. Read
  // these again after each trigger, since commands may replace the buffers.
  const PixelBuffer& Main() { return W().Image1->Buffer(); }
  const PixelBuffer& Mask() { return W().Image2->Buffer(); }
  const PixelBuffer& Crop() { return W().Snipview->Buffer(); }
  // Paints through Image2's canvas, so a single red pixel can be followed through a turn or
  // checked for survival.
  void MarkMask(int x, int y, PackedColor colour) { W().Image2->Canvas().SetPixel(x, y, colour); }

  MainWindowFixture f;
};

// Each pattern is wrapped in ^...$, so it must match the whole line, and the line counts must
// agree. For example, "\\d+ mS" matches "12 mS" but not "took 12 mS".
bool Matches(const QStringList& lines, const QStringList& patterns) {
  if (lines.size() != patterns.size()) return false;
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (!QRegularExpression("^" + patterns[i] + "$").match(lines[i]).hasMatch()) return false;
  return true;
}

// The path of menus above an action, "&Image > Create a  Image Size".
QString MenuPathOf(QAction* action) {
  // Uses the first QMenu among the owners, then climbs through each menu's own menuAction to the
  // menu that holds it. The climb stops when that owner is not a menu, such as the menu bar, or
  // when there is none. Untitled popups show their objectName, e.g. "PopupMenu2". An action that
  // sits in no menu yields an empty string.
  for (QObject* owner : action->associatedObjects()) {
    auto* menu = qobject_cast<QMenu*>(owner);
    if (!menu) continue;
    QStringList path;
    for (QMenu* m = menu; m; m = qobject_cast<QMenu*>(m->menuAction()->associatedObjects().value(0)))
      path.prepend(m->title().isEmpty() ? m->objectName() : m->title());
    return path.join(" > ");
  }
  return {};
}

// One table row for each command checks that the action exists, its visible caption, and the chain
// of menus above it.
TEST_F(ImageWindowTest, EveryCommandHasItsCaptionInItsMenu) {
  const struct {
    const char* name;
    const char* caption;
    const char* menu;
  } commands[] = {
      {"Action_rotate_R_90", "Rotate Clockwise 90", "&Image"},
      {"Action_Rotate_L_90", "Rotate CounterClockwise 90", "&Image"},
      {"Action_Flip_H", "Flip Horizontal", "&Image"},
      {"Action_Flip_v", "Flip Vertical", "&Image"},
      {"image1toGrayScale1", "image1 to Gray Scale", "&Image"},
      {"invertimage11", "invert image1", "&Image"},
      {"Action_Reverse_color", "Reverse_Color", "&Image"},
      {"gammaimage_08", "gamma image1  0.8 (Darker)", "&Image"},
      {"gammaimage_10", "gamma image1 1", "&Image"},
      {"gammaimage_12", "gamma image1  1.2 (brighter)", "&Image"},
      {"Gamma05toimage21", " image2 Gamma 0.5", "&Image"},
      {"balckwhite1", "black_white image1 100", "&Image"},
      {"blackwhiteimage11901", "black_white image1 160", "&Image"},
      {"cleanimage11", "clean image1", "&Image"},
      {"RollingDEG1", "Rolling 45 deg", "&Image"},
      {"RollingN45deg1", "Rolling -45 deg", "&Image"},
      {"Action_Image_size_color1", "1: 720p = 1280 x 720 (HD)", "&Image > Create a  Image Size"},
      {"Action_Image_size_color6", "6: A5 600 DPI (4961x3425)", "&Image > Create a  Image Size"},
      {"Action_Image_size_color7", "7: A4 600 DPI ( 7016 x 4961)", "&Image > Create a  Image Size"},
      {"CalcimagesImage1snipview1", "Calc images: Image1 * snipview", "Test Area > Image Calc"},
      {"CalcimagesImage1snipview2", "Calc images: Image1 - snipview", "Test Area > Image Calc"},
      {"CalcimagesImage1snipview3", "Calc images: Image1 + snipview", "Test Area > Image Calc"},
      {"CalcimagesImage1xorsnipview1", "Calc images: Image1 xor snipview", "Test Area > Image Calc"},
      {"CalcimagesImage1snipview4", "Calc images: Image1 > snipview", "Test Area > Image Calc"},
      {"CalcimagesImage1snipview5", "Calc images: Image1 < snipview", "Test Area > Image Calc"},
      {"Action_merge_image1and2", "Merge Image1 + image2", "Test Area > Image Calc"},
      {"roteate901", "Rotate Snipview 90", "PopupMenu2"},
      {"Rotate1801", "Rotate Snipview 180", "PopupMenu2"},
      {"Rotate270Right901", "Rotate Snipview 270 (Right 90)", "PopupMenu2"},
      {"flipVertical1", "flip Snipview Vertical (left - right)", "PopupMenu2"},
      {"flip_horizontal", "flip Snipview Horizontal (up and down)", "PopupMenu2"},
      {"snipviewtoGrayScale1", "snipview to Gray Scale", "PopupMenu2"},
      {"Action_Reverse_color_popup", "Reverse_Color (reverse image1's image & shown on here)", "PopupMenu2"},
      {"hextofloat1", "hex to float", "MISC"},
      {"hex0x41F3D968tofloat1", "float 3.x to hex", "MISC"},
      {"multiarraysortingtest1", "multi_array_sorting_test", "MISC"},
      {"Action_draw_text_on_desktop", "Draw_text_on_desktop", "MISC"},
      {"test2", "test Rectangle", "MISC"},
  };
  for (const auto& c : commands) {
    // Looked up by objectName, so renaming an action in the form breaks this table and every
    // Trigger that uses the name.
    QAction* action = W().Command(c.name);
    ASSERT_NE(action, nullptr) << c.name;
    // "&" marks a mnemonic in a caption; "&&" is a plain "&".
    EXPECT_EQ(action->text().replace("&&", "&"), c.caption) << c.name;
    EXPECT_EQ(MenuPathOf(action), c.menu) << c.name;
  }
}

// ---------------------------------------------------------------- turns and flips

TEST_F(ImageWindowTest, MainTurnsTurnTheMaskAlongAndFitBoth) {
  // For the 320 x 240 picture, a clockwise turn gives 240 x 320, and top-left (0, 0) moves to the
  // right column, x = 239. A counter-clockwise turn sends it to the bottom row, y = 319.
  const struct {
    const char* action;
    QSize size;
    QPoint whereTopLeftGoes;  // of the 320 x 240 picture
  } cases[] = {
      {"Action_rotate_R_90", {240, 320}, {239, 0}},
      {"Action_Rotate_L_90", {240, 320}, {0, 319}},
      {"Action_Flip_H", {320, 240}, {0, 239}},
      {"Action_Flip_v", {320, 240}, {319, 0}},
  };
  for (const auto& c : cases) {
    // Restarting the picture matters: otherwise the second case would turn an image that is
    // already 240 x 320.
    SetUp();
    MarkMask(0, 0, clRed);
    Trigger(c.action);
    ASSERT_EQ(Main().size(), c.size) << c.action;
    ASSERT_EQ(Mask().size(), c.size) << c.action;
    EXPECT_EQ(PixelAt(Main(), c.whereTopLeftGoes.x(), c.whereTopLeftGoes.y()), Picture(0, 0)) << c.action;
    // The red mark proves that the mask turned with the image rather than being cleared.
    EXPECT_EQ(PixelAt(Mask(), c.whereTopLeftGoes.x(), c.whereTopLeftGoes.y()), clRed) << c.action;
    EXPECT_EQ(W().Image2->DisplayedWidth(), W().Image1->DisplayedWidth()) << c.action;
    // Both panes must be refit to the box at the new width, not kept at the old zoom.
    EXPECT_EQ(W().Image1->DisplayedWidth(), FitPaneInBox(*W().Image1) * c.size.width()) << c.action;
  }
}

// Each crop command is compared with a buffer helper. Note the pairings: "roteate901" turns left
// 90, and "flipVertical1" mirrors columns.
TEST_F(ImageWindowTest, CropPaneTurnsAndFlips) {
  const PixelBuffer crop = PictureBuffer(30, 20);
  const struct {
    const char* action;
    void (*turn)(PixelBuffer&);
  } cases[] = {
      {"roteate901", RotateBufferLeft90},          {"Rotate1801", RotateBuffer180},
      {"Rotate270Right901", RotateBufferRight90}, {"flipVertical1", MirrorBufferColumns},
      {"flip_horizontal", FlipBufferRows},
  };
  for (const auto& c : cases) {
    W().Snipview->SetBuffer(crop);
    // A copy, so that c.turn changes only the expected buffer, and crop stays the input for every
    // case.
    PixelBuffer expected = crop.copy();
    c.turn(expected);
    Trigger(c.action);
    EXPECT_EQ(Crop(), expected) << c.action;
  }
  // Crop-pane commands must leave the main image untouched.
  EXPECT_EQ(Main(), PictureBuffer(320, 240));
}

// All five turns run on a null buffer; each must leave it null and show no error prompt.
TEST_F(ImageWindowTest, TurningAnEmptyCropPaneDoesNothing) {
  W().Snipview->SetBuffer(PixelBuffer());
  for (const char* action : {"roteate901", "Rotate1801", "Rotate270Right901", "flipVertical1", "flip_horizontal"})
    Trigger(action);
  EXPECT_TRUE(Crop().isNull());
  EXPECT_TRUE(f.prompts->errors.isEmpty()) << f.prompts->errors.join('|').toStdString();
}

// ---------------------------------------------------------------- grey, invert, difference, gamma

TEST_F(ImageWindowTest, GreyOfTheMainImageLogsItsRangeAndTheCropPaneOnlyTurnsGrey) {
  W().Image1->SetBuffer(PictureBuffer(3, 1));  // (0,0,0), (1,0,1), (2,0,2)
  Trigger("image1toGrayScale1");
  // The three pixels grey to 0, (306 + 117 + 512) >> 10 = 0 and 1, so the logged range is 0 to 1.
  // The elapsed time may be any number.
  EXPECT_TRUE(Matches(Log(), {"gray min:  0 max:  1 dT: *\\d+"})) << Log().join('|').toStdString();
  EXPECT_EQ(PixelAt(Main(), 2, 0), PackColor(1, 1, 1));  // (306*2 + 117*2 + 512) >> 10

  W().Snipview->SetBuffer(PictureBuffer(3, 1));
  // Clears the log, so the following check sees only what the crop-pane command writes.
  W().Clear();
  Trigger("snipviewtoGrayScale1");
  // The same grey formula applies, but the crop-pane command logs nothing.
  EXPECT_EQ(PixelAt(Crop(), 2, 0), PackColor(1, 1, 1));
  EXPECT_TRUE(Log().isEmpty());
}

TEST_F(ImageWindowTest, InvertImage1) {
  Trigger("invertimage11");
  // Picture(5, 7) is (5, 7, 19), and each channel becomes 255 minus itself: 250, 248, 236.
  EXPECT_EQ(PixelAt(Main(), 5, 7), PackColor(250, 248, 236));
}

// With the blank mask, the comparison shows the inverted main picture in the crop pane and logs
// the colour range.
TEST_F(ImageWindowTest, ReverseColorShowsTheImageAgainstItsMaskInTheCropPane) {
  Trigger("Action_Reverse_color_popup");
  EXPECT_EQ(Log(), (QStringList{"compare", "max colro= 255", "min colro= 0"}));
  PixelBuffer inverted = PictureBuffer(320, 240);
  InvertImage(inverted);
  EXPECT_EQ(Crop(), inverted);

  // A 10 x 10 mask no longer matches the 320 x 240 picture. The menu command must log the size
  // error and leave the previous crop result as it was.
  W().Image2->SetBuffer(PictureBuffer(10, 10));
  W().Clear();
  Trigger("Action_Reverse_color");
  EXPECT_EQ(Log(), QStringList{"error: Different image size"});
  EXPECT_EQ(Crop(), inverted);
}

// Each gamma is checked per channel through GammaTable, at pixel (200, 100), which is (200, 100,
// 144).
TEST_F(ImageWindowTest, GammaOfTheMainImage) {
  const struct {
    const char* action;
    float gamma;
  } cases[] = {{"gammaimage_08", 0.8f}, {"gammaimage_10", 1.0f}, {"gammaimage_12", 1.2f}};
  for (const auto& c : cases) {
    // Restarting keeps gammas from compounding across cases.
    SetUp();
    Trigger(c.action);
    const auto table = GammaTable(c.gamma);
    const PackedColor p = Picture(200, 100);
    EXPECT_EQ(PixelAt(Main(), 200, 100), PackColor(table[PackedRed(p)], table[PackedGreen(p)], table[PackedBlue(p)]))
        << c.action;
    // Exactly one log line, the elapsed time.
    EXPECT_TRUE(Matches(Log(), {"\\d+ mS"})) << c.action;
  }
}

// The mask receives the gamma of the main picture: Picture(128, 0) is (128, 0, 128), and its red
// and blue both map to 64. The main image itself stays as it was.
TEST_F(ImageWindowTest, GammaHalfGoesToTheMaskWhichTurnsOpaque) {
  Trigger("Gamma05toimage21");
  EXPECT_EQ(PixelAt(Mask(), 128, 0), PackColor(64, 0, 64));  // 128 -> 64
  EXPECT_EQ(Main(), PictureBuffer(320, 240));
  EXPECT_FALSE(W().Image2->Transparent());
}

TEST_F(ImageWindowTest, BlackWhiteOfTheMainImageGoesToTheCropPane) {
  W().Image1->SetBuffer(PictureBuffer(256, 1));  // grey value about (299 x + 114 x) / 1000
  Trigger("balckwhite1");
  ASSERT_EQ(Crop().size(), QSize(256, 1));
  // 413 * 243 div 1000 = 100, 413 * 244 div 1000 = 100, 413 * 245 div 1000 = 101.
  EXPECT_EQ(PixelAt(Crop(), 244, 0), clBlack);
  EXPECT_EQ(PixelAt(Crop(), 245, 0), clWhite);
  // With threshold 160, pixel 245 (grey 101) now falls below it and turns black. The input is
  // still the unchanged main image.
  Trigger("blackwhiteimage11901");
  EXPECT_EQ(PixelAt(Crop(), 245, 0), clBlack);
  EXPECT_EQ(Main(), PictureBuffer(256, 1));
}

// ---------------------------------------------------------------- arithmetic and merge

TEST_F(ImageWindowTest, CalcImagesCombineMainAndCropPaneIntoTheOpaqueMask) {
  // Each operator is checked against CombineImages run on the same two buffers. Its log goes to a
  // separate StringListLog, so the window log stays empty.
  const struct {
    const char* action;
    char op;
  } cases[] = {{"CalcimagesImage1snipview1", '*'}, {"CalcimagesImage1snipview2", '-'},
               {"CalcimagesImage1snipview3", '+'}, {"CalcimagesImage1xorsnipview1", 'x'},
               {"CalcimagesImage1snipview4", '>'}, {"CalcimagesImage1snipview5", '<'}};
  PixelBuffer crop = PictureBuffer(320, 240);
  // The crop is the mirrored picture, so the two operands differ and every operator has work to
  // do.
  MirrorBufferColumns(crop);
  for (const auto& c : cases) {
    SetUp();
    W().Snipview->SetBuffer(crop);
    Trigger(c.action);
    PixelBuffer expected = NewPixelBuffer(320, 240);
    StringListLog log;
    // CombineImages returns whether it could combine; false here would leave the expected buffer
    // meaningless.
    ASSERT_TRUE(CombineImages(PictureBuffer(320, 240), expected, crop, c.op, log));
    EXPECT_EQ(Mask(), expected) << c.action;
    EXPECT_FALSE(W().Image2->Transparent()) << c.action;
    EXPECT_TRUE(Log().isEmpty()) << c.action;
  }
}

// When sizes differ, the only effect is one log line: the mask, its red mark and its transparency
// all stay.
TEST_F(ImageWindowTest, CalcImagesWithACropPaneOfAnotherSizeSaySoAndKeepTheMask) {
  W().Snipview->SetBuffer(PictureBuffer(30, 20));
  MarkMask(3, 3, clRed);
  const PixelBuffer mask = Mask().copy();
  Trigger("CalcimagesImage1snipview3");
  EXPECT_EQ(Log(), QStringList{"Different image size"});
  EXPECT_EQ(Mask(), mask);
  EXPECT_TRUE(W().Image2->Transparent());
}

// Merge copies the red mark into the main image. Pixels where the mask is blank keep the picture's
// own colour.
TEST_F(ImageWindowTest, MergePaintsTheMarksIntoTheMainImage) {
  MarkMask(10, 20, clRed);
  Trigger("Action_merge_image1and2");
  EXPECT_EQ(PixelAt(Main(), 10, 20), clRed);
  EXPECT_EQ(PixelAt(Main(), 11, 20), Picture(11, 20));

  // The log is not cleared first, so the single expected line also shows that the successful merge
  // logged nothing.
  W().Image2->SetBuffer(PictureBuffer(5, 5));
  Trigger("Action_merge_image1and2");
  EXPECT_EQ(Log(), QStringList{"Different image size"});
}

// ---------------------------------------------------------------- new images, clean, rolling

TEST_F(ImageWindowTest, NewImagesOfEveryPresetSize) {
  // Sizes in the order of actions 1 to 7.
  const QSize sizes[] = {{1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160},
                         {7680, 4320}, {4961, 3496}, {7016, 4961}};
  for (int i = 0; i < 7; ++i) {
    // Set before each action, so the check below shows that making a new image resets it to 0.
    W().CropWidth = 50;
    Trigger(QString("Action_Image_size_color%1").arg(i + 1));
    ASSERT_EQ(Main().size(), sizes[i]) << i + 1;
    // The bottom-right pixel shows that the new image is filled white to its last pixel.
    EXPECT_EQ(PixelAt(Main(), sizes[i].width() - 1, sizes[i].height() - 1), clWhite);
    EXPECT_EQ(Mask().size(), sizes[i]);
    EXPECT_TRUE(W().Image2->Transparent());
    EXPECT_EQ(W().Image1->DisplayedWidth(), sizes[i].width());  // actual size
    EXPECT_EQ(W().MainRate, 1.0);
    EXPECT_EQ(W().Image2->DisplayedWidth(), sizes[i].width());
    EXPECT_EQ(W().CropWidth, 0);
    EXPECT_EQ(W().windowTitle(), "Snipview (New image)");
    // Only the last two lines are checked. %4d pads to four places, so 720 is logged as " 720".
    EXPECT_EQ(Log().mid(Log().size() - 2),
              (QStringList{"New image", Fmt("Size: %4d*%4d", sizes[i].width(), sizes[i].height())}));
  }
}

TEST_F(ImageWindowTest, ANewImageLeavesNoFileNameForResultFiles) {
  W().CurrentFileName = f.folder.Path("earlier.png");
  Trigger("Action_Image_size_color1");
  // With the name cleared, later result files have no file name to be named after.
  EXPECT_TRUE(W().CurrentFileName.isEmpty());
  // The chart measurement, saving on, then writes no "New image.inf".
  Trigger("Action_delta_E_calculateion");
  // The measurement must report that it has no result file name.
  EXPECT_TRUE(Log().contains(kNoResultFileName)) << Log().join('|').toStdString();
  EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("New image.inf")));
}

TEST_F(ImageWindowTest, ASizeThatCannotBeHeldIsRefusedAndThePanesStay) {
  W().setWindowTitle("Snipview (a.png)");
  for (const char* caption : {"2000000000x2000000000", "300000x300000"}) {
    f.prompts->errors.clear();
    // These sizes are in no menu, so the handler is called with the caption text directly.
    W().RunCommand([&] { Image().Action_Image_size_colorExecute(caption); });
    // Both the picture and the error are named by the size parsed from the same caption, at 600
    // DPI.
    const QSize size = ParseImageSizeName(caption, 600);
    // Exactly one out-of-memory prompt. Below, the panes, title and log all show that nothing was
    // replaced.
    EXPECT_EQ(f.prompts->errors, QStringList{OutOfMemoryMessage(size.width(), size.height())}) << caption;
    EXPECT_EQ(Main(), PictureBuffer(320, 240));
    EXPECT_EQ(Mask().size(), QSize(320, 240));
    EXPECT_EQ(W().windowTitle(), "Snipview (a.png)");
    EXPECT_TRUE(Log().isEmpty());
  }
}

// Only the main image is filled white. The mask's red mark at (1, 1) survives.
TEST_F(ImageWindowTest, CleanImage1FillsOnlyTheMainImageWhite) {
  MarkMask(1, 1, clRed);
  Trigger("cleanimage11");
  PixelBuffer white = NewPixelBuffer(320, 240);
  white.fill(Qt::white);
  EXPECT_EQ(Main(), white);
  EXPECT_EQ(PixelAt(Mask(), 1, 1), clRed);
}

TEST_F(ImageWindowTest, RollingTurnsThePanorama) {
  // 45 degrees of the 320-pixel width is 320 * 45 / 360 = 40 pixels.
  Trigger("RollingDEG1");  // 40 pixels to the right
  EXPECT_EQ(PixelAt(Main(), 40, 9), Picture(0, 9));
  // The left edge shows pixel 280, which wrapped around, since 280 + 40 = 320.
  EXPECT_EQ(PixelAt(Main(), 0, 9), Picture(280, 9));
  // -45 degrees is logged as a rightward shift of 280, and 40 + 280 = 320 returns every pixel
  // home.
  Trigger("RollingN45deg1");  // 280 more: a whole turn
  EXPECT_EQ(Main(), PictureBuffer(320, 240));
  EXPECT_TRUE(Matches(Log(), {"shift dot: 40", "Rolling Time: \\d+ ms", "shift dot: 280", "Rolling Time: \\d+ ms"}));
}

// ---------------------------------------------------------------- MISC

TEST_F(ImageWindowTest, HexAndFloatDemonstrations) {
  Trigger("hextofloat1");
  Trigger("hex0x41F3D968tofloat1");
  // The exact text, including how many digits each float prints with, is part of what is checked.
  EXPECT_EQ(Log(), (QStringList{"30.4811553955078", "30.4812  to hex:=0x41F3D97F", "30.1  to hex:=0x41F0CCCD"}));
}

TEST_F(ImageWindowTest, SortDemonstrationSortsByTheFirstThenTheSecondColumn) {
  int n = 0;
  // 0.00, 0.37, 0.74, 0.10, ...: values 0..100 in a scrambled order.
  Image().Random = [&n] { return ((n++ * 37) % 101) / 100.0; };
  // Rows print each value times 100 in four places, eight values per row.
  Trigger("multiarraysortingtest1");
  const QStringList lines = Log();
  // A heading and 20 rows, a heading and 20 rows, then a blank line, a heading and 20 rows: 84
  // lines.
  ASSERT_EQ(lines.size(), 1 + 20 + 1 + 20 + 2 + 20);
  EXPECT_EQ(lines[0], "Original Array");
  // (n * 37) % 101 gives 0, 37, 74, 111 - 101 = 10, 47, 84, 121 - 101 = 20, 57.
  EXPECT_EQ(lines[1], "   0  37  74  10  47  84  20  57");
  EXPECT_EQ(lines[21], "Sort by the first column");
  EXPECT_EQ(lines[42], "");
  EXPECT_EQ(lines[43], "Sort by the second column");

  // Splits each of 20 rows starting at |first| on spaces and reads column |col| as an integer.
  auto column = [&](int first, int col) {
    std::vector<int> values;
    for (int i = first; i < first + 20; ++i) values.push_back(lines[i].split(' ', Qt::SkipEmptyParts)[col].toInt());
    return values;
  };
  const std::vector<int> first = column(22, 0);
  EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
  const std::vector<int> second = column(44, 1);
  EXPECT_TRUE(std::is_sorted(second.begin(), second.end()));
  // Comparing the sorted lines of the original rows with those after the second sort shows the
  // sort moved whole rows, never single cells.
  std::vector<QString> before(lines.begin() + 1, lines.begin() + 21), after(lines.begin() + 44, lines.end());
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after);  // the same rows, whole
}

TEST_F(ImageWindowTest, DesktopTextIsAFramelessWindowThatTakesTheMouseOnlyWhereItDrew) {
  Trigger("Action_draw_text_on_desktop");
  // DesktopText is null once the drawing window is gone; the waits below rely on this.
  QWidget* drawing = Image().DesktopText;
  ASSERT_NE(drawing, nullptr);
  EXPECT_TRUE(drawing->isWindow());
  EXPECT_TRUE(drawing->isVisible());
  EXPECT_TRUE(drawing->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(drawing->geometry().topLeft(), QGuiApplication::primaryScreen()->geometry().topLeft());
  EXPECT_TRUE(drawing->mask().contains(QPoint(10, 35)));   // the frame's left side
  EXPECT_TRUE(drawing->mask().contains(QPoint(199, 49)));  // its last pixel
  EXPECT_FALSE(drawing->mask().contains(QPoint(195, 35)));  // inside: the desktop gets the click
  EXPECT_FALSE(drawing->mask().contains(QPoint(200, 50)));
  // A click on a drawn pixel closes the window.
  QTest::mouseClick(drawing, Qt::LeftButton, {}, QPoint(10, 35));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Image().DesktopText.isNull(); }, 1000));

  // A shorter life makes the second window close by itself within the two-second wait.
  Image().DesktopTextMilliseconds = 20;
  Trigger("Action_draw_text_on_desktop");
  ASSERT_FALSE(Image().DesktopText.isNull());
  EXPECT_TRUE(QTest::qWaitFor([&] { return Image().DesktopText.isNull(); }, 2000));
}

TEST_F(ImageWindowTest, TestRectangleFillsTheMaskCornerRed) {
  // The mask's 100 x 100 corner at the top left turns red; (100, 100) lies just outside it.
  Trigger("test2");
  EXPECT_EQ(PixelAt(Mask(), 0, 0), clRed);
  EXPECT_EQ(PixelAt(Mask(), 99, 99), clRed);
  EXPECT_EQ(PixelAt(Mask(), 100, 100), clWhite);
}

// ---------------------------------------------------------------- gestures

TEST_F(ImageWindowTest, GesturesOnTheMaskTurnOnlyTheMainImageAndBlankTheMask) {
  // A gesture on the mask, or on its scroll box, turns only the main image. The mask is remade
  // white at the new size, so the red mark at (0, 0) is gone. Up and down chevrons both flip rows;
  // left and right chevrons both mirror columns.
  const struct {
    StrokeGesture gesture;
    QStringList lines;
    QSize size;
    QPoint whereTopLeftGoes;
  } cases[] = {
      {StrokeGesture::SemiCircleLeft, {"sgiSemiCircleLeft", "Rotate Counterclockwise 90"}, {240, 320}, {0, 319}},
      {StrokeGesture::SemiCircleRight, {"sgiSemiCircleRight", "Rotate Clockwise 90"}, {240, 320}, {239, 0}},
      {StrokeGesture::ChevronUp, {"sgiChevronUp", "Flip Horizontal axis, mirror Vertical"}, {320, 240}, {0, 239}},
      {StrokeGesture::ChevronDown, {"sgiChevronDown", "Flip Horizontal axis, mirror Vertical"}, {320, 240}, {0, 239}},
      {StrokeGesture::ChevronLeft, {"sgiChevronLeft", "Flip Vertical axis  mirror Horzontal"}, {320, 240}, {319, 0}},
      {StrokeGesture::ChevronRight, {"sgiChevronRight", "Flip Vertical axis  mirror Horzontal"}, {320, 240}, {319, 0}},
  };
  for (const auto& c : cases) {
    for (QObject* sender : {static_cast<QObject*>(W().Image2), static_cast<QObject*>(W().ScrollBox1)}) {
      // Each pair of gesture and sender starts from the fresh picture with a new red mark.
      SetUp();
      MarkMask(0, 0, clRed);
      Image().ScrollBox_Gesture(sender, c.gesture);
      // Gestures reaching the scroll box log "scrolling gesture" before the gesture's own lines.
      const QStringList expected = sender == W().ScrollBox1 ? QStringList{"scrolling gesture"} + c.lines : c.lines;
      EXPECT_EQ(Log(), expected);
      ASSERT_EQ(Main().size(), c.size);
      EXPECT_EQ(PixelAt(Main(), c.whereTopLeftGoes.x(), c.whereTopLeftGoes.y()), Picture(0, 0));
      EXPECT_EQ(Mask().size(), c.size);
      EXPECT_EQ(PixelAt(Mask(), c.whereTopLeftGoes.x(), c.whereTopLeftGoes.y()), clWhite);
      EXPECT_EQ(PixelAt(Mask(), 0, 0), clWhite);
    }
  }
}

// Crop-pane gestures log their names; the one on the scroll box also logs "scrolling gesture". No
// image changes.
TEST_F(ImageWindowTest, GesturesOnTheCropPaneOnlyLogTheirNames) {
  W().Snipview->SetBuffer(PictureBuffer(30, 20));
  Image().ScrollBox_Gesture(W().Snipview, StrokeGesture::LeftDown);
  Image().ScrollBox_Gesture(W().ScrollBox2, StrokeGesture::RightDown);
  EXPECT_EQ(Log(), (QStringList{"sgiLeftDown", "scrolling gesture", "sgiRightDown"}));
  EXPECT_EQ(Crop(), PictureBuffer(30, 20));
  EXPECT_EQ(Main(), PictureBuffer(320, 240));
}

// Draws a stroke on |pane| with the left button while |modifiers| are held.
void Stroke(QWidget* pane, const QVector<QPoint>& points, Qt::KeyboardModifiers modifiers,
            Qt::MouseButtons alsoHeld = {}) {
  // |alsoHeld| joins the button state of every event, so a second button, such as the right one
  // for a crop drag, stays held for the whole stroke.
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, pane->mapToGlobal(at), Qt::LeftButton, buttons | alsoHeld, modifiers);
    QApplication::sendEvent(pane, &event);
  };
  // Press at the first point, moves through the rest with the left button held, release at the
  // last. sendEvent delivers each event before returning.
  send(QEvent::MouseButtonPress, points.front(), Qt::LeftButton);
  for (const QPoint& p : points.mid(1)) {
    QMouseEvent move(QEvent::MouseMove, p, pane->mapToGlobal(p), Qt::NoButton, Qt::LeftButton | alsoHeld, modifiers);
    QApplication::sendEvent(pane, &move);
  }
  send(QEvent::MouseButtonRelease, points.back(), Qt::NoButton);
}

// A ")" from top to bottom on the picture.
const QVector<QPoint> kRightHalfCircle = {{100, 40},  {131, 43},  {158, 57},  {178, 78}, {190, 103}, {192, 130},
                                          {186, 158}, {170, 182}, {146, 200}, {118, 210}, {98, 212}};

// Ctrl plus the ")" stroke on the mask reads as SemiCircleRight and turns the picture clockwise.
TEST_F(ImageWindowTest, ACtrlStrokeOnThePictureTurnsIt) {
  Stroke(W().Image2, kRightHalfCircle, Qt::ControlModifier);
  EXPECT_EQ(Log(), (QStringList{"sgiSemiCircleRight", "Rotate Clockwise 90"}));
  EXPECT_EQ(Main().size(), QSize(240, 320));
}

// The same stroke on the scroll box's empty viewport also turns the picture, after logging
// "scrolling gesture".
TEST_F(ImageWindowTest, ACtrlStrokeBesideThePictureActsOnItsPaneAsAScrollingGesture) {
  Stroke(W().ScrollBox1->viewport(), kRightHalfCircle, Qt::ControlModifier);
  EXPECT_EQ(Log(), (QStringList{"scrolling gesture", "sgiSemiCircleRight", "Rotate Clockwise 90"}));
  EXPECT_EQ(Main().size(), QSize(240, 320));
}

// Each case must log nothing and leave the picture as it was.
TEST_F(ImageWindowTest, StrokesThatAreNoGestureLeaveThePictureAlone) {
  const struct {
    const char* name;
    QVector<QPoint> points;
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons alsoHeld;
  } cases[] = {
      {"while the right button drags a crop area", kRightHalfCircle, Qt::ControlModifier, Qt::RightButton},
      {"a straight line", {{10, 10}, {100, 12}, {200, 11}}, Qt::ControlModifier, {}},
      {"a crop-pane shape on the picture", {{200, 40}, {150, 41}, {100, 40}, {100, 90}, {101, 140}}, Qt::ControlModifier, {}},
      // Alt + drag belongs to the window manager (it moves the window).
      {"with Alt instead of Ctrl", kRightHalfCircle, Qt::AltModifier, {}},
  };
  for (const auto& c : cases) {
    SetUp();
    Stroke(W().Image2, c.points, c.modifiers, c.alsoHeld);
    EXPECT_TRUE(Log().isEmpty()) << c.name << ": " << Log().join('|').toStdString();
    EXPECT_EQ(Main(), PictureBuffer(320, 240)) << c.name;
  }
}

TEST_F(ImageWindowTest, ACtrlStrokeOnTheCropPaneLogsItsName) {
  W().Snipview->SetBuffer(PictureBuffer(300, 200));
  // Shown at its full 300 x 200, so the stroke's points lie on the crop pane.
  W().Snipview->SetDisplayedSize(300, 200);
  // Right, then down: RightDown.
  Stroke(W().Snipview, {{20, 20}, {80, 21}, {150, 20}, {151, 80}, {150, 150}}, Qt::ControlModifier);
  EXPECT_EQ(Log(), QStringList{"sgiRightDown"});
}

// By default the tips name Ctrl as the gesture chord.
TEST_F(ImageWindowTest, TheGestureChordIsNamedInTheImageMenuAndASettingChangesIt) {
  QAction* turn = W().Command("Action_rotate_R_90");
  ASSERT_NE(turn, nullptr);
  EXPECT_TRUE(turn->statusTip().contains("Ctrl + left-drag")) << turn->statusTip().toStdString();
  EXPECT_TRUE(turn->toolTip().contains("Ctrl + left-drag"));

  // The setting is read when the window opens again. SetUp then shows the picture in the reopened
  // window.
  IniFile(f.settingsPath).WriteString("Mouse gestures", "Modifier", "Shift+Meta");
  f.Open();
  SetUp();
  EXPECT_EQ(Image().GestureModifiers, Qt::ShiftModifier | Qt::MetaModifier);
  EXPECT_TRUE(W().Command("Action_Flip_H")->statusTip().contains("Shift+Meta + left-drag"));
  // After the change, Ctrl alone is no longer a gesture; only Shift+Meta is.
  Stroke(W().Image2, kRightHalfCircle, Qt::ControlModifier);
  EXPECT_TRUE(Log().isEmpty());
  Stroke(W().Image2, kRightHalfCircle, Qt::ShiftModifier | Qt::MetaModifier);
  EXPECT_EQ(Log(), (QStringList{"sgiSemiCircleRight", "Rotate Clockwise 90"}));

  // An unknown key name falls back to Ctrl and logs why.
  IniFile(f.settingsPath).WriteString("Mouse gestures", "Modifier", "Hyper");
  f.Open();
  EXPECT_EQ(Image().GestureModifiers, Qt::ControlModifier);
  EXPECT_TRUE(W().LogLines().contains(
      "Settings: \"Modifier\" of [Mouse gestures] is \"Hyper\", no keys such as Ctrl or Shift+Alt; Ctrl is used."));
}

}  // namespace
