#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/camera/camera_commands.h"
#include "app/camera/camera_controls_dialog.h"
#include "app/camera/usb_camera_window.h"
#include "app/app_test_support.h"
#include "base/ini_file.h"
#include "camera/camera_stand_in.h"
#include "panes/image_pane.h"

namespace {

constexpr int kWaitMs = 5000;  // the longest any test waits for frames

class CameraTest : public ::testing::Test {
 protected:
  TForm_Main& W() { return *f.window; }
  CameraCommands& Camera() { return CommandsOf<CameraCommands>(W()); }
  // Only valid after Open has asserted that the camera window exists.
  TForm_USBCAM& Cam() { return *Camera().CameraWindow(); }
  QAction* Command(const char* name) { return W().Command(name); }

  void SaveSettings(int webcamIndex, int formatIndex, const QString& device = "Test Camera") {
    IniFile ini(f.settingsPath);
    ini.WriteInteger("WebCam", "WebCam_index", webcamIndex);
    ini.WriteInteger(device, "format Index", formatIndex);
  }

  // Opens the camera window on a stand-in camera, as "USB WebCam" does.
  void Open(const CaptureStandIn& standIn = HalfRedCamera()) {
    Camera().MakeCapture = [standIn] { return std::make_unique<VideoCapture>(standIn); };
    Command("USBWebCam1")->trigger();
    // An ASSERT in a helper returns only from the helper, so callers go on even after it fails.
    ASSERT_NE(Camera().CameraWindow(), nullptr);
    // Set after opening, so these apply to later recordings and USB events, not to the opening
    // itself.
    Cam().RecordingFolder = f.folder.Path("");
    Cam().PlugInSettleMs = 0;
  }

  bool WaitForFrames(uint64_t count = 2) {
    return QTest::qWaitFor([&] { return Cam().Capture().FrameCount() >= count; }, kWaitMs);
  }

  // Everything appended after the log held |before| lines.
  QStringList NewLines(qsizetype before) { return W().LogLines().mid(before); }

