/*
 * Tests the picker placement function on its own and the colour picker window of a shown main
 * window. The fixture replaces the picker's pointer, screen-pixel and work-area hooks with lambdas
 * that read test fields. A test changes pointer or screen and then calls Timer1Timer to run one
 * tick without waiting. The pointer readout, the Lab, RGB, Y, CCT and XYZ labels, the swatch fills
 * and the window position are checked after each step, together with the lines that Space and
 * Ctrl+C log. TearDown closes the picker so its timer does not run into the next test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "app/app_test_support.h"
#include "app/colour/colour_commands.h"
#include "app/colour/colour_picker_window.h"
#include "app/colour/picker_commands.h"
#include "colour/picker_readout.h"

namespace {

const QRect kWorkArea(0, 0, 1920, 1160);  // a 1920 x 1200 screen above a 40-pixel panel

TEST(PickerPlacementTest, BesideThePointerAndInsideTheWorkArea) {
  const QSize picker(330, 165);
  const struct {
    QPoint cursor;
    QPoint expected;
    const char* where;
  } cases[] = {
      {{0, 0}, {20, 20}, "top left corner"},
      {{0, 600}, {20, 620}, "left border"},
      {{900, 0}, {920, 20}, "top border"},
      {{900, 600}, {920, 620}, "middle"},
      // The right edge at 1570 + 350 = 1920 still meets the border, one more passes it.
      {{1570, 600}, {1590, 620}, "just inside the right border"},
      {{1571, 600}, {1221, 620}, "right border"},
      {{1919, 600}, {1569, 620}, "rightmost column"},
      {{900, 975}, {920, 995}, "just inside the bottom"},
      {{900, 976}, {900 + 20, 791}, "bottom border"},
      {{900, 1159}, {920, 974}, "bottom row of the work area"},
      {{1919, 1159}, {1569, 974}, "bottom right corner"},
  };
  // The cases show the rule: the picker goes 20 pixels right of and below the pointer. If its far
  // edge would pass the work area, it goes 20 pixels left of or above the pointer instead. For
  // 1571, 1571 + 20 + 330 = 1921 passes 1920, giving 1571 - 350 = 1221; for y 976, 976 + 185 =
  // 1161 passes 1160, giving 976 - 185 = 791.
  for (const auto& c : cases) EXPECT_EQ(PickerWindowPosition(c.cursor, picker, kWorkArea), c.expected) << c.where;

  // A second screen to the right: its own edges count.
  const QRect second(1920, 0, 1280, 1024);
  EXPECT_EQ(PickerWindowPosition({1925, 10}, picker, second), QPoint(1945, 30));
  // On the second screen, 3190 + 350 passes its right edge 3200 and 1000 + 185 passes 1024, so the
  // picker moves to (2840, 815).
  EXPECT_EQ(PickerWindowPosition({3190, 1000}, picker, second), QPoint(2840, 815));
  // A work area narrower than the picker beside the pointer keeps it inside
  // on the left and at the top.
  EXPECT_EQ(PickerWindowPosition({100, 100}, picker, QRect(0, 0, 400, 200)), QPoint(0, 0));
}

// The picker of a shown main window, with a scripted pointer and screen.
class PickerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Picker().ReadCursorPosition = [this] { return std::optional<QPoint>(pointer); };
    // Records where the picker read, and returns the scripted colour, which may be nullopt to act
    // as a failed read.
    Picker().ReadScreenPixel = [this](QPoint at) {
      readAt = at;
      return screen;
    };
    Picker().WorkAreaAt = [](QPoint) { return kWorkArea; };
  }
  void TearDown() override { Picker().ClosePicker(); }
  TForm_Main& W() { return *f.window; }
  TForm_color_picker& Picker() { return *CommandsOf<PickerCommands>(W()).PickerWindow(); }
  // Sends the whole click, double click and release sequence on the main window's swatch, as a
  // user does.
  void ShowByDoubleClick() {
    QTest::mouseClick(W().Shape1, Qt::LeftButton);
    QTest::mouseDClick(W().Shape1, Qt::LeftButton);
    QTest::mouseRelease(W().Shape1, Qt::LeftButton);
  }
  // Lists the labels in a fixed order so that whole readings compare as one list.
  QStringList Labels() {
    const TForm_color_picker& p = Picker();
    return {p.Label_XY->text(),      p.Label_Lab->text(),   p.Label_color_R->text(), p.Label_color_G->text(),
            p.Label_color_B->text(), p.Label_Color_Y->text(), p.Label_CCT->text(),   p.Label_XYZ_X->text(),
            p.Label_XYZ_Y->text(),   p.Label_XYZ_Z->text()};
  }
  // Sends only a key release; the tests drive every picker key this way.
  void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyRelease(&Picker(), static_cast<Qt::Key>(key), modifiers);
  }

  MainWindowFixture f;
  QPoint pointer{100, 200};
  std::optional<QColor> screen = QColor(255, 0, 0);
  QPoint readAt;
};

TEST_F(PickerWindowTest, MadeWithTheMainWindowBorderlessOnTopAndIdle) {
  TForm_color_picker* made = CommandsOf<PickerCommands>(W()).Form_color_picker;
  ASSERT_NE(made, nullptr);  // the window was activated when shown
  EXPECT_EQ(made->objectName(), "Form_color_picker");
  EXPECT_EQ(made->size(), QSize(330, 165));
  EXPECT_TRUE(made->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(made->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(made->isVisible());
  EXPECT_EQ(made->Timer1->interval(), 100);
  EXPECT_FALSE(made->Timer1->isActive());
}

TEST_F(PickerWindowTest, ADoubleClickOnTheSwatchShowsAPureRedReading) {
  ShowByDoubleClick();
  ASSERT_TRUE(Picker().isVisible());
  EXPECT_TRUE(Picker().Timer1->isActive());
  EXPECT_EQ(readAt, QPoint(100, 200));
  // Y:76 matches 0.299 * 255, while the XYZ Y of pure red is 21.26.
  EXPECT_EQ(Labels(), QStringList({"x: 100 y: 200", "L: 53.23 a: 80.11 b: 67.22", "R:255", "G:0", "B:0", "Y:76",
                                   PickerReadoutTexts(255, 0, 0).cct, "X:41.24", "Y:21.26", "Z:1.93"}));
  EXPECT_EQ(Picker().Shape1->Fill(), QColor(255, 0, 0));
  EXPECT_EQ(Picker().Shape_R->Fill(), QColor(255, 0, 0));
  EXPECT_EQ(Picker().Shape_G->Fill(), QColor(0, 0, 0));
  EXPECT_EQ(Picker().Shape_B->Fill(), QColor(0, 0, 0));
  // The picker sits 20 pixels right of and below the pointer at (100, 200).
  EXPECT_EQ(Picker().pos(), QPoint(120, 220));

  W().Clear();
  Key(Qt::Key_Space);
  EXPECT_EQ(W().LogLines(), QStringList{"R:255 G:0 B:0 Y:76"});
}

TEST_F(PickerWindowTest, CtrlCCopiesThreeLinesOfWhite) {
  screen = QColor(255, 255, 255);
  ShowByDoubleClick();
  W().Clear();
  Key(Qt::Key_C);  // C alone copies nothing
  Key(Qt::Key_C, Qt::ControlModifier);
  const QStringList copied{"R:255,  G:255,  B:255,  Y:255", Picker().Label_Lab->text(), "X:95.05,Y:100.00,Z:108.90"};
  EXPECT_EQ(W().LogLines(), copied);

  // Ctrl let go a moment before C still copies.
  W().Clear();
  QTest::keyPress(&Picker(), Qt::Key_C, Qt::ControlModifier);
  QTest::keyRelease(&Picker(), Qt::Key_C);
  EXPECT_EQ(W().LogLines(), copied);
}

TEST_F(PickerWindowTest, AStillPointerChangesNothing) {
  ShowByDoubleClick();
  const QPoint placed = Picker().pos();
  screen = QColor(0, 0, 255);
  // The pointer has not moved, so the tick neither reads the new blue nor moves the window.
  Picker().Timer1Timer();
  EXPECT_EQ(Picker().Label_color_R->text(), "R:255");
  EXPECT_EQ(Picker().pos(), placed);

  // Near the bottom right corner the picker jumps to the upper left.
  pointer = QPoint(1900, 1150);
  // At (1900, 1150) both 1900 + 350 > 1920 and 1150 + 185 > 1160, so the picker flips left and up.
  Picker().Timer1Timer();
  EXPECT_EQ(Picker().Label_color_B->text(), "B:255");
  EXPECT_EQ(Picker().Label_XY->text(), "x:1900 y:1150");
  EXPECT_EQ(Picker().pos(), QPoint(1900 - 330 - 20, 1150 - 165 - 20));
}

TEST_F(PickerWindowTest, AFailedReadShowsDashesAndLogsNoFigure) {
  ShowByDoubleClick();
  pointer = QPoint(300, 300);
  screen = std::nullopt;
  Picker().Timer1Timer();
  // U+2014 is the em dash shown for a missing reading.
  const QString dash = QString(QChar(0x2014));
  EXPECT_EQ(Labels(), QStringList({"x: 300 y: 300", "screen pixel not read", "R:" + dash, "G:" + dash, "B:" + dash,
                                   "Y:" + dash, "CCT:" + dash, "X:" + dash, "Y:" + dash, "Z:" + dash}));
  EXPECT_EQ(Picker().Shape1->Fill(), std::nullopt);
  EXPECT_EQ(Picker().Shape_R->Fill(), std::nullopt);
  EXPECT_EQ(Picker().pos(), QPoint(320, 320));  // it still follows the pointer

  W().Clear();
  Key(Qt::Key_Space);
  Key(Qt::Key_C, Qt::ControlModifier);
  // One line comes from Space and three come from Ctrl+C.
  ASSERT_EQ(W().LogLines().size(), 4);
  // None of the logged lines may contain a digit, so no stale value leaks into the log.
  for (const QString& line : W().LogLines()) EXPECT_FALSE(line.contains(QRegularExpression("\\d"))) << line.toStdString();
}

// Only showing and a click take the keyboard: a tick leaves it with the
// window the user works in.
TEST_F(PickerWindowTest, TicksDoNotTakeTheKeyboard) {
  ShowByDoubleClick();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&Picker()));
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  // The steps add 1 + 2 + 3 = 6 to each coordinate, giving (106, 206).
  for (int step = 1; step <= 3; ++step) {
    pointer += QPoint(step, step);
    Picker().Timer1Timer();
    QApplication::processEvents();
  }
  EXPECT_EQ(Picker().Label_XY->text(), "x: 106 y: 206");
  EXPECT_EQ(QApplication::activeWindow(), &other);
  QTest::mouseClick(Picker().Label_Lab, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&Picker()));
}

TEST_F(PickerWindowTest, EscapeInThePickerOrTheMainWindowClosesItAndStopsBothTimers) {
  ColourCommands& colour = CommandsOf<ColourCommands>(W());
  ShowByDoubleClick();
  // The colour readout timer is started by hand so the test can check that Escape stops it too.
  colour.Timer_get_any_color->start();
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Picker().isVisible());
  EXPECT_FALSE(Picker().Timer1->isActive());
  EXPECT_FALSE(colour.Timer_get_any_color->isActive());

  ShowByDoubleClick();
  ASSERT_TRUE(Picker().isVisible());
  QWidget* focus = QApplication::focusWidget();
  // The key goes to the focused widget when it sits in the main window, and otherwise to the main
  // window itself.
  QTest::keyClick(focus && focus->window() == f.window.get() ? focus : f.window.get(), Qt::Key_Escape);
  EXPECT_FALSE(Picker().isVisible());
  EXPECT_FALSE(Picker().Timer1->isActive());
}

}  // namespace
