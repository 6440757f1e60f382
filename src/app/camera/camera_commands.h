#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"
#include "camera/video_capture.h"

#include "app/camera/usb_camera_window.h"

class QAction;
class QTimer;

// The camera commands of "&Window": the USB camera window and the
// continuous grab that streams its frames into the main image, re-running
// the fish-eye centre and the SNR on each frame.
class CameraCommands : public CommandSet {
  Q_OBJECT
 public:
  // How many result-log lines a continuous grab keeps (the newest), so that
  // an hour of live measuring neither fills the memory nor slows the log.
  static constexpr int kGrabLogLines = 2000;

  explicit CameraCommands(Workspace& workspace);
  ~CameraCommands() override;

  void USBWebCam1Click();
  void Grabwebcamimagecontinusly1Click();
  void N0Normal1Click();
  void N1Mirrow1Click();
  void N2Upsidedown1Click();
  void Timer_GrabwebcamimagecontinuslyTimer();

  // The fish-eye centre command that the grab re-runs, or null.
  // The camera window, once "USB WebCam" created it.
  TForm_USBCAM* CameraWindow() const { return camera_; }

  // ---- controls
  QTimer* Timer_Grabwebcamimagecontinusly = nullptr;  // 20 ms, and each new frame

  // ---- state
  bool CameraOpened = false;
  QSize LastGrabSize{0, 0};
  uint64_t GrabbedFrames = 0;  // frames taken into the main image since the grab started
  // Makes the capture back end of the camera window; tests give one with a
  // stand-in source.
  std::function<std::unique_ptr<VideoCapture>()> MakeCapture;

 private:
  std::vector<MenuCommand> MenuTable();
  void OrientationClick(QAction* clicked);
  std::optional<FrameOrientation> CheckedOrientation() const;
  void StartGrab();
  void StopGrab();
  void MeasureFrame();
  void RunByName(const QString& name);

  QPointer<TForm_USBCAM> camera_;
  struct FrameRelay;
  std::shared_ptr<FrameRelay> relay_;
  uint64_t lastSequence_ = 0;
};