  MainWindowFixture f;
};

int RedAt(const ImagePane& pane, int x, int y) { return Row(pane.Buffer(), y)[x].red; }

// ---------------------------------------------------------------- the window

TEST_F(CameraTest, TheWindowCarriesItsControlsAndCaptions) {
  Open();
  EXPECT_EQ(Cam().windowTitle(), "USB Camera");
  EXPECT_EQ(Cam().grpVideoInput->title(), QString::fromUtf8("視訊源列表："));
  EXPECT_EQ(Cam().grpVideoFormat->title(), QString::fromUtf8("視訊格式列表："));
  EXPECT_EQ(Cam().grpControl->title(), QString::fromUtf8("控制："));
  const std::pair<QPushButton*, const char*> buttons[] = {
      {Cam().btnVideoPreview, "視訊預覽"}, {Cam().btnVideoParam, "視訊參數(Camera Ctrl)"},
      {Cam().btnSnapBmp, "截圖"},          {Cam().Button1, "截&&存"},
      {Cam().btnVideoRecord, "視訊錄像"},  {Cam().btnFormatParam, "格式參數(video format)"},
      {Cam().btnRealSnap, "實時截圖"}};
  for (const auto& [button, caption] : buttons) EXPECT_EQ(button->text(), QString::fromUtf8(caption));
  EXPECT_EQ(Cam().CheckBox_center_weight->text(), "Calc Center offset");
  EXPECT_EQ(Cam().CheckBox_color->text(), "Cursor Color");
  EXPECT_EQ(Cam().SpeedButton1->text(), "?");
  EXPECT_EQ(Cam().tmrRealSnapBmp->interval(), 34);
  EXPECT_EQ(Cam().Timer1->interval(), 100);
  EXPECT_FALSE(Cam().tmrRealSnapBmp->isActive());
  EXPECT_FALSE(Cam().Timer1->isActive());
  EXPECT_EQ(Cam().StatusBar1[0]->width(), 240);
  EXPECT_EQ(Cam().StatusBar1[2]->width(), 240);
  EXPECT_EQ(Cam().pnlVideo->actions().at(0)->text(), "Copy List to Clipboard");
  // No saved device: nothing is selected and nothing captures.
  EXPECT_EQ(Cam().lstVideoInput->count(), 1);
  EXPECT_EQ(Cam().lstVideoInput->currentRow(), -1);
  EXPECT_FALSE(Cam().Capture().HasGraph());
  EXPECT_FALSE(Cam().btnVideoPreview->isEnabled());
  EXPECT_FALSE(Cam().btnSnapBmp->isEnabled());

  // Object names and expected captions are paired by position.
  const QStringList menu = {"USBWebCam1", "Grabwebcamimagecontinusly1", "N0Normal1", "N1Mirrow1", "N2Upsidedown1",
                            "Calculate1"};
  const QStringList captions = {"USB WebCam", "  Grab webcam image continusly", "0: Normal", "1: Mirror",
                                "2: Upsidedown", "  Calculate Center Position Continusly"};
  for (int i = 0; i < menu.size(); ++i) EXPECT_EQ(Command(menu[i].toUtf8())->text(), captions[i]);
  // The orientation items sit under the grab item, which opens them.
  auto* grabMenu = W().findChild<QMenu*>("Menu   Grab webcam image continusly");
  ASSERT_NE(grabMenu, nullptr);
  EXPECT_EQ(grabMenu->title(), "  Grab webcam image continusly");
  EXPECT_EQ(grabMenu->actions(), (QList<QAction*>{Command("Grabwebcamimagecontinusly1"), Command("N0Normal1"),
                                                  Command("N1Mirrow1"), Command("N2Upsidedown1")}));
  auto* windowMenu = W().findChild<QMenu*>("Menu &Window");
  ASSERT_NE(windowMenu, nullptr);
  // The grab submenu sits in the Window menu through its menu action, while the orientation items
  // sit only inside the submenu.
  EXPECT_TRUE(windowMenu->actions().contains(grabMenu->menuAction()));
  EXPECT_FALSE(windowMenu->actions().contains(Command("N0Normal1")));
}

TEST_F(CameraTest, WithoutACameraTheWindowSaysSoAndDisablesWhatNeedsOne) {
  Open(CaptureStandIn{"videotestsrc is-live=true", {}, "video/x-raw,format=I420,width=160,height=60"});
  EXPECT_TRUE(W().LogLines().contains("No video device found"));
  EXPECT_EQ(Cam().StatusBar1[3]->text(), "No video device found");
  EXPECT_FALSE(Cam().lstVideoInput->isEnabled());
  EXPECT_FALSE(Cam().lstVideoFormat->isEnabled());
  for (QPushButton* button : {Cam().btnVideoPreview, Cam().btnVideoParam, Cam().btnSnapBmp, Cam().Button1,
                              Cam().btnVideoRecord, Cam().btnFormatParam, Cam().btnRealSnap})
    EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
  // The preview panel carries the words instead of a bare black picture.
  const QImage panel = Cam().pnlVideo->grab().toImage();
  // Any pixel with gray above 128 counts as drawn text, since a bare preview panel would be dark
  // throughout.
  const bool hasText = [&] {
    for (int y = 0; y < panel.height(); ++y)
      for (int x = 0; x < panel.width(); ++x)
        if (qGray(panel.pixel(x, y)) > 128) return true;
    return false;
  }();
  EXPECT_TRUE(hasText);
  // The captions stay; the tooltips explain them.
  EXPECT_EQ(Cam().Button1->text(), QString::fromUtf8("截&&存"));
  EXPECT_EQ(Cam().Button1->toolTip(), "Take a snapshot and save it");
}

TEST_F(CameraTest, TheSavedDeviceStartsItsSavedFormatWhenTheWindowOpens) {
  // Device 0 and format 0 are saved, so opening selects the first device and starts its first
  // format.
  SaveSettings(0, 0);
  Open();
  ASSERT_TRUE(Cam().Capture().HasGraph()) << W().LogLines().join('|').toStdString();
  EXPECT_EQ(Cam().lstVideoFormat->item(0)->text(), QString::fromUtf8(" 160×  60(IYUV)"));
  EXPECT_EQ(Cam().btnVideoPreview->text(), QString::fromUtf8("停止預覽"));
  EXPECT_TRUE(Cam().btnSnapBmp->isEnabled());
  EXPECT_FALSE(Cam().btnVideoRecord->isEnabled());
  EXPECT_EQ(Cam().StatusBar1[4]->text(), "Cam_idx: 0, Cam_format_idx: 0");
  // The preview group's title is the zoom caption, "x: ... y: ..." as in the wheel test.
  EXPECT_TRUE(Cam().grpVideoPreview->title().startsWith("x:"));
  // Opening writes the device's name into its own section.
  EXPECT_EQ(IniFile(f.settingsPath).ReadString("Test Camera", "Name", ""), "Test Camera");
  EXPECT_EQ(Cam().SavedDeviceIndex, 0);

  // The preview button stops the capture.
  Cam().btnVideoPreview->click();
  EXPECT_FALSE(Cam().Capture().HasGraph());
  EXPECT_EQ(Cam().btnVideoPreview->text(), QString::fromUtf8("視訊預覽"));
  EXPECT_TRUE(Cam().btnVideoRecord->isEnabled());
  EXPECT_FALSE(Cam().btnSnapBmp->isEnabled());
}

TEST_F(CameraTest, ASnapshotLandsInThePaneInTheChosenOrientation) {
  SaveSettings(0, 0);
  Open();
  ASSERT_TRUE(WaitForFrames());
  const struct {
    FrameOrientation orientation;
    bool redOnTheLeft;
  } cases[] = {{FrameOrientation::Normal, true}, {FrameOrientation::Mirror, false},
               {FrameOrientation::Upsidedown, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.orientation));
    ASSERT_TRUE(Cam().SnapWebCamtoBitmap(*W().Image1, c.orientation));
    EXPECT_EQ(W().Image1->Buffer().size(), QSize(160, 60));
    // x 10 and x 150 sample each half of the 160 x 60 frame on its middle row.
    EXPECT_EQ(RedAt(*W().Image1, 10, 30) > 200, c.redOnTheLeft);
    EXPECT_EQ(RedAt(*W().Image1, 150, 30) > 200, !c.redOnTheLeft);
  }
  EXPECT_EQ(Cam().StatusBar1[3]->text(), "W:160 H:60");

