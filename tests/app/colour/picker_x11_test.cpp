// The colour picker and the cursor colour readout on a real X server: a
// window of a known colour, the pointer warped over it, the screen pixel
// read through the X server. Run under xvfb-run (see tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QTest>

#include "app/app_test_support.h"
#include "app/colour/colour_commands.h"
#include "app/colour/colour_picker_window.h"
#include "app/colour/picker_commands.h"
#include "app/shell/screen_pixel.h"

namespace {

// A borderless window of one colour at the top left of the screen, above
// every other window.
struct ColourWindow {
  explicit ColourWindow(QColor colour) {
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, colour);
    window.setPalette(palette);
    window.setGeometry(0, 0, 400, 300);
    window.show();
    window.raise();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);
  }
  QWidget window;
};

void PointAt(QPoint position) {
  QCursor::setPos(position);
  QTest::qWait(100);
}

TEST(ScreenPixelX11Test, ReadsTheColourOfAnotherWindow) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  ColourWindow red(QColor(255, 0, 0));
  EXPECT_EQ(ScreenPixel(QPoint(100, 100)), QColor(255, 0, 0));
  ColourWindow grey(QColor(12, 34, 56));
  EXPECT_EQ(ScreenPixel(QPoint(399, 299)), QColor(12, 34, 56));
  PointAt(QPoint(123, 45));
  EXPECT_EQ(ScreenCursorPosition(), QPoint(123, 45));
}

TEST(PickerX11Test, PicksAPureRedPixelAndLogsItWithSpace) {
  MainWindowFixture f;
  f.window->move(600, 400);
  ColourWindow red(QColor(255, 0, 0));
  PointAt(QPoint(100, 100));
  QTest::mouseDClick(f.window->Shape1, Qt::LeftButton);
  TForm_color_picker& picker = *CommandsOf<PickerCommands>(*f.window).Form_color_picker;
  ASSERT_TRUE(picker.isVisible());
  QTest::qWait(300);  // a few ticks of Timer1
  EXPECT_EQ(picker.Label_XY->text(), "x: 100 y: 100");
  EXPECT_EQ(picker.Label_color_R->text(), "R:255");
  EXPECT_EQ(picker.Label_color_G->text(), "G:0");
  EXPECT_EQ(picker.Label_color_B->text(), "B:0");
  EXPECT_EQ(picker.Label_Color_Y->text(), "Y:76");
  EXPECT_EQ(picker.pos(), QPoint(120, 120));

  f.window->Clear();
  QTest::keyRelease(&picker, Qt::Key_Space);
  EXPECT_EQ(f.window->LogLines(), QStringList{"R:255 G:0 B:0 Y:76"});

  // The main window's readout reads the same pixel.
  CommandsOf<ColourCommands>(*f.window).CursorColorReadout();
  EXPECT_EQ(f.window->Label_color->text(), "R:255, G:0, B:0, Y:76");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
