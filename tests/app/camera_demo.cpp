// The program's main window with a stand-in camera (GStreamer's test
// source, red on the left half) in place of the USB cameras, for clicking
// the camera window through on a display without a camera:
//   camera_demo SETTINGS_FOLDER [IMAGE]
#include <QApplication>
#include <QDir>

#include "app/camera/camera_commands.h"
#include "app/shell/main_window.h"
#include "camera/camera_stand_in.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath());
  TForm_Main::Options options;
  options.settingsPath = folder.filePath("snipview.ini");
  options.recentFilesPath = folder.filePath("snipview.ReOpen");
  if (argc > 2) options.arguments << QString::fromLocal8Bit(argv[2]);
  TForm_Main window(options);
  CaptureStandIn camera = HalfRedCamera();
  camera.element = "videotestsrc is-live=true pattern=red ! video/x-raw,width=320,height=480 ! "
                   "videobox right=-320 fill=blue ! videoconvert ! timeoverlay font-desc=\"Sans 24\"";
  camera.deviceNames = {"Test Camera", "Test Camera"};
  camera.caps = "video/x-raw,format=I420,width=640,height=480,framerate=30/1";
  window.findChild<CameraCommands*>(QString(), Qt::FindDirectChildrenOnly)->MakeCapture = [camera] {
    return std::make_unique<VideoCapture>(camera);
  };
  window.show();
  return app.exec();
}