  // The centre offset of the bright content: the red half is not bright on
  // all three channels, the blue half neither, so nothing lies in range.
  Cam().CheckBox_center_weight->setChecked(true);
  Cam().btnSnapBmp->click();
  EXPECT_EQ(Cam().img1->Buffer().size(), QSize(160, 60));
  EXPECT_EQ(Cam().StatusBar1[4]->text(), "Image center weight offset: no pixel in 60..255");

  // Without a capture the pane is left alone.
  Cam().btnVideoPreview->click();
  // The pane's buffer is copied before the failed snap, so the equality shows the pane was left
  // untouched.
  const PixelBuffer before = W().Image1->Buffer();
  EXPECT_FALSE(Cam().SnapWebCamtoBitmap(*W().Image1, FrameOrientation::Normal));
  EXPECT_EQ(W().Image1->Buffer(), before);
}

TEST_F(CameraTest, CtrlCSnapsAndCopiesTheSnapshotAndAClickCopiesItAgain) {
  SaveSettings(0, 0);
  Open();
  ASSERT_TRUE(WaitForFrames());
  QApplication::clipboard()->clear();
  // Only a key release is sent, so the shortcut acts on release.
  QTest::keyRelease(&Cam(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Cam().img1->Buffer().size(), QSize(160, 60));
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(160, 60));

  QApplication::clipboard()->clear();
  QTest::mouseClick(Cam().img1, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(160, 60));
  EXPECT_EQ(Cam().StatusBar1[4]->text(), "Copy image to clipboard.");
  // The message clears itself; the 2000 ms wait leaves a margin over its 500 ms.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Cam().StatusBar1[4]->text().isEmpty(); }, 2000)) << "shown for 500 ms";
}

TEST_F(CameraTest, ActivatingTheWindowAgainLeavesTheCaptureRunning) {
  SaveSettings(0, 0);
  Open();
  ASSERT_TRUE(WaitForFrames(3));
  // A new capture would count its frames from zero again.
  const uint64_t frames = Cam().Capture().FrameCount();
  // The menu item, a window activation and a click on the preview group all reach the open window,
  // and none of them may rebuild the capture.
  Command("USBWebCam1")->trigger();
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&Cam(), &activate);
  QTest::mouseClick(Cam().grpVideoPreview, Qt::LeftButton);
  EXPECT_TRUE(Cam().Capture().HasGraph());
  EXPECT_GE(Cam().Capture().FrameCount(), frames);
}

TEST_F(CameraTest, SavedIndicesOutsideTheListsAreIgnoredWithALogLine) {
  // Index 5 with one listed device is out of range, so SavedDeviceIndex stays -1 and nothing
  // starts.
  SaveSettings(5, 0);
  Open();
  EXPECT_EQ(Cam().SavedDeviceIndex, -1);
  EXPECT_EQ(Cam().lstVideoInput->currentRow(), -1);
  EXPECT_FALSE(Cam().Capture().HasGraph());
  EXPECT_TRUE(W().LogLines().contains("WebCam_index 5 is not in the list of 1 video devices; no device is selected."));

  SaveSettings(0, -2);
  Cam().lstVideoInput->setCurrentRow(0);
  // Called by hand, since setCurrentRow alone raises no click; the negative format index is read
  // at this point.
  Cam().lstVideoInputClick();
  EXPECT_EQ(Cam().lstVideoFormat->count(), 1);
  EXPECT_FALSE(Cam().Capture().HasGraph());
  EXPECT_TRUE(W().LogLines().contains("format Index -2 of \"Test Camera\" is negative; no format is started."));
}

TEST_F(CameraTest, TwoCamerasOfOneNameAreTheNameAndTheNameWithItsNumber) {
  // The saved section is named "Cam(1)", the name the second device of a shared name gets.
  SaveSettings(1, 0, "Cam(1)");
  CaptureStandIn twins = HalfRedCamera();
  twins.deviceNames = {"Cam", "cam", "Other"};
  Open(twins);
  ASSERT_EQ(Cam().lstVideoInput->count(), 3);
  EXPECT_EQ(Cam().lstVideoInput->item(0)->text(), "Cam");
  // Names that differ only in case count as one name: "cam" is the second of it, gets "(1)" and
  // duplicateIndex 1, and still binds to the saved "Cam(1)" at index 1.
  EXPECT_EQ(Cam().lstVideoInput->item(1)->text(), "cam(1)");
  EXPECT_EQ(Cam().lstVideoInput->item(2)->text(), "Other");
  EXPECT_EQ(Cam().DeviceEntries()[1].duplicateIndex, 1);
  EXPECT_TRUE(Cam().Capture().HasGraph()) << "the second camera of the name is bound";
}

