/*
 * Tests how images move between the main pane, its mask pane and the crop pane, and several window
 * commands and layout rules. SetUp fills a 40 x 30 red main image, resets the mask to white and
 * gives the crop pane a 20 x 10 blue image, so the colour at (0, 0) shows where each image went.
 * The drop handlers are called directly with DragModeKey set: 0 swaps, while 17 and 16 clone in
 * the direction given by the handler. Other tests cover camera drops through a hook, the swap and
 * clone commands, panning by drag, loading files named in log lines, clipboard copies and listing
 * commands, each on the fixture's fresh window. The layout tests resize and scale fresh windows
 * and check that every visible control stays whole.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <vector>
#include <functional>
#include <QPushButton>
#include <QFontMetrics>
#include <QAbstractScrollArea>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTest>

#include "app/app_test_support.h"
#include "panes/pane_ops.h"

namespace {

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp is also called again inside the clone cases to restore these colours between cases.
    W().Image1->SetBuffer(Filled(40, 30, clRed));
    ResetMaskPane(*W().Image1, *W().Image2);
    W().Snipview->SetBuffer(Filled(20, 10, clBlue));
  }
  static PixelBuffer Filled(int width, int height, PackedColor colour) {
    PixelBuffer buffer = NewPixelBuffer(width, height);
    buffer.fill(ToQColor(colour));
    return buffer;
  }
  TForm_Main& W() { return *f.window; }
  PackedColor MainColour() { return W().Image1->Canvas().Pixel(0, 0); }
  PackedColor CropColour() { return W().Snipview->Canvas().Pixel(0, 0); }

  MainWindowFixture f;
};

TEST_F(ExchangeTest, DroppingTheMainPaneOnTheCropPaneSwapsAndTwiceRestores) {
  W().DragModeKey = 0;
  // With no modifier, dropping the mask pane on the crop pane swaps the main and crop images, and
  // the mask is rebuilt, white, at the new main size.
  W().SnipviewDragDrop(W().Snipview, W().Image2);
  EXPECT_EQ(MainColour(), clBlue);
  EXPECT_EQ(W().Image1->Buffer().size(), QSize(20, 10));
  EXPECT_EQ(CropColour(), clRed);
  EXPECT_EQ(W().Image2->Buffer().size(), QSize(20, 10));  // the mask follows the main image
  EXPECT_EQ(W().Image2->Canvas().Pixel(0, 0), clWhite);
  EXPECT_EQ(W().LogLines().last(), "swap image");

  // A second swap, through the drop on scroll box 1, restores both images.
  W().ScrollBox2DragDrop(W().Image2);
  EXPECT_EQ(MainColour(), clRed);
  EXPECT_EQ(W().Image1->Buffer().size(), QSize(40, 30));
  EXPECT_EQ(CropColour(), clBlue);
}

TEST_F(ExchangeTest, ModifierKeysCloneInsteadOfSwapping) {
  const struct {
    int key;
    bool cropToMask;
    const char* line;
    PackedColor main, mask, crop;
  } cases[] = {
      {17, true, "clone snipview to image1", clBlue, clWhite, clBlue},
      {17, false, "clone image1 to snipview", clRed, clWhite, clRed},
      {16, true, "clone snipview to image2", clRed, clBlue, clBlue},
      {16, false, "clone image2 to snipview", clRed, clWhite, clWhite},
  };
  // Key 17 clones between the crop pane and the main pane, and key 16 between the crop pane and
  // the mask. The drop on scroll box 1 copies the crop image over, and the drop on the crop pane
  // copies onto it, so cloning the white mask leaves the crop pane white.
  for (const auto& c : cases) {
    SetUp();
    W().DragModeKey = c.key;
    if (c.cropToMask) {
      W().ScrollBox1DragDrop(W().Snipview);
    } else {
      W().SnipviewDragDrop(W().Snipview, W().Image2);
    }
    EXPECT_EQ(W().LogLines().last(), c.line);
    EXPECT_EQ(MainColour(), c.main) << c.line;
    EXPECT_EQ(W().Image2->Canvas().Pixel(0, 0), c.mask) << c.line;
    EXPECT_EQ(CropColour(), c.crop) << c.line;
  }
}

TEST_F(ExchangeTest, DropsThatFitNoRuleOnlyRefreshTheLabels) {
  W().Label_Cursor_Pos->setText("something");
  const int lines = W().LogLines().size();
  W().DragModeKey = 0;
  // Dropping the mask on itself with no modifier matches no rule: no log line is added and no
  // image changes. The cursor label is cleared and the size label is refreshed with four-character
  // numbers.
  W().SnipviewDragDrop(W().Image2, W().Image2);  // the mask on itself
  EXPECT_EQ(W().LogLines().size(), lines);
  EXPECT_EQ(MainColour(), clRed);
  EXPECT_TRUE(W().Label_Cursor_Pos->text().isEmpty());
  EXPECT_EQ(W().Label_size->text(), "Size:   40*  30");
}

TEST_F(ExchangeTest, CameraPictureDroppedOnTheMainPane) {
  QObject camera;
  // The hook returns a picture only for the known camera object and nullopt for any other source.
  W().Hooks().cameraPicture = [&](const QObject* source) -> std::optional<PixelBuffer> {
    if (source != &camera) return std::nullopt;
    return Filled(8, 6, clYellow);
  };
  W().ScrollBox1DragDrop(&camera);
  EXPECT_EQ(MainColour(), clYellow);
  // The mask follows the dropped camera picture to 8 x 6.
  EXPECT_EQ(W().Image2->Buffer().size(), QSize(8, 6));
}

TEST_F(ExchangeTest, SwapAndCloneCommands) {
  W().Image2->Canvas().SetPixel(0, 0, clGreen);
  // Main and mask swap, and the crop pane ends with the former mask, which is green.
  W().Command("SwapImage1andImage21")->trigger();
  EXPECT_EQ(MainColour(), clGreen);
  EXPECT_EQ(W().Image2->Canvas().Pixel(0, 0), clRed);
  EXPECT_EQ(CropColour(), clGreen);  // the crop pane ends with the former mask

  // Cloning the crop pane to the main pane leaves the main pane auto-sized and the mask reset to
  // white.
  W().Command("cloneSnipviewtoImage11")->trigger();
  EXPECT_TRUE(W().Image1->AutoSize());
  EXPECT_EQ(W().Image2->Canvas().Pixel(0, 0), clWhite);
}

TEST_F(ExchangeTest, PanningKeepsTheEnteredPointUnderTheMouse) {
  W().Image1->SetBuffer(Filled(3000, 2000, clRed));
  ShowActualSize(*W().Image1);
  ResetMaskPane(*W().Image1, *W().Image2);
  W().ScrollBox1->SetHorzPosition(500);
  W().ScrollBox1->SetVertPosition(300);
  // The first call, with true, records the entry point (700, 400). After the mouse moves 50 left
  // and 20 down, the view scrolls so that point stays under it: 500 + 50 = 550 across and 300 - 20
  // = 280 down.
  W().Image2DragOver(700, 400, true);
  W().Image2DragOver(650, 420, false);  // the mouse moved 50 left, 20 down
  EXPECT_EQ(W().ScrollBox1->HorzPosition(), 550);
  EXPECT_EQ(W().ScrollBox1->VertPosition(), 280);
  EXPECT_EQ(W().CropOrigin, QPoint(700, 400));
}

TEST_F(ExchangeTest, ClickedLogLinesLoadTheFileTheyName) {
  const QString plain = f.WriteImage("frame.png", 12, 9);
  const QString spaced = f.WriteImage("my frame.png", 14, 9);
  W().Clear();
  W().Append("0, " + plain);
  W().Append("1, " + spaced);
  W().Append("2, " + f.folder.Path("missing.png"));

  // An unquoted path with a blank is cut at the blank, so the status shows the line but no image
  // loads, and a missing file changes nothing either.
  W().ListBox1Click(1);
  EXPECT_EQ(W().StatusPanel1->text(), "1, " + spaced);
  EXPECT_EQ(W().Image1->Buffer().size(), QSize(40, 30));  // the blank split the path
  W().ListBox1Click(2);
  EXPECT_EQ(W().Image1->Buffer().size(), QSize(40, 30));
  W().ListBox1Click(0);
  EXPECT_EQ(W().Image1->Buffer().size(), QSize(12, 9));
  // Loading a named file resizes the main pane and its mask together.
  EXPECT_EQ(W().Image2->Buffer().size(), QSize(12, 9));

  // A quoted path keeps its blank, so the 14 x 9 file loads.
  W().Append("3, \"" + spaced + "\"");  // quotes keep the blank
  W().ListBox1Click(3);
  EXPECT_EQ(W().Image1->Buffer().size(), QSize(14, 9));
}

TEST_F(ExchangeTest, CopyingTheLogEndsEachLineWithCrLf) {
  W().Clear();
  for (const char* line : {"one", "two", "three"}) W().Append(line);
  // Every line, the last included, ends with CR LF, and the last row becomes the only selected
  // one.
  W().Command("CopyAllStatus1")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(W().ListBox1->currentRow(), 2);
  ASSERT_EQ(W().ListBox1->selectedItems().size(), 1);

  W().ListBox1->clearSelection();
  // With nothing selected, the clipboard ends up empty.
  W().Command("CopySelected1")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
  W().Command("CleanAll1")->trigger();
  EXPECT_EQ(W().ListBox1->count(), 0);
}

TEST_F(ExchangeTest, ListingCommands) {
  W().Clear();
  W().Command("image1position1")->trigger();
  const QStringList info = W().LogLines();
  // The listing has nine lines, with an empty line at index 4 between the Image1 and Image2
  // blocks.
  ASSERT_EQ(info.size(), 9);
  EXPECT_EQ(info[0], "Image1");
  EXPECT_EQ(info[1], "Left   0 Top   0");
  EXPECT_EQ(info[4], "");
  EXPECT_EQ(info[5], "Image2");

  W().Clear();
  W().CropOrigin = QPoint(5, 6);
  // A negative width is printed as stored, without normalising.
  W().CropWidth = -7;
  W().CropHeight = 8;
  W().Image1->SetDisplayedSize(20, 15);
  W().Command("listallvar1")->trigger();
  const QStringList vars = W().LogLines();
  ASSERT_EQ(vars.size(), 6);
  EXPECT_EQ(vars[0], "org   5   6");
  EXPECT_EQ(vars[1], "delta  -7   8");
  // With a 40-pixel-wide image displayed 20 wide, the listed rate is 2.00.
  EXPECT_EQ(vars[3], "image1 rate 2.00");
}

TEST(ExchangeBeforeAnImage, ListingCommandsSayThatNoImageIsLoaded) {
  // A window without an image prints no rate it cannot compute (0 / 0).
  MainWindowFixture f;
  // A fresh window has no image, so each block gains a "no image loaded" line, giving 11 lines
  // instead of 9.
  ASSERT_EQ(f.window->Image1->BufferWidth(), 0);
  f.window->Clear();
  f.window->Command("image1position1")->trigger();
  const QStringList info = f.window->LogLines();
  ASSERT_EQ(info.size(), 11) << info.join(" | ").toStdString();
  EXPECT_EQ(info.mid(0, 3), (QStringList{"Image1", "no image loaded", "Left   0 Top   0"}));
  EXPECT_EQ(info.mid(6, 2), (QStringList{"Image2", "no image loaded"}));

  f.window->Clear();
  f.window->Command("listallvar1")->trigger();
  const QStringList vars = f.window->LogLines();
  ASSERT_EQ(vars.size(), 6);
  EXPECT_EQ(vars[3], "image1 rate: no image loaded");
  EXPECT_EQ(vars[4], "image2 rate: no image loaded");
  // No line of either listing may contain "nan", which a 0 / 0 rate would print.
  for (const QString& line : vars + info) EXPECT_FALSE(line.contains("nan")) << line.toStdString();
}

TEST_F(ExchangeTest, HoveringTheColourEditsShowsOnePaneAlone) {
  QEvent enter(QEvent::Enter);
  QEvent leave(QEvent::Leave);
  // Hovering the R edit hides the mask pane and hovering the G edit hides the main pane; leaving
  // each edit shows the pane again.
  QApplication::sendEvent(W().Edit_R, &enter);
  EXPECT_FALSE(W().Image2->isVisible());
  QApplication::sendEvent(W().Edit_R, &leave);
  EXPECT_TRUE(W().Image2->isVisible());
  QApplication::sendEvent(W().Edit_G, &enter);
  EXPECT_FALSE(W().Image1->isVisible());
  QApplication::sendEvent(W().Edit_G, &leave);
  EXPECT_TRUE(W().Image1->isVisible());
}

TEST_F(ExchangeTest, TheLogMovesIntoPanel2WhenThePanelIsWide) {
  auto log = [&] { return W().ListBox1->parentWidget(); };
  auto label2Left = [&] { return W().Label2->mapTo(W().Panel2, QPoint(0, 0)).x(); };
  // With a 700-pixel right panel, Label2 lies more than 250 pixels into Panel2, and the resize
  // handler moves the log into Panel2.
  W().Splitter1->setSizes({W().width() - 700, 700});
  QApplication::processEvents();
  ASSERT_GT(label2Left(), 250);
  W().Panel1Resize();
  EXPECT_EQ(log(), W().Panel2);

  // At 400 pixels, Label2 falls under 250, so the log goes back to Splitter2.
  W().Splitter1->setSizes({W().width() - 400, 400});
  QApplication::processEvents();
  ASSERT_LT(label2Left(), 250);
  W().Panel1Resize();
  EXPECT_EQ(log(), W().Splitter2);
  // After the resize, the crop rate is the crop pane's displayed width over its 20-pixel buffer
  // width.
  EXPECT_DOUBLE_EQ(W().CropRate, static_cast<double>(W().Snipview->DisplayedWidth()) / 20);
}

// ------------------------------------------------------------------ layout

// The least log lines and crop-pane height the right panel keeps.
struct LeastRoom {
  int logLines;
  int cropHeight;
};

// The panes and the log lines scroll inside their boxes.
bool InsideScrollBox(const QWidget* widget, const QWidget* window) {
  // Walks the ancestors up to the window; a widget counts as scrolled when one ancestor is the
  // viewport of its parent scroll area.
  for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
    const auto* box = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
    if (box && box->viewport() == up) return true;
  }
  return false;
}

// Every visible control lies inside the window, every button's caption fits
// its button, and the log and the crop pane keep their room.
void ExpectLayoutHolds(TForm_Main& w, LeastRoom least) {
  const QRect window = w.rect();
  for (QWidget* child : w.findChildren<QWidget*>()) {
    // Separate top-level windows and hidden controls are skipped, and scrolled content may
    // legitimately extend past the window.
    if (child->isWindow() || !child->isVisibleTo(&w)) continue;
    if (InsideScrollBox(child, &w)) continue;
    const QRect place(child->mapTo(&w, QPoint(0, 0)), child->size());
    EXPECT_TRUE(window.contains(place)) << child->objectName().toStdString() << " of "
                                        << child->metaObject()->className() << " at " << place.x() << ","
                                        << place.y() << " " << place.width() << "x" << place.height();
  }
  for (QPushButton* button : w.findChildren<QPushButton*>()) {
    if (!button->isVisibleTo(&w)) continue;
    // A caption must fit its button with a 4-pixel margin to spare.
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->contentsRect().width() - 4)
        << button->objectName().toStdString();
  }
  const int lineHeight = QFontMetrics(w.ListBox1->font()).lineSpacing();
  // The log viewport must hold at least logLines lines of its own font.
  EXPECT_GE(w.ListBox1->viewport()->height(), least.logLines * lineHeight);
  EXPECT_GE(w.ScrollBox2->height(), least.cropHeight);
}

TEST(LayoutTest, ScalingAndResizingKeepEveryControlWhole) {
  const struct {
    const char* what;
    QSize size;
    std::vector<std::function<void(TForm_Main&)>> steps;
    LeastRoom least;
  } cases[] = {
      {"least size", {800, 750}, {}, {6, 120}},
      {"design size", {1708, 1119}, {}, {12, 300}},
      {"scaled up", {800, 750}, {[](TForm_Main& w) { w.Action_scaleby_upExecute(); }}, {6, 120}},
      {"up, resize, down", {800, 750},
       {[](TForm_Main& w) { w.Action_scaleby_upExecute(); }, [](TForm_Main& w) { w.resize(1100, 950); },
        [](TForm_Main& w) { w.Action_scaleby_downExecute(); }},
       {6, 120}},
      {"twice up, back to the least size", {800, 750},
       {[](TForm_Main& w) { w.Action_scaleby_upExecute(); }, [](TForm_Main& w) { w.Action_scaleby_upExecute(); },
        [](TForm_Main& w) { w.resize(800, 750); }},
       {6, 120}},
      {"twice down", {1708, 1119},
       {[](TForm_Main& w) { w.Action_scaleby_downExecute(); }, [](TForm_Main& w) { w.Action_scaleby_downExecute(); }},
       {6, 120}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh window for each case keeps one case's scaling from carrying into the next.
    MainWindowFixture f;
    f.window->resize(c.size);
    QApplication::processEvents();
    // Events are processed after every step so that the checks see the settled layout.
    for (const auto& step : c.steps) {
      step(*f.window);
      QApplication::processEvents();
    }
    ExpectLayoutHolds(*f.window, c.least);
  }
}

TEST(LayoutTest, AppendedLinesScrollIntoView) {
  MainWindowFixture f;
  TForm_Main& w = *f.window;
  for (int i = 0; i < 200; ++i) w.Append(QString("line %1").arg(i));
  QApplication::processEvents();
  // After 200 appends, the last item must lie fully inside the log's viewport.
  QListWidgetItem* last = w.ListBox1->item(w.ListBox1->count() - 1);
  EXPECT_TRUE(w.ListBox1->viewport()->rect().contains(w.ListBox1->visualItemRect(last)));
}

}  // namespace
