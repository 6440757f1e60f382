/*
 * Tests the X-Rite colour checker commands through a main window fixture. SetUp adds the missing
 * chart sections to the settings, paints the reference chart at 1200 x 800 from (50, 50) into a
 * grey 1300 x 900 picture, and writes it as a file. LoadImage opens that file through a scripted
 * prompt and clears the log. Tests trigger named actions or Ctrl shortcuts and check the log
 * lines, pane sizes, mask pixels, the ".inf" result file and the errors the prompts collected. The
 * last test checks captions, shortcuts and menus of a fresh window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <algorithm>

#include "app/app_test_support.h"
#include "base/ini_file.h"
#include "colour/colour_report.h"
#include "colour/conversions.h"
#include "app/colourchart/chart_panes.h"
#include "colourchart/chart_measurement.h"
#include "colourchart/chart_reference.h"
#include "colourchart/default_settings.h"
#include "imaging/image_file.h"
#include "panes/pane_ops.h"

namespace {

// The window with the shipped settings and, as a file, a 1300 x 900 grey
// picture with the reference chart painted at 1200 x 800 from (50, 50).
class ChartWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // DrawRefChart reads the chart sections from these settings, so they must be present first.
    AddMissingChartSections(f.settingsPath);
    PixelBuffer chart = NewPixelBuffer(1200, 800);
    StringListLog log;
    ASSERT_TRUE(DrawRefChart(chart, f.settingsPath, kColorChecker0, log));
    PixelBuffer picture = NewPixelBuffer(1300, 900);
    picture.fill(QColor(205, 205, 205));
    // Copies each of the 800 chart rows into the picture shifted by 50 in both directions, so the
    // chart spans (50, 50)-(1249, 849).
    for (int y = 0; y < 800; ++y) std::copy_n(Row(chart, y), 1200, Row(picture, y + 50) + 50);
    image = f.folder.Path("cam0.png");
    WritePixelBuffer(image, picture, 95);
  }
  TForm_Main& W() { return *f.window; }
  void Trigger(const char* name) {
    QAction* action = W().Command(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
  }
  void LoadImage() {
    f.prompts->openAnswers = {image};
    Trigger("Action_load_file");
    W().Clear();
  }
  // Sends a key with Ctrl to the window, as the user presses it.
  void CtrlKey(Qt::Key key) {
    // The window is made active so the Ctrl shortcut reaches its actions.
    W().activateWindow();
    QApplication::setActiveWindow(&W());
    QTest::keyClick(&W(), key, Qt::ControlModifier);
  }
  PackedColor MaskPixel(int x, int y) { return W().Image2->Canvas().Pixel(x, y); }

  MainWindowFixture f;
  QString image;
};

TEST_F(ChartWindowTest, CtrlF1TrimsToTheChartAndCtrlXMeasuresIt) {
  LoadImage();
  CtrlKey(Qt::Key_F1);
  // The found corners are the painted ones, and the trimmed panes are 1249 - 50 = 1199 by 849 - 50
  // = 799.
  EXPECT_EQ(W().LogLines().first(), "position:[ 50, 50],[1249,849]");
  EXPECT_EQ(W().Image1->Buffer().size(), QSize(1199, 799));
  EXPECT_EQ(W().Image2->Buffer().size(), QSize(1199, 799));
  EXPECT_EQ(W().Label_size->text(), "Size: 1199* 799");

  W().Clear();
  CtrlKey(Qt::Key_X);
  const QStringList lines = W().LogLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.first(), "file name: " + image + ".inf");
  EXPECT_TRUE(lines.contains("color_RGB_1 = 115.00,  82.00,  68.00,   90.00 "));
  EXPECT_TRUE(lines.last().startsWith("delta_C00_avg = "));
  // The list box selects its last row, the final log line.
  EXPECT_EQ(W().ListBox1->currentRow(), lines.size() - 1);
  EXPECT_TRUE(f.prompts->errors.isEmpty());
  EXPECT_EQ(IniFile(image + ".inf").ReadSection("Color Info").size(), 72);

  // Trimmed to 1199 x 799: margins 24 and 32, cells 191 x 183. The crop
  // pane shows the last patch, (1010, 611)-(1138, 733).
  EXPECT_EQ(W().Snipview->Buffer().size(), QSize(128, 122));
  // The last patch reads (52, 52, 52), the same as reference patch 24 in the listing test.
  EXPECT_EQ(PackTriple(Row(W().Snipview->Buffer(), 0)[0]), PackColor(52, 52, 52));
  // Patch 1's box (55, 62)-(183, 184) in the complement of (115, 82, 68),
  // its frame 10 pixels further out in the colour of its reference L*a*b*.
  EXPECT_EQ(MaskPixel(55, 120), PackColor(140, 173, 187));
  EXPECT_EQ(MaskPixel(45, 120), LabToColor({37.986f, 13.555f, 14.059f}));
  // Inside the drawn outline the mask stays white.
  EXPECT_EQ(MaskPixel(120, 150), clWhite);
}

TEST_F(ChartWindowTest, SaveCheckItemDecidesAboutTheResultFile) {
  QAction* save = W().Command("Savedeltacolorresultininffile1");
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(save->isCheckable());
  EXPECT_TRUE(save->isChecked());  // on at start
  LoadImage();
  save->setChecked(false);
  Trigger("Action_delta_E_calculateion");
  // With saving off, the measurement still logs its layout line but writes no result file.
  EXPECT_EQ(W().LogLines().first(), "color X =6");
  EXPECT_FALSE(QFile::exists(image + ".inf"));

  // An image that did not come from a file has no result file name.
  save->setChecked(true);
  W().CurrentFileName.clear();
  W().Clear();
  Trigger("Action_delta_E_calculateion");
  EXPECT_EQ(W().LogLines().first(), kNoResultFileName);
  // No file named ".inf" is made from the empty name.
  EXPECT_FALSE(QFile::exists(".inf"));
  EXPECT_FALSE(QFile::exists(image + ".inf"));
}

TEST_F(ChartWindowTest, ProblemsOfTheMeasurementAreShown) {
  // A picture smaller than the grid: every sampling box is empty, so no
  // patch is measured and the log gives no averages but the reason.
  W().Image1->SetBuffer(NewPixelBuffer(3, 3));
  const PixelBuffer cropBefore = W().Snipview->Buffer();
  Trigger("Action_delta_E_calculateion");
  // One error for each of the 24 patches.
  EXPECT_EQ(f.prompts->errors, QStringList(24, kArrayTooSmall));
  // A failed measurement leaves the crop pane as it was.
  EXPECT_EQ(W().Snipview->Buffer(), cropBefore);
  EXPECT_TRUE(W().LogLines().last().startsWith("delta_E00_avg, delta_C00_avg: not measured"));

  f.prompts->errors.clear();
  // A column count of 7 is outside 1..6 and is reported with its section and key.
  IniFile(f.settingsPath).WriteString("color checker0", "color X", "7");
  Trigger("Action_delta_E_calculateion");
  EXPECT_EQ(f.prompts->errors,
            QStringList{"settings [color checker0] color X=7: \"color X\" must be an integer from 1 to 6"});
}

TEST_F(ChartWindowTest, ReferencePatternsPaintTheMainImageOrTheMask) {
  const struct {
    const char* action;
    const char* section;
    bool intoMask;
  } cases[] = {
      {"Action_color_check_pattern", "color checker0", true},
      {"Loadpattern0forminitoimage11", "color checker0", false},
      {"Loadpattern1formini1", "color checker1", false},
      {"Loadpattern2formini1", "color checker2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    // Each case starts from a new grey 300 x 200 picture, so one case cannot leak into the next.
    W().Image1->SetBuffer(NewPixelBuffer(300, 200));
    W().Image1->Buffer().fill(Qt::gray);
    W().Clear();
    Trigger(c.action);
    EXPECT_EQ(W().LogLines(), QStringList{"done"});
    PixelBuffer expected = NewPixelBuffer(300, 200);
    StringListLog log;
    // Painting into a blank buffer of the same size gives the whole pane expected after the
    // command.
    DrawRefChart(expected, f.settingsPath, c.section, log);
    EXPECT_EQ((c.intoMask ? W().Image2 : W().Image1)->Buffer(), expected);
    // The mask and the crop pane take the size of the painted picture.
    EXPECT_EQ(W().Image2->Buffer().size(), QSize(300, 200));
    EXPECT_EQ(W().Snipview->Buffer().size(), QSize(300, 200));
  }
  // A section that is missing paints black and says nothing.
  QFile::remove(f.settingsPath);
  // Leaves a settings file holding only the header of color checker0, so the color checker1
  // section read by this command is missing.
  f.folder.WriteFile("snipview.ini", "[color checker0]\n");
  W().Clear();
  Trigger("Loadpattern1formini1");
  EXPECT_TRUE(W().LogLines().isEmpty());
  EXPECT_EQ(W().Image1->Canvas().Pixel(150, 100), clBlack);
}

TEST_F(ChartWindowTest, ListingAndOverlay) {
  W().Image1->SetBuffer(NewPixelBuffer(600, 400));
  W().Clear();
  // Lists the 24 reference colours, one line each.
  Trigger("Action_get_colorcheck_by_number");
  QStringList lines = W().LogLines();
  ASSERT_EQ(lines.size(), 24);
  EXPECT_EQ(lines.first(), "ref_RGB_1=     115,    82,     68");
  EXPECT_EQ(lines.last(), "ref_RGB_24=      52,    52,     52");

  W().Clear();
  Trigger("debuginfo1");
  lines = W().LogLines();
  // Three layout lines (no "border": 0.3333), an empty line, then per
  // patch an empty line and its two reference lines.
  EXPECT_EQ(lines.size(), 3 + 1 + 24 * 3);
  EXPECT_EQ(lines.mid(0, 3), (QStringList{"color X =6", "color Y =4", "border ="}));
  EXPECT_EQ(lines.mid(5, 2), (QStringList{"ref_RGB_1=     115,    82,     68", "ref_Lab_1 =  37.99, 13.56, 14.06"}));
  // Cells 100 x 100 without margins: patch 1's box (17, 17)-(83, 83), its
  // frame from 7 on with a pen of 100 div 15 = 6.
  EXPECT_EQ(MaskPixel(7, 50), LabToColor({37.986f, 13.555f, 14.059f}));
  EXPECT_EQ(W().Image2->Buffer().size(), QSize(600, 400));

  // Without a settings file every reading says so.
  QFile::remove(f.settingsPath);
  W().Clear();
  Trigger("Action_get_colorcheck_by_number");
  // With no settings file, each of the 24 readings logs kFileNotExists.
  EXPECT_EQ(W().LogLines(), QStringList(24, kFileNotExists));
}

TEST(ChartWindowStart, MenuEntries) {
  MainWindowFixture f({}, false);
  const struct {
    const char* name;
    const char* caption;
    const char* menu;
    QKeySequence shortcut;
  } entries[] = {
      {"Action_color_check_pattern", "Load Ref (x-rite ColorChecker chart  to image2", "Menu X-rite Color Checker", {}},
      {"Action_get_colorcheck_by_number", "List X-Rite 24 colors info", "Menu X-rite Color Checker", {}},
      {"finexritePatternposition1", "fine x-rite Pattern position", "Menu X-rite Color Checker",
       QKeySequence(Qt::CTRL | Qt::Key_F1)},
      {"Action_delta_E_calculateion", "Delta_E_calculateion (x-rite ColorChecker chart)", "Menu X-rite Color Checker",
       QKeySequence(Qt::CTRL | Qt::Key_X)},
      {"Savedeltacolorresultininffile1", "Save delta color result in inf file", "Menu X-rite Color Checker", {}},
      {"Loadpattern0forminitoimage11", "Ref pattern0 (x-rite color-checker) form ini to image1", "Menu Draw", {}},
      {"Loadpattern1formini1", "Ref pattern1 form ini to image1", "Menu Draw", {}},
      {"Loadpattern2formini1", "Ref pattern2 form ini to image1", "Menu Draw", {}},
      {"debuginfo1", "draw X-Rite ColorChecker", "Menu Help", {}},
  };
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    QAction* action = f.window->Command(e.name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), e.caption);
    // An empty QKeySequence in the table means the action has no shortcut.
    EXPECT_EQ(action->shortcut(), e.shortcut);
    const QList<QObject*> holders = action->associatedObjects();
    // The menus that hold an action are among its associated objects, so one of them must carry
    // the expected name.
    EXPECT_TRUE(std::any_of(holders.begin(), holders.end(),
                            [&](QObject* o) { return o->objectName() == e.menu; }));
  }
  QMenu* checker = f.window->findChild<QMenu*>("Menu X-rite Color Checker");
  ASSERT_NE(checker, nullptr);
  // The checker menu is a submenu of "Menu Image Inspection", and "Menu Draw" is a submenu of
  // "Menu Test Area".
  EXPECT_EQ(qobject_cast<QMenu*>(checker->parent())->objectName(), "Menu Image Inspection");
  QMenu* draw = f.window->findChild<QMenu*>("Menu Draw");
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(qobject_cast<QMenu*>(draw->parent())->objectName(), "Menu Test Area");
}

}  // namespace