TEST_F(CameraTest, AFormatOfTheSameLineIsListedOnce) {
  CaptureStandIn camera = HalfRedCamera();
  // The added entry differs only in frame rate, which the list line does not show, so it adds no
  // line.
  camera.caps += "; video/x-raw,format=I420,width=160,height=60,framerate=15/1";
  Open(camera);
  Cam().lstVideoInput->setCurrentRow(0);
  Cam().lstVideoInputClick();
  EXPECT_EQ(Cam().lstVideoFormat->count(), 1);
}

TEST_F(CameraTest, CopyListPutsTheFocusedListOnTheClipboard) {
  CaptureStandIn camera = TwoSizeCamera();
  Open(camera);
  Cam().lstVideoInput->setCurrentRow(0);
  Cam().lstVideoInputClick();  // gives the format list the focus
  Cam().activateWindow();
  Cam().lstVideoFormat->setFocus();
  // Focus arrives through the event loop, so the test waits for it before copying.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Cam().lstVideoFormat->hasFocus(); }, 1000));
  Cam().pnlVideo->actions().at(0)->trigger();
  // TwoSizeCamera's two formats, each line ending in "\r\n", the last one included.
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(" 320× 240(YUY2)\r\n 160× 120(YUY2)\r\n"));
}

TEST_F(CameraTest, TheSavedPlacementIsKeptOnTheDesktop) {
  IniFile ini(f.settingsPath);
  // Left -50 and Top 100000 lie off the desktop.
  ini.WriteInteger("Placement", "Left", -50);
  ini.WriteInteger("Placement", "Top", 100000);
  ini.WriteInteger("Placement", "Width", 600);
  ini.WriteInteger("Placement", "Height", 300);
  Open();
  const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  // Left is pulled to 0, and Top so that the 300-pixel height ends at the desktop's bottom, but
  // never above 0.
  EXPECT_EQ(Cam().pos(), QPoint(0, std::max(0, desktop.height() - 300)));
  EXPECT_LE(Cam().height(), desktop.height());
}

