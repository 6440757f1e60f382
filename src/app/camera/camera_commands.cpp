// The USB camera window and the continuous grab into the main image.
#include "app/camera/camera_commands.h"

#include <QAction>
#include <QCoreApplication>
#include <QTimer>
#include <atomic>

#include "app/shell/prompts.h"
#include "app/camera/usb_camera_window.h"
#include "app/shell/workspace.h"
#include "camera/recording_file.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"

namespace {

const QString kNotReady =
    QStringLiteral("Usb webcam not ready yet, Please open USB_webCam, Select USB WebCam source.");
// The drawing menu's "Get_FishEye_center_Pos", found by its object name so
// that the lookup on every frame is a plain name match.
const QString kFishEyeCommand = QStringLiteral("FishEyecenterPos1");

}  // namespace

// Hands the capture's new-frame notice from the streaming thread to the
// user-interface thread, at most one notice waiting at a time; the
// commands drop their relay when they go, so a late notice does nothing.
struct CameraCommands::FrameRelay {
  std::atomic<bool> pending{false};
};

std::vector<MenuCommand> CameraCommands::MenuTable() {
  const QString menu = "&Window";
  const QString grab = "  Grab webcam image continusly";
  // The grab item holds the three orientation items: a submenu of its own
  // caption, with the item that starts and stops the grab first.
  const QString grabMenu = menu + " > " + grab;
  return {
      {menu, "USB WebCam", "USBWebCam1", Call(this, &CameraCommands::USBWebCam1Click)},
      {grabMenu, grab, "Grabwebcamimagecontinusly1", Call(this, &CameraCommands::Grabwebcamimagecontinusly1Click),
       {}, {}, true},
      {grabMenu, "0: Normal", "N0Normal1", Call(this, &CameraCommands::N0Normal1Click), {}, {}, true, true},
      {grabMenu, "1: Mirror", "N1Mirrow1", Call(this, &CameraCommands::N1Mirrow1Click), {}, {}, true},
      {grabMenu, "2: Upsidedown", "N2Upsidedown1", Call(this, &CameraCommands::N2Upsidedown1Click), {}, {}, true},
      {menu, "  Calculate Center Position Continusly", "Calculate1", nullptr, {}, {}, true},
  };
}

CameraCommands::CameraCommands(Workspace& workspace) : CommandSet(workspace, "CameraCommands") {
  MakeCapture = [] { return std::make_unique<VideoCapture>(); };
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
  Timer_Grabwebcamimagecontinusly = new QTimer(this);
  Timer_Grabwebcamimagecontinusly->setInterval(20);
  connect(Timer_Grabwebcamimagecontinusly, &QTimer::timeout, this,
          [this] { w_.RunCommand([this] { Timer_GrabwebcamimagecontinuslyTimer(); }); });
  w_.Hooks().cameraPicture = [this](const QObject* source) -> std::optional<PixelBuffer> {
    if (!camera_ || source != camera_->img1 || camera_->img1->Buffer().isNull()) return std::nullopt;
    return camera_->img1->Buffer();
  };
}

CameraCommands::~CameraCommands() {
  relay_.reset();
  if (camera_) camera_->Capture().SetFrameListener(nullptr);
}

void CameraCommands::USBWebCam1Click() {
  if (!camera_) camera_ = new TForm_USBCAM(w_, MakeCapture(), w_.Window());
  CameraOpened = true;
  camera_->show();
  camera_->raise();
  camera_->activateWindow();
}

// ---------------------------------------------------------------- continuous grab

void CameraCommands::Grabwebcamimagecontinusly1Click() {
  QAction* item = w_.Command("Grabwebcamimagecontinusly1");
  if (!camera_) {
    item->setChecked(false);
    return;
  }
  if (Timer_Grabwebcamimagecontinusly->isActive()) {
    StopGrab();
    camera_->showNormal();
  } else if (!CameraOpened) {
    w_.UserPrompts().ShowError(kNotReady);
  } else {
    StartGrab();
    camera_->showMinimized();
  }
  item->setChecked(Timer_Grabwebcamimagecontinusly->isActive());
}

