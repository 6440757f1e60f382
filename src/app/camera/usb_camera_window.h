#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "camera/video_capture.h"

class ImagePane;
class QCheckBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;
class UsbListener;
class Workspace;

// The live picture of the capture, painted from the grabber's frames and
// stretched over the panel.
class VideoPanel : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  void ShowFrame(const CapturedFrame& frame);
  void Clear();
  // A line shown in the middle of the panel while there is no frame to
  // paint ("No video device found"); empty for none.
  void SetMessage(const QString& message);
  uint64_t Sequence() const { return frame_.sequence; }
  std::function<void()> Resized;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CapturedFrame frame_;
  QString message_;
};

// The camera window "USB Camera": picks a video device and one of its
// formats, previews it, takes snapshots into img1, records video, opens the
// device's controls, reads the colour under the pointer and follows USB
// devices being plugged in or out.
class TForm_USBCAM : public QWidget {
  Q_OBJECT
 public:
  TForm_USBCAM(Workspace& workspace, std::unique_ptr<VideoCapture> capture, QWidget* parent = nullptr);
  ~TForm_USBCAM() override;

  // Grabs the last frame into |Image_to| in the given orientation; false,
  // with the pane untouched, without a running capture or a usable frame.
  bool SnapWebCamtoBitmap(ImagePane& Image_to, FrameOrientation flip);

  void RefreshDeviceList();
  void lstVideoInputClick();
  void lstVideoFormatDblClick();
  void btnVideoPreviewClick();
  void btnVideoRecordClick();
  void btnSnapBmpClick();
  void Button1Click();
  void btnRealSnapClick();
  void tmrRealSnapBmpTimer();
  void btnVideoParamClick();
  void btnFormatParamClick();
  void SpeedButton1Click();
  void CheckBox_colorClick();
  void Timer1Timer();
  void SaveSnapshotAs(const PixelBuffer& picture);
  void img1Click();
  void CopyListtoClipboard1Click();
  // A USB device came or went; the device list is refreshed (and a capture
  // stopped) only when the video devices changed.
  void UsbChanged(bool inserted, const QString& description, const QString& vendorProduct, const QString& name);
  void FormResize();
  // The wheel over the window: moves or zooms the preview panel.
  void WheelOverWindow(int delta, QPoint panelPoint, Qt::KeyboardModifiers keys, Qt::MouseButtons buttons);

  VideoCapture& Capture() { return *capture_; }
  // The entry behind a line of the device list and of the format list.
  const std::vector<VideoDeviceEntry>& DeviceEntries() const { return devices_; }
  const std::vector<VideoFormatEntry>& FormatEntries() const { return formats_; }

  // ---- controls (designer names)
  QGroupBox* grpVideoInput;
  QListWidget* lstVideoInput;
  QGroupBox* grpVideoFormat;
  QListWidget* lstVideoFormat;
  ImagePane* img1;
  QGroupBox* grpControl;
  QPushButton* btnVideoPreview;
  QPushButton* btnVideoParam;
  QPushButton* btnSnapBmp;
  QPushButton* Button1;
  QPushButton* btnVideoRecord;
  QPushButton* btnFormatParam;
  QPushButton* btnRealSnap;
  QFrame* Shape00;
  QFrame* Shape01;
  QFrame* Shape10;
  QFrame* Shape11;
  QCheckBox* CheckBox_center_weight;
  QCheckBox* CheckBox_color;
  QToolButton* SpeedButton1;
  QGroupBox* grpVideoPreview;
  VideoPanel* pnlVideo;
  std::array<QLabel*, 5> StatusBar1;  // the five panels
  QTimer* tmrRealSnapBmp;
  QTimer* Timer1;

  // ---- state
  int SavedDeviceIndex = -1;
  double FormatAspect = 0;  // format width / height
  int FormatWidth = 0;
  int FormatHeight = 0;
  double PreviewZoom = 0;  // panel width / format width
  // Where a recording is written until the user saves it (the working
  // folder), and the recording of the running or last capture.
  QString RecordingFolder;
  QString RecordingFile;
  // How long a plug-in or removal settles before the devices are listed.
  int PlugInSettleMs = 2000;
  int RemovalSettleMs = 10;
  // Where the cursor colour readout reads the pointer and the screen.
  std::function<std::optional<QPoint>()> ReadCursorPosition;
  std::function<std::optional<QColor>(QPoint)> ReadScreenPixel;
  // Shows the device's controls and the format page; tests replace them.
  std::function<void()> ShowDeviceProperties;
  std::function<void()> ShowFormatProperties;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();
  QWidget* BuildLists();
  QGroupBox* BuildButtons();
  QHBoxLayout* BuildStatusBar();
  void ConnectControls();
  void Connect(QPushButton* button, void (TForm_USBCAM::*handler)());
  void RestoreSavedDevice();
  void RestorePlacement();
  void SelectDevice(int index);
  void SetCaptureButtons(bool enabled);
  // With no video device, says so in the window and the log and disables
  // the lists and the buttons that need a device.
  void ShowDevicePresence();
  void StopPreview();
  void StopRecording();
  void OfferRecordingSave(const QString& recording);
  void ShowStatus(int panel, const QString& text);
  // The device and format rows in the last status panel.
  void ShowCaptureIndices();
  // The size and shape of the format the capture starts with.
  void TakeFormatSize(const VideoFormatEntry& format);
  void ShowPreviewCaption();
  void ShowLatestFrame();
  void CheckDeviceListChanged();
  void DefaultDeviceProperties();
  void DefaultFormatProperties();
  void StartImageDrag();
  std::optional<VideoDeviceEntry> SelectedDevice() const;
  std::optional<VideoFormatEntry> SelectedFormat() const;

  Workspace& w_;
  std::unique_ptr<VideoCapture> capture_;
  UsbListener* usb_ = nullptr;
  QTimer* previewTimer_ = nullptr;
  QTimer* statusTimer_ = nullptr;
  std::vector<VideoDeviceEntry> devices_;
  std::vector<VideoFormatEntry> formats_;
  QPoint dragStart_;
};