TEST_F(CameraTest, TheWheelZoomsThePreviewAtTheFormatsShapeAndMovesIt) {
  SaveSettings(0, 0);
  Open(TwoSizeCamera());  // 320 x 240
  Cam().btnVideoPreview->click();
  Cam().btnVideoPreview->click();  // started by the button: the panel at the format's size
  ASSERT_EQ(Cam().pnlVideo->size(), QSize(320, 240));
  // Each Ctrl+wheel step of 120 scales the width by 1.1: 320 becomes 352, and the height follows
  // at 240/320 of the width, giving 264.
  Cam().WheelOverWindow(120, QPoint(10, 10), Qt::ControlModifier, Qt::NoButton);
  EXPECT_EQ(Cam().pnlVideo->size(), QSize(352, 264));
  Cam().WheelOverWindow(120, QPoint(10, 10), Qt::ControlModifier, Qt::NoButton);
  // 352 x 1.1 = 387.2 gives 387, and 387 x 0.75 = 290.25 gives 290.
  EXPECT_EQ(Cam().pnlVideo->size(), QSize(387, 290));  // 290.25: the height follows the width
  // 387 / 320 is the 120.9% shown.
  EXPECT_EQ(Cam().grpVideoPreview->title(), "x: 387 y: 290  120.9%");
  // A negative step with the right button held zooms out by 0.9: 387 x 0.9 = 348.3 gives 348, and
  // the height is 261.
  Cam().WheelOverWindow(-120, QPoint(10, 10), Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(Cam().pnlVideo->size(), QSize(348, 261));

  const QPoint at = Cam().pnlVideo->pos();
  // Shift turns the wheel into a horizontal move of one pixel per 120: -1200 moves 10 pixels left.
  Cam().WheelOverWindow(-1200, QPoint(), Qt::ShiftModifier, Qt::NoButton);
  EXPECT_EQ(Cam().pnlVideo->pos(), at + QPoint(-10, 0));
  // Without modifiers the wheel moves vertically: +240 moves 2 pixels down.
  Cam().WheelOverWindow(240, QPoint(), Qt::NoModifier, Qt::NoButton);
  EXPECT_EQ(Cam().pnlVideo->pos(), at + QPoint(-10, 2));
  // The middle button returns the panel to the format's own size.
  Cam().WheelOverWindow(120, QPoint(), Qt::NoModifier, Qt::MiddleButton);
  EXPECT_EQ(Cam().pnlVideo->size(), QSize(320, 240)) << "actual size";
}

TEST_F(CameraTest, TheCursorColourShowsTheFourPixelsAroundThePointer) {
  Open();
  // Replaces the screen reads, so the pointer sits at (10, 10) over a known colour.
  Cam().ReadCursorPosition = [] { return std::optional<QPoint>(QPoint(10, 10)); };
  Cam().ReadScreenPixel = [](QPoint at) {
    return std::optional<QColor>(at == QPoint(10, 10) ? QColor(10, 20, 30) : QColor(100, 100, 100));
  };
  Cam().CheckBox_color->click();
  EXPECT_TRUE(Cam().Timer1->isActive());
  // Called by hand, so the test does not wait out the 100 ms interval.
  Cam().Timer1Timer();
  EXPECT_EQ(Cam().StatusBar1[0]->text(), "R,G,B:[ 10  20  30]");
  EXPECT_EQ(Cam().StatusBar1[1]->text(), "Gray: 18");
  EXPECT_EQ(Cam().StatusBar1[2]->text(), "Gray_AVG: 79");  // (100 * 3 + 18) >> 2
  Cam().CheckBox_color->click();
  EXPECT_FALSE(Cam().Timer1->isActive());
}

TEST_F(CameraTest, TheAboutButtonOpensTheProgramsAboutBoxOrSaysItIsMissing) {
  Open();
  int shown = 0;
  QAction* about = Command("Action_About");
  ASSERT_NE(about, nullptr);
  // Every handler of the about action is cut off and replaced with a counter, so no about box
  // opens.
  QObject::disconnect(about, &QAction::triggered, nullptr, nullptr);
  QObject::connect(about, &QAction::triggered, [&] { ++shown; });
  Cam().SpeedButton1->click();
  EXPECT_EQ(shown, 1);
  // The button finds the action by its object name; once it is renamed, the lookup fails and a log
  // line says so.
  about->setObjectName("renamed");
  Cam().SpeedButton1->click();
  EXPECT_EQ(W().LogLines().last(), "The about box is not available.");
}

// ---------------------------------------------------------------- snapshots saved

TEST_F(CameraTest, ASavedSnapshotAsksBeforeOverwritingAndWritesTheFormatItsExtensionNames) {
  SaveSettings(0, 0);
  Open();
  ASSERT_TRUE(WaitForFrames());
  const QString jpeg = f.folder.Path("shot.jpeg");
  // The file format follows the extension of the chosen name, here JPEG, and a new name asks
  // nothing.
  f.prompts->saveAnswers = {jpeg};
  Cam().Button1->click();
  ASSERT_TRUE(QFile::exists(jpeg));
  EXPECT_TRUE(ReadFileBytes(jpeg).startsWith("\xFF\xD8")) << "a JPEG, not a bitmap";
  EXPECT_TRUE(f.prompts->questions.isEmpty());

  const QByteArray old = ReadFileBytes(jpeg);
  const QString png = f.folder.WriteFile("shot.png", "keep me");
  f.prompts->saveAnswers = {png};
  // An existing file brings up the overwrite question; "No" leaves its bytes as they were.
  f.prompts->confirmAnswers = {false};
  Cam().SaveSnapshotAs(Cam().img1->Buffer());
  EXPECT_EQ(f.prompts->questions, QStringList{"Overwrite file?"});
  EXPECT_EQ(ReadFileBytes(png), "keep me");

  f.prompts->saveAnswers = {png};
  f.prompts->confirmAnswers = {true};
  // Confirmed, the PNG replaces it, and the earlier JPEG is not touched.
  Cam().SaveSnapshotAs(Cam().img1->Buffer());
  EXPECT_TRUE(ReadFileBytes(png).startsWith("\x89PNG"));
  EXPECT_EQ(ReadFileBytes(jpeg), old);
}

TEST_F(CameraTest, TheCameraPictureDropsOnlyFromTheSnapshotPane) {
  SaveSettings(0, 0);
  Open();
  // The hook yields a picture only for the snapshot pane and nothing for any other pane.
  const auto& picture = W().Hooks().cameraPicture;
  ASSERT_TRUE(picture);
  ASSERT_TRUE(WaitForFrames());
  Cam().btnSnapBmp->click();
  ASSERT_TRUE(picture(Cam().img1));
  EXPECT_EQ(picture(Cam().img1)->size(), QSize(160, 60));
  EXPECT_FALSE(picture(W().Snipview));
  // A drop from the snapshot pane onto Snipview copies the camera picture into it.
  W().SnipviewDragDrop(W().Snipview, Cam().img1);
  EXPECT_EQ(W().Snipview->Buffer().size(), QSize(160, 60));
  EXPECT_GT(RedAt(*W().Snipview, 10, 30), 200);
}

// ---------------------------------------------------------------- recording

class RecordingTest : public CameraTest {
 protected:
  void SetUp() override {
    SaveSettings(0, 0);
    Open();
    Cam().btnVideoPreview->click();  // the record button needs a stopped preview
    // ASSERT in SetUp ends the test before its body runs.
    ASSERT_TRUE(Cam().btnVideoRecord->isEnabled());
  }
  // Records a few frames and stops; returns the temporary recording file.
  QString RecordAndStop() {
    Cam().btnVideoRecord->click();
    EXPECT_TRUE(Cam().Capture().IsRecording());
    EXPECT_EQ(Cam().btnVideoRecord->text(), QString::fromUtf8("停止錄像"));
    EXPECT_FALSE(Cam().btnVideoPreview->isEnabled());
    // The recording's path is taken before it is stopped.
    const QString recording = Cam().RecordingFile;
    EXPECT_TRUE(WaitForFrames(5));
    Cam().btnVideoRecord->click();
    EXPECT_FALSE(Cam().Capture().HasGraph());
    EXPECT_EQ(Cam().btnVideoRecord->text(), QString::fromUtf8("視訊錄像"));
    return recording;
  }
};

TEST_F(RecordingTest, TheRecordingMovesToTheChosenNameOnlyWhenThatIsSafe) {
  const QString old = f.folder.WriteFile("video.avi", "old recording");
  const struct {
    const char* what;
    QString target;
    bool confirm;
    bool saved;
  } cases[] = {
      {"a new name", f.folder.Path("new.avi"), false, true},
      {"an existing name, not confirmed", old, false, false},
      {"a folder that does not exist", f.folder.Path("missing/video.avi"), true, false},
      {"an existing name, confirmed", old, true, true},
      {"cancelled", QString(), false, false},
  };
  // Each case makes a new recording and answers the save prompt with its target and the overwrite
  // question with its confirm value; an empty target is a cancelled prompt.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    f.prompts->saveAnswers = {c.target};
    f.prompts->confirmAnswers = {c.confirm};
    const qsizetype before = W().LogLines().size();
    const QString recording = RecordAndStop();
    ASSERT_FALSE(recording.isEmpty());
    // Each recording gets its own temporary name, not a fixed one.
    EXPECT_NE(QFileInfo(recording).fileName(), "tmp.avi");
    const QStringList lines = NewLines(before);
    if (c.saved) {
      EXPECT_FALSE(QFile::exists(recording));
      // A saved recording leaves its temporary file, starts with the AVI "RIFF" header, and logs
      // nothing.
      EXPECT_TRUE(ReadFileBytes(c.target).startsWith("RIFF"));
      EXPECT_TRUE(lines.isEmpty()) << lines.join('|').toStdString();
    } else {
      EXPECT_TRUE(QFile::exists(recording)) << "the recording stays";
      ASSERT_FALSE(lines.isEmpty());
      // A recording that was not saved stays where it was, and the last log line says where.
      EXPECT_TRUE(lines.last().endsWith("The recording stays in " + recording + "."));
      if (c.target == old) {
        EXPECT_EQ(ReadFileBytes(old), "old recording");
      }
    }
  }
}

