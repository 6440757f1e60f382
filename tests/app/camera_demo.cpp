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
  const CaptureStandIn camera = DemoCamera();
  window.findChild<CameraCommands*>(QString(), Qt::FindDirectChildrenOnly)->MakeCapture = [camera] {
    return std::make_unique<VideoCapture>(camera);
  };
  window.show();
  return app.exec();
}