// The timer paces the grab; each new frame of the capture also runs a tick
// at once, so that the grab keeps up with cameras faster than the timer.
void CameraCommands::StartGrab() {
  lastSequence_ = 0;
  GrabbedFrames = 0;
  relay_ = std::make_shared<FrameRelay>();
  std::weak_ptr<FrameRelay> weak = relay_;
  camera_->Capture().SetFrameListener([this, weak] {
    const std::shared_ptr<FrameRelay> relay = weak.lock();
    if (!relay || relay->pending.exchange(true)) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, weak] {
          const std::shared_ptr<FrameRelay> alive = weak.lock();
          if (!alive) return;
          alive->pending = false;
          if (Timer_Grabwebcamimagecontinusly->isActive())
            w_.RunCommand([this] { Timer_GrabwebcamimagecontinuslyTimer(); });
        },
        Qt::QueuedConnection);
  });
  Timer_Grabwebcamimagecontinusly->start();
}

void CameraCommands::StopGrab() {
  Timer_Grabwebcamimagecontinusly->stop();
  relay_.reset();
  if (camera_) camera_->Capture().SetFrameListener(nullptr);
  if (QAction* item = w_.Command("Grabwebcamimagecontinusly1")) item->setChecked(false);
}

void CameraCommands::N0Normal1Click() { OrientationClick(w_.Command("N0Normal1")); }
void CameraCommands::N1Mirrow1Click() { OrientationClick(w_.Command("N1Mirrow1")); }
void CameraCommands::N2Upsidedown1Click() { OrientationClick(w_.Command("N2Upsidedown1")); }

void CameraCommands::OrientationClick(QAction* clicked) {
  if (!camera_) {
    clicked->setChecked(!clicked->isChecked());  // the click changes nothing
    return;
  }
  for (const char* name : {"N0Normal1", "N1Mirrow1", "N2Upsidedown1"})
    w_.Command(name)->setChecked(w_.Command(name) == clicked);
  if (!Timer_Grabwebcamimagecontinusly->isActive()) return;
  if (CameraOpened) {
    camera_->showMinimized();
  } else {
    w_.UserPrompts().ShowError(kNotReady);
  }
}

std::optional<FrameOrientation> CameraCommands::CheckedOrientation() const {
  if (w_.Command("N0Normal1")->isChecked()) return FrameOrientation::Normal;
  if (w_.Command("N1Mirrow1")->isChecked()) return FrameOrientation::Mirror;
  if (w_.Command("N2Upsidedown1")->isChecked()) return FrameOrientation::Upsidedown;
  return std::nullopt;
}

void CameraCommands::Timer_GrabwebcamimagecontinuslyTimer() {
  if (!CameraOpened || !camera_ || !camera_->isVisible()) {
    StopGrab();
    return;
  }
  const std::optional<FrameOrientation> orientation = CheckedOrientation();
  if (!orientation) return;
  // Only a new frame is measured: a failed grab, or none since the last
  // tick, leaves the picture and the figures as they are.
  const uint64_t sequence = camera_->Capture().FrameCount();
  if (sequence == lastSequence_) return;
  if (!camera_->SnapWebCamtoBitmap(*w_.Image1, *orientation)) return;
  lastSequence_ = sequence;
  ++GrabbedFrames;
  const QSize size(w_.Image1->BufferWidth(), w_.Image1->BufferHeight());
  if (size != LastGrabSize) {
    LastGrabSize = size;
    FitPaneInBox(*w_.Image1);
    FitPaneInBox(*w_.Image2);
    ResetMaskPane(*w_.Image1, *w_.Image2);
    w_.ShowImageSize();
  }
  MeasureFrame();
  w_.KeepNewestLogLines(kGrabLogLines);
}

// The fish-eye centre and the SNR of the new frame, as the menu and the
// measurement button would run them.
void CameraCommands::MeasureFrame() {
  if (w_.Command("Calculate1")->isChecked()) {
    ResetMaskPane(*w_.Image1, *w_.Image2);
    RunByName(kFishEyeCommand);
  }
  if (w_.LastMeasurement != MeasurementId::Snr) return;
  if (w_.CropWidth != 0 && w_.CropHeight != 0) {
    // After a change of resolution the crop area is kept inside the frame.
    const QRect area = CropAreaInFrame(w_.CropOrigin, w_.CropWidth, w_.CropHeight, LastGrabSize.width(),
                                       LastGrabSize.height());
    if (area.isEmpty()) return;
    w_.CropOrigin = area.topLeft();
    w_.CropWidth = area.width();
    w_.CropHeight = area.height();
    CropToPane(*w_.Image1, *w_.Snipview, area.left(), area.top(), area.right() + 1, area.bottom() + 1);
  }
  RunByName("Action_SNR_WIKI");
}

void CameraCommands::RunByName(const QString& name) {
  if (QAction* command = w_.Command(name)) command->trigger();
}