TEST_F(RecordingTest, EveryRecordingHasItsOwnFileSoAnUnsavedOneSurvivesTheNext) {
  const QString first = RecordAndStop();  // cancelled: kept
  const QByteArray firstBytes = ReadFileBytes(first);
  // With no answer scripted, each save prompt is cancelled, so both recordings stay; the second
  // must not write over the first.
  const QString second = RecordAndStop();
  EXPECT_NE(first, second);
  EXPECT_EQ(ReadFileBytes(first), firstBytes);
}

// ---------------------------------------------------------------- USB events

TEST_F(RecordingTest, AUsbEventThatChangesNoVideoDeviceLeavesARecordingAlone) {
  Cam().btnVideoRecord->click();
  ASSERT_TRUE(Cam().Capture().IsRecording());
  // A non-video device event only shows a status line.
  Cam().UsbChanged(true, "Flash Disk", "VID_0781&PID_5567", "/dev/sdb");
  EXPECT_EQ(Cam().StatusBar1[3]->text(), "Plugin USB event :Flash Disk--> VID_0781&PID_5567[/dev/sdb]");
  // Gives queued work from the event time to run.
  QTest::qWait(50);
  Cam().UsbChanged(false, "Flash Disk", "VID_0781&PID_5567", "/dev/sdb");
  QTest::qWait(50);
  EXPECT_TRUE(Cam().Capture().IsRecording());
  EXPECT_TRUE(f.prompts->questions.isEmpty());
  // Stops the recording so the test does not end with one running.
  Cam().btnVideoRecord->click();
}

TEST_F(CameraTest, PluggingACameraInOrOutRefreshesTheListAndRestartsTheSavedDevice) {
  SaveSettings(0, 0);
  Open();
  ASSERT_TRUE(WaitForFrames(2));
  Cam().Capture().StandIn()->deviceNames << "Test Camera";
  Cam().UsbChanged(true, "USB Camera", "VID_046D&PID_0825", "/dev/video2");
  // The list is refreshed after the event returns, so the test waits for the new count.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Cam().lstVideoInput->count() == 2; }, kWaitMs));
  EXPECT_EQ(Cam().lstVideoInput->item(1)->text(), "Test Camera(1)");
  EXPECT_EQ(Cam().StatusBar1[3]->text(), "Refresh device list");
  EXPECT_EQ(Cam().lstVideoInput->currentRow(), 0);
  EXPECT_TRUE(Cam().Capture().HasGraph()) << "the saved device runs again";

  Cam().Capture().StandIn()->deviceNames.clear();
  // With no names left, unplugging empties the list and stops the capture.
  Cam().UsbChanged(false, "USB Camera", "VID_046D&PID_0825", "/dev/video0");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Cam().lstVideoInput->count() == 0; }, kWaitMs));
  EXPECT_FALSE(Cam().Capture().HasGraph());
  EXPECT_EQ(Cam().btnVideoPreview->text(), QString::fromUtf8("視訊預覽"));
}

// ---------------------------------------------------------------- property pages

TEST(CameraControlsDialogTest, EachControlKindGetsItsWidgetAndChangesGoToTheDevice) {
  // A control whose kind is not set gets a slider, as the cast below requires.
  V4l2Control brightness;
  brightness.id = 1;
  brightness.name = "Brightness";
  brightness.minimum = -64;
  brightness.maximum = 64;
  brightness.value = 10;
  V4l2Control automatic;
  automatic.id = 2;
  automatic.name = "White Balance, Automatic";
  automatic.kind = V4l2Control::Kind::Boolean;
  automatic.value = 1;
  V4l2Control powerLine;
  powerLine.id = 3;
  powerLine.name = "Power Line Frequency";
  powerLine.kind = V4l2Control::Kind::Menu;
  powerLine.menuItems = {{0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}};
  powerLine.value = 2;

  std::vector<std::pair<uint32_t, int>> sent;
  bool refuse = false;
  // The setter records each id and value; while |refuse| is set, it fills the reason and returns
  // false.
  CameraControlsDialog dialog({brightness, automatic, powerLine}, [&](uint32_t id, int value, QString* reason) {
    sent.emplace_back(id, value);
    if (refuse) *reason = "the device refused";
    return !refuse;
  });
  auto* slider = qobject_cast<QSlider*>(dialog.ControlWidget("Brightness"));
  auto* box = qobject_cast<QCheckBox*>(dialog.ControlWidget("White Balance, Automatic"));
  auto* menu = qobject_cast<QComboBox*>(dialog.ControlWidget("Power Line Frequency"));
  ASSERT_TRUE(slider && box && menu);
  EXPECT_EQ(slider->value(), 10);
  EXPECT_EQ(slider->minimum(), -64);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(menu->currentText(), "60 Hz");
  EXPECT_TRUE(sent.empty()) << "showing the page changes nothing";

  // Slider and check box changes reach the device as they are made: the unchecked box sends 0.
  slider->setValue(-20);
  box->setChecked(false);
  // Set before the menu change, so only that change is refused and its reason is shown.
  refuse = true;
  menu->setCurrentIndex(1);
  // setCurrentIndex raises no activated signal, so it is emitted by hand.
  emit menu->activated(1);
  const std::vector<std::pair<uint32_t, int>> expected = {{1, -20}, {2, 0}, {3, 1}};
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(dialog.Message->text(), "the device refused");
}

TEST_F(CameraTest, ADeviceWithoutANodeHasNoControlPage) {
  SaveSettings(0, 0);
  Open();
  Cam().btnVideoParam->click();
  EXPECT_EQ(W().LogLines().last(), "\"Test Camera\" has no V4L2 device node, so it has no controls.");
}

// ---------------------------------------------------------------- continuous grab

class GrabTest : public CameraTest {
 protected:
  // Counts the runs of the drawing menu's fish-eye centre search.
  void CountFishEyeRuns() {
    QAction* fishEye = Command("Get_FishEye_center_Pos");
    ASSERT_NE(fishEye, nullptr);
    // Adds a handler next to the action's own, counting each time a grab with Calculate on
    // triggers it.
    QObject::connect(fishEye, &QAction::triggered, [this] { ++fishEyeRuns; });
  }
  void StartGrab() {
    Command("Grabwebcamimagecontinusly1")->trigger();
    ASSERT_TRUE(Camera().Timer_Grabwebcamimagecontinusly->isActive());
  }
  bool WaitForGrabs(int runs) { return QTest::qWaitFor([&] { return fishEyeRuns >= runs; }, kWaitMs); }

  int fishEyeRuns = 0;
};

TEST_F(GrabTest, GrabbingBeforeTheCameraIsReadyStartsNothing) {
  // Before the camera window exists, the command does nothing, shows no error and stays unchecked.
  Command("Grabwebcamimagecontinusly1")->trigger();  // no camera window yet: nothing at all
  EXPECT_FALSE(Camera().Timer_Grabwebcamimagecontinusly->isActive());
  EXPECT_TRUE(f.prompts->errors.isEmpty());
  EXPECT_FALSE(Command("Grabwebcamimagecontinusly1")->isChecked());

  Open();
  // With the window open but CameraOpened false, the command refuses and shows an error.
  Camera().CameraOpened = false;
  Command("Grabwebcamimagecontinusly1")->trigger();
  EXPECT_FALSE(Camera().Timer_Grabwebcamimagecontinusly->isActive());
  EXPECT_EQ(f.prompts->errors,
            QStringList{"Usb webcam not ready yet, Please open USB_webCam, Select USB WebCam source."});
}

TEST_F(GrabTest, EveryFrameLandsInTheMainImageAndReRunsTheMeasurements) {
  SaveSettings(0, 0);
  Open();
  CountFishEyeRuns();
  Command("Calculate1")->setChecked(true);
  // Choosing Mirror unchecks Normal, so only one orientation is checked.
  Command("N1Mirrow1")->trigger();
  EXPECT_FALSE(Command("N0Normal1")->isChecked());
  EXPECT_TRUE(Command("N1Mirrow1")->isChecked());
  W().LastMeasurement = MeasurementId::Snr;
  // The 10 x 10 crop at x 140 lies in the right part of the frame, which is red once mirrored.
  W().CropOrigin = QPoint(140, 10);
  W().CropWidth = 10;
  W().CropHeight = 10;
  StartGrab();
  // Starting the grab minimizes the camera window.
  EXPECT_TRUE(Cam().isMinimized());
  ASSERT_TRUE(WaitForGrabs(3));

  EXPECT_EQ(Camera().LastGrabSize, QSize(160, 60));
  EXPECT_GT(RedAt(*W().Image1, 150, 30), 200) << "mirrored: the red half on the right";
  EXPECT_EQ(W().Snipview->Buffer().size(), QSize(10, 10));
  EXPECT_GT(RedAt(*W().Snipview, 5, 5), 200) << "the crop pane holds the red corner of the mirrored frame";
  // With LastMeasurement set to Snr, each grab runs the SNR measurement again and logs its
  // heading.
  EXPECT_TRUE(W().LogLines().contains("SNR WIKI (dB):"));

  // Stopping restores the camera window and the frames stop coming.
  Command("Grabwebcamimagecontinusly1")->trigger();
  EXPECT_FALSE(Camera().Timer_Grabwebcamimagecontinusly->isActive());
  EXPECT_FALSE(Cam().isMinimized());
  const int runs = fishEyeRuns;
  // No runs during 200 ms show that the timer really stopped.
  QTest::qWait(200);
  EXPECT_EQ(fishEyeRuns, runs);
}

TEST_F(GrabTest, AFailedGrabMeasuresNothing) {
  SaveSettings(0, 0);
  Open();
  CountFishEyeRuns();
  Command("Calculate1")->setChecked(true);
  StartGrab();
  ASSERT_TRUE(WaitForGrabs(2));
  // The grab timer keeps running on a stopped capture, and its failed grabs start no measurement.
  Cam().btnVideoPreview->click();  // the capture stops, the grab goes on
  const int runs = fishEyeRuns;
  QTest::qWait(200);
  EXPECT_TRUE(Camera().Timer_Grabwebcamimagecontinusly->isActive());
  EXPECT_EQ(fishEyeRuns, runs);
}

TEST_F(GrabTest, ANewResolutionRefitsThePanesAndKeepsTheCropAreaInsideTheFrame) {
  SaveSettings(0, 0);
  Open(TwoSizeCamera());
  CountFishEyeRuns();
  Command("Calculate1")->setChecked(true);
  W().LastMeasurement = MeasurementId::Snr;
  W().CropOrigin = QPoint(100, 80);
  W().CropWidth = 100;
  W().CropHeight = 100;
  StartGrab();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Camera().LastGrabSize == QSize(320, 240); }, kWaitMs));
  EXPECT_EQ(W().Snipview->Buffer().size(), QSize(100, 100));

  // A double click on row 1 starts the 160 x 120 format while the grab runs.
  Cam().lstVideoFormat->setCurrentRow(1);
  Cam().lstVideoFormatDblClick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Camera().LastGrabSize == QSize(160, 120); }, kWaitMs));
  EXPECT_EQ(W().Image2->Buffer().size(), QSize(160, 120)) << "the mask follows the new size";
  // The crop keeps its origin and is cut to the frame: 160 - 100 = 60 wide and 120 - 80 = 40 high.
  EXPECT_EQ(QRect(W().CropOrigin, QSize(W().CropWidth, W().CropHeight)), QRect(100, 80, 60, 40));
  EXPECT_EQ(W().Snipview->Buffer().size(), QSize(60, 40));
}

TEST_F(GrabTest, TheLogKeepsItsNewestLinesWhileGrabbing) {
  SaveSettings(0, 0);
  Open();
  // Fills the log 500 lines past the grab limit, so "0" to "499" are the ones to be dropped.
  for (int i = 0; i < CameraCommands::kGrabLogLines + 500; ++i) W().Append(QString::number(i));
  CountFishEyeRuns();
  Command("Calculate1")->setChecked(true);
  StartGrab();
  ASSERT_TRUE(WaitForGrabs(2));
  const QStringList lines = W().LogLines();
  EXPECT_EQ(lines.size(), CameraCommands::kGrabLogLines);
  EXPECT_FALSE(lines.contains("499")) << "the oldest lines went first";
  EXPECT_TRUE(lines.contains(QString::number(CameraCommands::kGrabLogLines + 499)));
}

TEST_F(GrabTest, TheGrabStopsWhenTheCameraWindowIsHidden) {
  SaveSettings(0, 0);
  Open();
  StartGrab();
  // Hiding the camera window stops the grab and unchecks its menu item after the next timer tick.
  Cam().hide();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Camera().Timer_Grabwebcamimagecontinusly->isActive(); }, kWaitMs));
  EXPECT_FALSE(Command("Grabwebcamimagecontinusly1")->isChecked());
}

}  // namespace
