// The camera window: device and format lists, preview, snapshots,
// recording, device controls, cursor colour and USB plug events.
#include "app/camera/usb_camera_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <tuple>

#include "app/camera/camera_controls_dialog.h"
#include "app/shell/prompts.h"
#include "app/shell/screen_pixel.h"
#include "app/shell/workspace.h"
#include "base/file_access.h"
#include "base/ini_file.h"
#include "base/numbers.h"
#include "camera/recording_file.h"
#include "camera/usb_listener.h"
#include "camera/v4l2_controls.h"
#include "imaging/buffer_ops.h"
#include "imaging/image_file.h"
#include "panes/image_pane.h"

namespace {

constexpr int kPreviewRefreshMs = 33;  // the painted preview's rate, about 30 frames a second
// The y offset of the preview panel inside its group box, used by every setGeometry of pnlVideo so
// that the panel starts below the group's title.
constexpr int kPanelTop = 14;

const QString kPreviewOn = QStringLiteral("視訊預覽");
const QString kPreviewOff = QStringLiteral("停止預覽");
const QString kRecordOn = QStringLiteral("視訊錄像");
const QString kRecordOff = QStringLiteral("停止錄像");
const QString kNoVideoDevice = QStringLiteral("No video device found");

// Weighted sum of the channels, rounded: pure red (255, 0, 0) gives round(76.245) = 76, and white
// gives 255.
int GreyOf(const QColor& c) { return int(Round(0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue())); }

// The swatch shows the colour through a style sheet with a thin gray border.
void Paint(QFrame* swatch, const QColor& colour) {
  swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(colour.name()));
}

// Each item's text is followed by CRLF, the last one too; an empty list gives an empty string.
QString ListText(const QListWidget& list) {
  QString text;
  for (int i = 0; i < list.count(); ++i) text += list.item(i)->text() + "\r\n";
  return text;
}

}  // namespace

// ---------------------------------------------------------------- preview panel

void VideoPanel::ShowFrame(const CapturedFrame& frame) {
  // Keeps a copy of the frame and schedules a repaint; drawing happens in paintEvent.
  frame_ = frame;
  update();
}

void VideoPanel::Clear() {
  frame_ = CapturedFrame();
  update();
}

void VideoPanel::SetMessage(const QString& message) {
  message_ = message;
  update();
}

// The last row needs only its pixels, not a whole stride: for 640 x 480 with a stride of 1920,
// needed is 1920 * 479 + 640 * 3 = 921600 bytes. A frame with no size or too few bytes shows the
// black panel with the message instead.
void VideoPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const qint64 needed = qint64(frame_.stride) * (frame_.height - 1) + qint64(frame_.width) * 3;
  if (frame_.width <= 0 || frame_.height <= 0 || frame_.bytes.size() < needed) {
    painter.fillRect(rect(), Qt::black);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, message_);
    return;
  }
  // The QImage points into frame_'s bytes, which live as long as frame_, and is stretched over the
  // whole panel, so the panel's size sets the zoom.
  const QImage picture(reinterpret_cast<const uchar*>(frame_.bytes.constData()), frame_.width, frame_.height,
                       frame_.stride, QImage::Format_BGR888);
  painter.drawImage(rect(), picture);
}

void VideoPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The window sets Resized so that the preview caption follows each change of the panel's size.
  if (Resized) Resized();
}

// ---------------------------------------------------------------- building

TForm_USBCAM::TForm_USBCAM(Workspace& workspace, std::unique_ptr<VideoCapture> capture, QWidget* parent)
    : QWidget(parent, Qt::Window), w_(workspace), capture_(std::move(capture)) {
  setObjectName("Form_USBCAM");
  setWindowTitle("USB Camera");
  // Recordings are reserved in the current folder; the cursor and screen-pixel readers and the two
  // property pages are replaceable functions, with the desktop versions as default.
  RecordingFolder = QDir::currentPath();
  ReadCursorPosition = ScreenCursorPosition;
  ReadScreenPixel = ScreenPixel;
  ShowDeviceProperties = [this] { DefaultDeviceProperties(); };
  ShowFormatProperties = [this] { DefaultFormatProperties(); };
  // Controls are built first, because the USB listener's status, the device list, the placement
  // and the saved device all write into them.
  BuildControls();

  usb_ = new UsbListener(this);
  // Each plug or unplug notice runs through the workspace's RunCommand, like the button handlers.
  connect(usb_, &UsbListener::UsbChange, this, [this](bool in, const QString& d, const QString& vp, const QString& n) {
    w_.RunCommand([&] { UsbChanged(in, d, vp, n); });
  });
  // Without a listener no plug event refreshes the list; a middle click on the device list still
  // does.
  if (!usb_->IsListening()) ShowStatus(3, "No USB events: " + usb_->Failure());
  RefreshDeviceList();
  RestorePlacement();
  // Last, because selecting the saved device may start the preview and needs the filled device
  // list.
  RestoreSavedDevice();
}

TForm_USBCAM::~TForm_USBCAM() {
  // A recording is finished so that its file stays readable.
  capture_->StopCapture();
}

// Every button wired here runs its handler inside w_.RunCommand rather than directly.
void TForm_USBCAM::Connect(QPushButton* button, void (TForm_USBCAM::*handler)()) {
  connect(button, &QPushButton::clicked, this, [this, handler] { w_.RunCommand([&] { (this->*handler)(); }); });
}

// Lists on the left, buttons above the preview on the right, status bar below. pnlVideo is placed
// by geometry inside grpVideoPreview, with no layout, so FormResize and the mouse wheel can size
// and move it freely; the group's event filter refits it on each resize.
void TForm_USBCAM::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  layout->addLayout(columns, 1);
  columns->addWidget(BuildLists());
  auto* right = new QVBoxLayout;
  right->addWidget(BuildButtons());
  grpVideoPreview = new QGroupBox(QStringLiteral("視訊預覽："), this);
  pnlVideo = new VideoPanel(grpVideoPreview);
  pnlVideo->setObjectName("pnlVideo");
  pnlVideo->setGeometry(0, kPanelTop, 640, 480);
  pnlVideo->Resized = [this] { ShowPreviewCaption(); };
  grpVideoPreview->installEventFilter(this);
  right->addWidget(grpVideoPreview, 1);
  columns->addLayout(right, 1);
  layout->addLayout(BuildStatusBar());
  ConnectControls();

  // Continuous snapshots every 34 ms; Timer1 samples the cursor colour every 100 ms; the preview
  // timer paints the newest frame. None runs until a handler starts it.
  tmrRealSnapBmp = new QTimer(this);
  tmrRealSnapBmp->setInterval(34);
  connect(tmrRealSnapBmp, &QTimer::timeout, this, [this] { w_.RunCommand([&] { tmrRealSnapBmpTimer(); }); });
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { w_.RunCommand([&] { Timer1Timer(); }); });
  previewTimer_ = new QTimer(this);
  previewTimer_->setInterval(kPreviewRefreshMs);
  connect(previewTimer_, &QTimer::timeout, this, &TForm_USBCAM::ShowLatestFrame);
  statusTimer_ = new QTimer(this);
  statusTimer_->setSingleShot(true);
  // One-shot timer that clears status panel 4, started after a clipboard copy.
  connect(statusTimer_, &QTimer::timeout, this, [this] { ShowStatus(4, QString()); });
  resize(1358, 756);
}

// The device list, the format list and the snapshot picture under them.
QWidget* TForm_USBCAM::BuildLists() {
  auto* box = new QWidget(this);
  auto* left = new QVBoxLayout(box);
  grpVideoInput = new QGroupBox(QStringLiteral("視訊源列表："), box);
  lstVideoInput = new QListWidget(grpVideoInput);
  lstVideoInput->setObjectName("lstVideoInput");
  (new QVBoxLayout(grpVideoInput))->addWidget(lstVideoInput);
  grpVideoFormat = new QGroupBox(QStringLiteral("視訊格式列表："), box);
  lstVideoFormat = new QListWidget(grpVideoFormat);
  lstVideoFormat->setObjectName("lstVideoFormat");
  (new QVBoxLayout(grpVideoFormat))->addWidget(lstVideoFormat);
  // The snapshot pane is fixed at 280 x 210, stretched; mouse tracking lets the event filter see
  // moves with no button held, for the hint.
  img1 = new ImagePane(box);
  img1->setObjectName("img1");
  img1->SetStretch(true);
  img1->SetDisplayedSize(280, 210);
  img1->setFixedSize(280, 210);
  img1->setMouseTracking(true);
  img1->installEventFilter(this);
  left->addWidget(grpVideoInput, 1);
  left->addWidget(grpVideoFormat, 2);
  left->addWidget(img1);
  box->setFixedWidth(300);
  return box;
}

// The button row with the colour swatches and the check boxes.
QGroupBox* TForm_USBCAM::BuildButtons() {
  grpControl = new QGroupBox(QStringLiteral("控制："), this);
  auto* buttons = new QHBoxLayout(grpControl);
  // Creates a button with the caption, names it for lookups and adds it to the row.
  const auto button = [&](QPushButton*& field, const char* name, const QString& caption) {
    field = new QPushButton(caption, grpControl);
    field->setObjectName(name);
    buttons->addWidget(field);
  };
  button(btnVideoPreview, "btnVideoPreview", kPreviewOn);
  button(btnVideoParam, "btnVideoParam", QStringLiteral("視訊參數(Camera Ctrl)"));
  button(btnSnapBmp, "btnSnapBmp", QStringLiteral("截圖"));
  button(Button1, "Button1", QStringLiteral("截&&存"));
  button(btnVideoRecord, "btnVideoRecord", kRecordOn);
  button(btnFormatParam, "btnFormatParam", QStringLiteral("格式參數(video format)"));
  button(btnRealSnap, "btnRealSnap", QStringLiteral("實時截圖"));
  // Checkable so that its checked state can mirror whether tmrRealSnapBmp runs.
  btnRealSnap->setCheckable(true);
  const std::pair<QPushButton*, const char*> tips[] = {
      {btnVideoPreview, "Start or stop the preview"}, {btnVideoParam, "The camera's controls"},
      {btnSnapBmp, "Take a snapshot"},                {Button1, "Take a snapshot and save it"},
      {btnVideoRecord, "Start or stop recording"},    {btnFormatParam, "Choose the video format"},
      {btnRealSnap, "Take snapshots continuously"}};
  for (const auto& [field, tip] : tips) field->setToolTip(tip);
  auto* swatches = new QGridLayout;
  // Four swatches in a 2 x 2 grid; the name gives column then row, so Shape10 is row 0, column 1.
  // Timer1Timer paints them with the cursor's neighbours in that arrangement.
  for (auto [field, name, row, column] : {std::tuple{&Shape00, "Shape00", 0, 0}, std::tuple{&Shape10, "Shape10", 0, 1},
                                          std::tuple{&Shape01, "Shape01", 1, 0}, std::tuple{&Shape11, "Shape11", 1, 1}}) {
    *field = new QFrame(grpControl);
    (*field)->setObjectName(name);
    (*field)->setFixedSize(16, 16);
    Paint(*field, Qt::white);
    swatches->addWidget(*field, row, column);
  }
  buttons->addLayout(swatches);
  CheckBox_center_weight = new QCheckBox("Calc Center offset", grpControl);
  CheckBox_color = new QCheckBox("Cursor Color", grpControl);
  SpeedButton1 = new QToolButton(grpControl);
  SpeedButton1->setText("?");
  buttons->addWidget(CheckBox_center_weight);
  buttons->addWidget(CheckBox_color);
  buttons->addWidget(SpeedButton1);
  buttons->addStretch(1);
  return grpControl;
}

// Five panels, 240, 180, 240, 120 and the rest (60 at the design width).
QHBoxLayout* TForm_USBCAM::BuildStatusBar() {
  auto* status = new QHBoxLayout;
  const int widths[4] = {240, 180, 240, 120};
  // Panels 0 to 3 get fixed widths from the table; panel 4 takes the stretch factor 1 and fills
  // the rest.
  for (int i = 0; i < 5; ++i) {
    StatusBar1[i] = new QLabel(this);
    StatusBar1[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    StatusBar1[i]->setFrameShape(QFrame::Panel);
    StatusBar1[i]->setFrameShadow(QFrame::Sunken);
    if (i < 4) StatusBar1[i]->setFixedWidth(widths[i]);
    status->addWidget(StatusBar1[i], i == 4 ? 1 : 0);
  }
  return status;
}

void TForm_USBCAM::ConnectControls() {
  // Every capture button starts disabled; preview and record are enabled only once a device's
  // formats are listed in lstVideoInputClick.
  SetCaptureButtons(false);
  btnVideoPreview->setEnabled(false);
  btnVideoRecord->setEnabled(false);
  Connect(btnVideoPreview, &TForm_USBCAM::btnVideoPreviewClick);
  Connect(btnVideoParam, &TForm_USBCAM::btnVideoParamClick);
  Connect(btnSnapBmp, &TForm_USBCAM::btnSnapBmpClick);
  Connect(Button1, &TForm_USBCAM::Button1Click);
  Connect(btnVideoRecord, &TForm_USBCAM::btnVideoRecordClick);
  Connect(btnFormatParam, &TForm_USBCAM::btnFormatParamClick);
  Connect(btnRealSnap, &TForm_USBCAM::btnRealSnapClick);
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { w_.RunCommand([&] { SpeedButton1Click(); }); });
  connect(CheckBox_color, &QCheckBox::clicked, this, [this] { w_.RunCommand([&] { CheckBox_colorClick(); }); });
  connect(lstVideoInput, &QListWidget::itemClicked, this, [this] { w_.RunCommand([&] { lstVideoInputClick(); }); });
  connect(lstVideoFormat, &QListWidget::itemDoubleClicked, this,
          [this] { w_.RunCommand([&] { lstVideoFormatDblClick(); }); });
  // The filter on the list's viewport sees the middle click that refreshes the device list.
  lstVideoInput->viewport()->installEventFilter(this);

  // One copy action serves both lists and the panel through their context menus; it copies
  // whichever list has the focus.
  auto* copyList = new QAction("Copy List to Clipboard", this);
  copyList->setObjectName("CopyListtoClipboard1");
  connect(copyList, &QAction::triggered, this, [this] { w_.RunCommand([&] { CopyListtoClipboard1Click(); }); });
  for (QWidget* target : {static_cast<QWidget*>(lstVideoInput), static_cast<QWidget*>(lstVideoFormat),
                          static_cast<QWidget*>(pnlVideo)}) {
    target->addAction(copyList);
    target->setContextMenuPolicy(Qt::ActionsContextMenu);
  }
}

// The saved device is selected (and its preview started) once, when the
// window is created; later activations leave a running capture alone.
void TForm_USBCAM::RestoreSavedDevice() {
  // Starts from the list's current row, -1 when none, and is overridden by the settings. Values
  // from -1 to count - 1 are accepted, -1 meaning no device; WebCam_index=5 with two devices is
  // logged and selects none.
  SavedDeviceIndex = lstVideoInput->currentRow();
  if (!w_.SettingsPath.isEmpty())
    SavedDeviceIndex = IniFile(w_.SettingsPath).ReadInteger("WebCam", "WebCam_index", SavedDeviceIndex);
  if (SavedDeviceIndex >= lstVideoInput->count() || SavedDeviceIndex < -1) {
    w_.Append(QString::asprintf("WebCam_index %d is not in the list of %d video devices; no device is selected.",
                                SavedDeviceIndex, lstVideoInput->count()));
    SavedDeviceIndex = -1;
  }
  if (SavedDeviceIndex >= 0) SelectDevice(SavedDeviceIndex);
}

// The saved geometry, kept on the desktop.
void TForm_USBCAM::RestorePlacement() {
  // The stored rectangle, each part defaulting to the current geometry, is kept on the primary
  // screen's available area. With a desktop 1920 wide, Left 1800 and Width 1358 overrun, so left
  // becomes 562 and the width stays 1358. The top is moved up only when the window would overrun
  // the bottom.
  QRect place(x(), y(), width(), height());
  if (!w_.SettingsPath.isEmpty()) {
    const IniFile ini(w_.SettingsPath);
    place = QRect(ini.ReadInteger("Placement", "Left", place.x()), ini.ReadInteger("Placement", "Top", place.y()),
                  ini.ReadInteger("Placement", "Width", place.width()),
                  ini.ReadInteger("Placement", "Height", place.height()));
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize desktop = screen->availableGeometry().size();
  int left = std::max(0, place.x());
  int top = place.y();
  if (left + place.width() > desktop.width()) left = std::max(0, desktop.width() - place.width());
  if (top + place.height() > desktop.height()) top = std::max(0, desktop.height() - place.height());
  move(left, top);
  resize(std::min(place.width(), desktop.width() - left), std::min(place.height(), desktop.height() - top));
}

// ---------------------------------------------------------------- devices and formats

void TForm_USBCAM::RefreshDeviceList() {
  // devices_ and the list rows stay index-aligned. n counts earlier devices of the same name,
  // ignoring case: a second "Cam" is shown as "Cam(1)" and keeps 1 as its duplicate index, which
  // the capture uses to tell the two apart.
  devices_.clear();
  lstVideoInput->clear();
  for (const QString& name : capture_->EnumerateVideoInputs()) {
    const int n = int(std::count_if(devices_.begin(), devices_.end(), [&](const VideoDeviceEntry& entry) {
      return entry.name.compare(name, Qt::CaseInsensitive) == 0;
    }));
    devices_.push_back({name, n});
    lstVideoInput->addItem(n == 0 ? name : name + QString::asprintf("(%d)", n));
  }
  ShowDevicePresence();
}

// With no device the lists are disabled, the panel shows the message, the formats are dropped,
// every capture button is disabled and the fact is logged.
void TForm_USBCAM::ShowDevicePresence() {
  const bool found = !devices_.empty();
  lstVideoInput->setEnabled(found);
  lstVideoFormat->setEnabled(found);
  pnlVideo->SetMessage(found ? QString() : kNoVideoDevice);
  if (found) return;
  formats_.clear();
  lstVideoFormat->clear();
  SetCaptureButtons(false);
  btnVideoPreview->setEnabled(false);
  btnVideoRecord->setEnabled(false);
  ShowStatus(3, kNoVideoDevice);
  w_.Append(kNoVideoDevice);
}

// setCurrentRow does not emit itemClicked, so the click handler is run directly.
void TForm_USBCAM::SelectDevice(int index) {
  lstVideoInput->setCurrentRow(index);
  lstVideoInputClick();
}

// When the formats cannot be listed, the previous format list stays. Lines whose text repeats are
// skipped, keeping formats_ aligned with the rows. Then the device's saved format index is started
// as a double click would; an index beyond the list starts nothing and logs nothing.
void TForm_USBCAM::lstVideoInputClick() {
  const int row = lstVideoInput->currentRow();
  if (row < 0 || row >= int(devices_.size())) return;
  const std::optional<std::vector<VideoFormatEntry>> formats =
      capture_->ListVideoFormats(devices_[row].name, devices_[row].duplicateIndex);
  if (!formats) return;
  formats_.clear();
  lstVideoFormat->clear();
  for (const VideoFormatEntry& format : *formats) {
    const QString line = FormatLine(format);
    if (!lstVideoFormat->findItems(line, Qt::MatchExactly).isEmpty()) continue;
    lstVideoFormat->addItem(line);
    formats_.push_back(format);
  }
  lstVideoFormat->setCurrentRow(0);
  lstVideoFormat->setFocus();
  btnVideoPreview->setEnabled(true);
  btnVideoRecord->setEnabled(true);
  const QString section = lstVideoInput->item(row)->text();
  // The section is the shown text, so "Cam" and "Cam(1)" keep separate format indices.
  const int formatIndex = w_.SettingsPath.isEmpty() ? 0 : IniFile(w_.SettingsPath).ReadInteger(section, "format Index", 0);
  if (formatIndex < 0) {
    w_.Append(QString::asprintf("format Index %d of \"%s\" is negative; no format is started.", formatIndex,
                                section.toUtf8().constData()));
  } else if (formatIndex < lstVideoFormat->count()) {
    lstVideoFormat->setCurrentRow(formatIndex);
    lstVideoFormatDblClick();
  }
  // Kept even when no format started, so that a refreshed device list selects this device again.
  SavedDeviceIndex = row;
}

// A running preview or recording is stopped first. The device and format are written to the
// settings before the preview starts, so that the next window opens with the same choice.
void TForm_USBCAM::lstVideoFormatDblClick() {
  pnlVideo->move(0, 16);
  const int format = lstVideoFormat->currentRow();
  const int device = lstVideoInput->currentRow();
  if (format < 0 || device < 0) return;
  if (capture_->HasGraph()) {
    if (capture_->IsRecording()) {
      StopRecording();
    } else {
      StopPreview();
    }
    FormResize();
  }
  if (!w_.SettingsPath.isEmpty()) {
    IniFile ini(w_.SettingsPath);
    ini.WriteInteger("WebCam", "WebCam_index", device);
    ini.WriteInteger("WebCam", "WebCam_format_index", format);
    const QString section = lstVideoInput->item(device)->text();
    ini.WriteString(section, "Name", section);
    ini.WriteInteger(section, "format Index", format);
  }
  // btnVideoPreviewClick starts the preview when no capture runs and stops it otherwise; the stop
  // above lets it start the new format.
  btnVideoPreviewClick();
  FormResize();
}

// Copies of the selected entries, or nothing when the row is -1 or outside the stored lists.
std::optional<VideoDeviceEntry> TForm_USBCAM::SelectedDevice() const {
  const int row = lstVideoInput->currentRow();
  if (row < 0 || row >= int(devices_.size())) return std::nullopt;
  return devices_[row];
}

std::optional<VideoFormatEntry> TForm_USBCAM::SelectedFormat() const {
  const int row = lstVideoFormat->currentRow();
  if (row < 0 || row >= int(formats_.size())) return std::nullopt;
  return formats_[row];
}

// ---------------------------------------------------------------- preview and recording

void TForm_USBCAM::SetCaptureButtons(bool enabled) {
  // The five buttons that need a running capture; preview and record are enabled separately
  // because each disables the other.
  for (QPushButton* button : {btnVideoParam, btnSnapBmp, Button1, btnFormatParam, btnRealSnap})
    button->setEnabled(enabled);
}

void TForm_USBCAM::StopPreview() {
  // Continuous snapshots end with the capture, and the toggle button is unchecked to match.
  tmrRealSnapBmp->stop();
  btnRealSnap->setChecked(false);
  SetCaptureButtons(false);
  btnVideoPreview->setText(kPreviewOn);
  btnVideoRecord->setEnabled(true);
  previewTimer_->stop();
  capture_->StopCapture();
  pnlVideo->Clear();
}

void TForm_USBCAM::ShowCaptureIndices() {
  ShowStatus(4, QString::asprintf("Cam_idx: %d, Cam_format_idx: %d", lstVideoInput->currentRow(),
                                  lstVideoFormat->currentRow()));
}

void TForm_USBCAM::TakeFormatSize(const VideoFormatEntry& format) {
  FormatWidth = format.width;
  FormatHeight = format.height;
  // Width over height: 1920 x 1080 gives about 1.778, the shape the wheel zoom keeps.
  FormatAspect = double(format.width) / format.height;
}

// Works as a toggle. A start that fails logs the capture's error and leaves the buttons as they
// were; a start that succeeds disables recording and sizes the panel to the format, that is at 100
// % zoom.
void TForm_USBCAM::btnVideoPreviewClick() {
  const std::optional<VideoDeviceEntry> device = SelectedDevice();
  const std::optional<VideoFormatEntry> format = SelectedFormat();
  if (!device || !format) return;
  if (capture_->HasGraph()) {
    StopPreview();
    return;
  }
  ShowCaptureIndices();
  if (!capture_->StartPreview(*device, *format)) {
    w_.Append("The preview does not start: " + capture_->LastError());
    return;
  }
  SetCaptureButtons(true);
  btnVideoPreview->setText(kPreviewOff);
  btnVideoRecord->setText(kRecordOn);
  btnVideoRecord->setEnabled(false);
  TakeFormatSize(*format);
  pnlVideo->resize(format->width, format->height);
  previewTimer_->start();
  ShowPreviewCaption();
}

// With a capture running this stops it, since the record button is disabled during a preview. A
// reserved file whose recording fails to start is removed again.
void TForm_USBCAM::btnVideoRecordClick() {
  const std::optional<VideoDeviceEntry> device = SelectedDevice();
  if (!device) return;
  if (capture_->HasGraph()) {
    StopRecording();
    return;
  }
  const std::optional<VideoFormatEntry> format = SelectedFormat();
  if (!format) return;
  ShowCaptureIndices();
  QString reason;
  const QString file = ReserveRecordingFile(RecordingFolder, &reason);
  if (file.isEmpty()) {
    w_.Append("The recording does not start: " + reason);
    return;
  }
  if (!capture_->StartRecording(*device, *format, file)) {
    QFile::remove(file);
    w_.Append("The recording does not start: " + capture_->LastError());
    return;
  }
  RecordingFile = file;
  SetCaptureButtons(true);
  btnVideoRecord->setText(kRecordOff);
  btnVideoPreview->setText(kPreviewOn);
  btnVideoPreview->setEnabled(false);
  TakeFormatSize(*format);
  // The panel keeps its place at the format's shape.
  const float ratio = float(format->width) / float(format->height);
  // The panel is fitted to the format's shape: a 640 x 480 panel and a 1920 x 1080 format give
  // 1.78 > 1.33, so the height becomes round(640 / 1.78) = 360; a narrower format keeps the height
  // and takes width = ratio * height.
  if (pnlVideo->height() > 0 && ratio > double(pnlVideo->width()) / pnlVideo->height()) {
    pnlVideo->resize(pnlVideo->width(), int(Round(pnlVideo->width() / ratio)));
  } else {
    pnlVideo->resize(int(Round(ratio * pnlVideo->height())), pnlVideo->height());
  }
  previewTimer_->start();
}

void TForm_USBCAM::StopRecording() {
  tmrRealSnapBmp->stop();
  btnRealSnap->setChecked(false);
  SetCaptureButtons(false);
  btnVideoRecord->setText(kRecordOn);
  btnVideoPreview->setEnabled(true);
  previewTimer_->stop();
  capture_->StopCapture();
  pnlVideo->Clear();
  // RecordingFile is cleared before the prompt, so later stops find no recording to offer.
  const QString recording = RecordingFile;
  RecordingFile.clear();
  OfferRecordingSave(recording);
}

// The finished recording goes to a name the user picks; it stays in its
// temporary file when the user declines or the move fails.
void TForm_USBCAM::OfferRecordingSave(const QString& recording) {
  // Nothing is offered when there was no recording or its file is not a regular file.
  if (recording.isEmpty() || !IsRegularFile(recording)) return;
  const QString suggested = QDir(QCoreApplication::applicationDirPath())
                                .filePath("video_" + QDateTime::currentDateTime().toString("yyyy-MM-dd-HHmmss") + ".avi");
  const QString target = w_.UserPrompts().SavePictureFile("AVI video (*.avi)|*.avi", "avi", suggested);
  const QString kept = "The recording stays in " + recording + ".";
  if (target.isEmpty()) {
    w_.Append(kept);
    return;
  }
  // An existing target is replaced only after the user confirms; cancelling keeps the recording
  // where it is and says so.
  if (KindOfFile(target) != FileKind::Missing && !w_.UserPrompts().ConfirmYesCancel("File already exist, over write?")) {
    w_.Append(kept);
    return;
  }
  QString reason;
  if (!MoveRecording(recording, target, &reason)) w_.Append("The recording is not saved: " + reason + ". " + kept);
}

void TForm_USBCAM::ShowLatestFrame() {
  // Nothing is fetched while the window is hidden or minimized, and a frame whose sequence the
  // panel already shows is not painted again.
  if (!isVisible() || isMinimized()) return;
  const std::optional<CapturedFrame> frame = capture_->GetCurrentFrame();
  if (frame && frame->sequence != pnlVideo->Sequence()) pnlVideo->ShowFrame(*frame);
}

void TForm_USBCAM::ShowPreviewCaption() {
  // PreviewZoom is panel width over format width: a 960-wide panel for a 1920 format gives 0.5,
  // shown as 50.0%; it is 0 while no format size is known.
  PreviewZoom = FormatWidth > 0 ? double(pnlVideo->width()) / FormatWidth : 0;
  grpVideoPreview->setTitle(
      QString::asprintf("x:%4d y:%4d  %3.1f%%", pnlVideo->width(), pnlVideo->height(), PreviewZoom * 100));
}

// ---------------------------------------------------------------- snapshots

bool TForm_USBCAM::SnapWebCamtoBitmap(ImagePane& Image_to, FrameOrientation flip) {
  // False when no capture runs, it is stopped, no frame is ready, or the frame's bytes do not fit
  // its size; only a converted frame replaces the pane's picture.
  if (!capture_->HasGraph() || capture_->GetGraphState(1000) == GraphState::Stopped) return false;
  const std::optional<CapturedFrame> frame = capture_->GetCurrentFrame();
  if (!frame) return false;
  std::optional<PixelBuffer> picture = FrameToPixelBuffer(*frame, flip);
  if (!picture) {
    ShowStatus(3, QString::asprintf("Frame skipped: %lld bytes do not hold W:%d H:%d", qlonglong(frame->bytes.size()),
                                    frame->width, frame->height));
    return false;
  }
  Image_to.SetBuffer(std::move(*picture));
  const int width = Image_to.BufferWidth();
  const int height = Image_to.BufferHeight();
  ShowStatus(3, QString::asprintf("W:%d H:%d", width, height));
  // The displayed width is refitted to the frame's shape at the same displayed height: 210 high
  // with a 1920 x 1080 frame gives round(210 * 1920 / 1080) = 373.
  if (Image_to.DisplayedHeight() > 0)
    Image_to.SetDisplayedSize(int(Round(double(Image_to.DisplayedHeight()) * width / height)),
                              Image_to.DisplayedHeight());
  if (CheckBox_center_weight->isChecked()) {
    // The area rate is the share of pixels counted by the scan: 1000 of a 640 x 480 frame gives
    // 0.003.
    const ColorRangeScan scan = ColorRangeCenterOffset(Image_to.Buffer(), 60, 60, 60, 255, 255, 255);
    if (scan.count == 0) {
      ShowStatus(4, "Image center weight offset: no pixel in 60..255");
    } else {
      ShowStatus(4, QString::asprintf("Image center weight offset: x: %3d y: %3d  valid_count: %3d ,area rate: %5.3f",
                                      scan.point.x(), scan.point.y(), scan.count,
                                      double(scan.count) / (double(width) * height)));
    }
  }
  return true;
}

void TForm_USBCAM::btnSnapBmpClick() { SnapWebCamtoBitmap(*img1, FrameOrientation::Normal); }

void TForm_USBCAM::Button1Click() {
  // The snapshot is saved only when one was taken.
  if (SnapWebCamtoBitmap(*img1, FrameOrientation::Normal)) SaveSnapshotAs(img1->Buffer());
}

void TForm_USBCAM::btnRealSnapClick() {
  if (tmrRealSnapBmp->isActive()) {
    tmrRealSnapBmp->stop();
  } else {
    tmrRealSnapBmp->start();
  }
  // The button's checked state follows the timer, whichever way the click went.
  btnRealSnap->setChecked(tmrRealSnapBmp->isActive());
}

void TForm_USBCAM::tmrRealSnapBmpTimer() { btnSnapBmpClick(); }

// Asks before replacing a file and writes the format the extension names.
void TForm_USBCAM::SaveSnapshotAs(const PixelBuffer& picture) {
  // A null picture or a cancelled file dialog writes nothing; the suggested name carries the
  // current date and time.
  if (picture.isNull()) return;
  const QString name = "SnapShot_" + QDateTime::currentDateTime().toString("yy_MM_dd_HH_mm_ss");
  const QString path = w_.UserPrompts().SavePictureFile(SavePictureFilter(), "bmp", name);
  if (path.isEmpty()) return;
  if (KindOfFile(path) != FileKind::Missing && !w_.UserPrompts().ConfirmYesCancel("Overwrite file?")) return;
  WritePixelBuffer(path, picture, -1);
}

void TForm_USBCAM::img1Click() {
  QApplication::clipboard()->setImage(img1->Buffer());
  ShowStatus(4, "Copy image to clipboard.");
  // The status note is cleared by the one-shot timer after 500 ms.
  statusTimer_->start(500);
}

void TForm_USBCAM::StartImageDrag() {
  // The drag carries the snapshot as image data and offers only a copy.
  auto* drag = new QDrag(img1);
  auto* mime = new QMimeData;
  mime->setImageData(img1->Buffer());
  drag->setMimeData(mime);
  drag->exec(Qt::CopyAction);
}

// ---------------------------------------------------------------- property pages

void TForm_USBCAM::btnVideoParamClick() { ShowDeviceProperties(); }

void TForm_USBCAM::btnFormatParamClick() { ShowFormatProperties(); }

// Controls exist only for a device with a V4L2 node; a missing node, or a query that returns no
// controls, is logged with the reason. The setter captures the node by value, so each change goes
// to that node.
void TForm_USBCAM::DefaultDeviceProperties() {
  const std::optional<VideoDeviceEntry> device = SelectedDevice();
  if (!device) return;
  const QString node = capture_->DeviceNode(device->name, device->duplicateIndex);
  if (node.isEmpty()) {
    w_.Append("\"" + device->name + "\" has no V4L2 device node, so it has no controls.");
    return;
  }
  QString reason;
  const std::vector<V4l2Control> controls = QueryV4l2Controls(node, &reason);
  if (controls.empty()) {
    w_.Append("No camera controls: " + reason);
    return;
  }
  CameraControlsDialog dialog(controls, [node](uint32_t id, int value, QString* why) {
    return SetV4l2Control(node, id, value, why);
  }, this);
  dialog.exec();
}

void TForm_USBCAM::DefaultFormatProperties() {
  // A cancel or the row already chosen does nothing; another row restarts the capture as a double
  // click on it would.
  const std::optional<int> chosen = ChooseVideoFormat(formats_, lstVideoFormat->currentRow(), this);
  if (!chosen || *chosen == lstVideoFormat->currentRow()) return;
  lstVideoFormat->setCurrentRow(*chosen);
  lstVideoFormatDblClick();
}

void TForm_USBCAM::SpeedButton1Click() {
  // The about box is found by its command name in the workspace; without it the fact is logged.
  if (QAction* about = w_.Command("Action_About")) {
    about->trigger();
  } else {
    w_.Append("The about box is not available.");
  }
}

// ---------------------------------------------------------------- cursor colour

void TForm_USBCAM::CheckBox_colorClick() {
  if (CheckBox_color->isChecked()) {
    Timer1->start();
  } else {
    Timer1->stop();
  }
}

void TForm_USBCAM::Timer1Timer() {
  // Reads the pixel at the cursor and its left, upper and upper-left neighbours; a failed cursor
  // or pixel read leaves the swatches and status unchanged. Panel 0 shows the cursor pixel's RGB,
  // panel 1 its grey, panel 2 the average grey of the four.
  const std::optional<QPoint> at = ReadCursorPosition();
  if (!at) return;
  std::array<QColor, 4> pixels;  // (x-1, y-1), (x, y-1), (x-1, y), (x, y)
  const QPoint offsets[4] = {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    const std::optional<QColor> pixel = ReadScreenPixel(*at + offsets[i]);
    if (!pixel) return;
    pixels[i] = *pixel;
  }
  Paint(Shape00, pixels[0]);
  Paint(Shape10, pixels[1]);
  Paint(Shape01, pixels[2]);
  Paint(Shape11, pixels[3]);
  const QColor& c = pixels[3];
  ShowStatus(0, QString::asprintf("R,G,B:[%3d %3d %3d]", c.red(), c.green(), c.blue()));
  ShowStatus(1, QString::asprintf("Gray:%3d", GreyOf(c)));
  int sum = 0;
  for (const QColor& pixel : pixels) sum += GreyOf(pixel);
  // The shift floors the mean: greys 10, 11, 11 and 11 sum to 43, shown as 10.
  ShowStatus(2, QString::asprintf("Gray_AVG:%3d", sum >> 2));
}

// ---------------------------------------------------------------- lists, keys, wheel, USB

void TForm_USBCAM::CopyListtoClipboard1Click() {
  // Copies the list that has the focus; when neither has it, the clipboard is left unchanged.
  if (lstVideoFormat->hasFocus()) {
    QApplication::clipboard()->setText(ListText(*lstVideoFormat));
  } else if (lstVideoInput->hasFocus()) {
    QApplication::clipboard()->setText(ListText(*lstVideoInput));
  }
}

void TForm_USBCAM::UsbChanged(bool inserted, const QString& description, const QString& vendorProduct,
                              const QString& name) {
  ShowStatus(3, (inserted ? "Plugin " : "Unplug ") + QStringLiteral("USB event :") + description + "--> " +
                    vendorProduct + "[" + name + "]");
  // The list check is deferred by a settle time, one for plug-ins and another for removals, and
  // then runs through RunCommand.
  QTimer::singleShot(inserted ? PlugInSettleMs : RemovalSettleMs, this,
                     [this] { w_.RunCommand([&] { CheckDeviceListChanged(); }); });
}

// Only a change of the video devices stops the capture and refreshes the
// list; a flash drive or a keyboard leaves a preview or recording running.
void TForm_USBCAM::CheckDeviceListChanged() {
  // Compares the names in order with those shown; the same list leaves any preview or recording
  // running.
  const QStringList names = capture_->EnumerateVideoInputs();
  QStringList shown;
  for (const VideoDeviceEntry& entry : devices_) shown << entry.name;
  if (names == shown) return;
  if (capture_->IsRecording()) {
    StopRecording();
  } else if (capture_->HasGraph()) {
    StopPreview();
  }
  ShowStatus(3, "Refresh device list");
  RefreshDeviceList();
  // The saved device is selected again only when its index still lies inside the new list.
  if (SavedDeviceIndex >= 0 && SavedDeviceIndex < lstVideoInput->count()) SelectDevice(SavedDeviceIndex);
}

// Panels are numbered 0 to 4, as built in BuildStatusBar.
void TForm_USBCAM::ShowStatus(int panel, const QString& text) { StatusBar1[panel]->setText(text); }

// Fits the panel into the group, less 23 pixels, at the panel's current shape (4:3 when it has no
// height): a 700 x 500 group gives height 477, and since 700 / 477 > 1.333 the width becomes
// round(477 * 1.333) = 636. A group under 24 pixels either way is left alone.
void TForm_USBCAM::FormResize() {
  const int groupWidth = grpVideoPreview->width();
  const int groupHeight = grpVideoPreview->height();
  if (groupWidth < 24 || groupHeight < 24) return;
  const double aspect = pnlVideo->height() > 0 ? double(pnlVideo->width()) / pnlVideo->height() : 4.0 / 3.0;
  int width = groupWidth;
  int height = groupHeight - 23;
  if (double(width) / height > aspect) {
    width = int(Round(height * aspect));
  } else {
    height = int(Round(width / aspect));
  }
  pnlVideo->setGeometry(0, kPanelTop, width, height);
}

// Middle button, or both buttons, shows the format at actual size, centred; Shift or left button
// moves the panel sideways, Ctrl or right button zooms, and a plain wheel moves it up and down. A
// move is delta / 120, one pixel for each standard notch.
void TForm_USBCAM::WheelOverWindow(int delta, QPoint panelPoint, Qt::KeyboardModifiers keys, Qt::MouseButtons buttons) {
  const bool bothButtons = (buttons & Qt::LeftButton) && (buttons & Qt::RightButton);
  if (buttons & Qt::MiddleButton || bothButtons) {
    if (FormatWidth <= 0) return;
    pnlVideo->setGeometry(0, kPanelTop, FormatWidth, FormatHeight);
    pnlVideo->move((grpVideoPreview->width() - FormatWidth) / 2, (grpVideoPreview->height() - FormatHeight) / 2);
  } else if (keys & Qt::ShiftModifier || buttons & Qt::LeftButton) {
    pnlVideo->move(pnlVideo->x() + int(Round(delta / 120.0)), pnlVideo->y());
  } else if (keys & Qt::ControlModifier || buttons & Qt::RightButton) {
    if (FormatWidth <= 0) return;
    // Each notch zooms by 10 %: a 640-wide panel becomes 704 wide, with the height taken from the
    // format's shape rather than the panel's.
    const double factor = delta > 0 ? 1.1 : 0.9;
    const int width = int(Round(pnlVideo->width() * factor));
    const int height = int(Round(double(width) * FormatHeight / FormatWidth));
    pnlVideo->resize(width, height);
    const QPoint scaled(int(Round(panelPoint.x() * factor)), int(Round(panelPoint.y() * factor)));
    const QSize group = grpVideoPreview->size();
    // A panel wider than the group is placed so that the scaled pointer point sits at the group's
    // centre, clamped between group width minus panel width and 0 so no gap shows; a smaller panel
    // is centred.
    int left = width > group.width() ? std::min(0, group.width() / 2 - scaled.x()) : (group.width() - width) / 2;
    int top = height > group.height() ? std::min(0, group.height() / 2 - scaled.y()) : (group.height() - height) / 2;
    if (width > group.width()) left = std::max(left, group.width() - width);
    if (height > group.height()) top = std::max(top, group.height() - height);
    pnlVideo->move(left, top);
  } else {
    pnlVideo->move(pnlVideo->x(), pnlVideo->y() + int(Round(delta / 120.0)));
  }
}

bool TForm_USBCAM::eventFilter(QObject* watched, QEvent* event) {
  // On the snapshot pane a press records the drag start, a left-button move past the drag distance
  // starts a drag, a move with no button shows the hint, a left release copies to the clipboard,
  // and a double click saves and is consumed. A middle click on the device list refreshes it; a
  // resize of the preview group refits the panel.
  if (watched == img1) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        dragStart_ = mouse->pos();
        break;
      case QEvent::MouseMove:
        if (mouse->buttons() & Qt::LeftButton) {
          if ((mouse->pos() - dragStart_).manhattanLength() >= QApplication::startDragDistance()) StartImageDrag();
        } else {
          ShowStatus(4, "Drag or Ctrl-C Ctrl-V to main form");
        }
        break;
      case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton) w_.RunCommand([&] { img1Click(); });
        break;
      case QEvent::MouseButtonDblClick:
        w_.RunCommand([&] { SaveSnapshotAs(img1->Buffer()); });
        return true;
      default:
        break;
    }
  } else if (watched == lstVideoInput->viewport() && event->type() == QEvent::MouseButtonPress &&
             static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
    w_.RunCommand([&] { RefreshDeviceList(); });
    return true;
  } else if (watched == grpVideoPreview && event->type() == QEvent::Resize) {
    FormResize();
  }
  return QWidget::eventFilter(watched, event);
}

void TForm_USBCAM::keyPressEvent(QKeyEvent* event) {
  // Any key pressed with Ctrl held takes a snapshot, Ctrl+C included.
  if (event->modifiers() & Qt::ControlModifier) w_.RunCommand([&] { btnSnapBmpClick(); });
  QWidget::keyPressEvent(event);
}

void TForm_USBCAM::keyReleaseEvent(QKeyEvent* event) {
  // Ctrl+C takes a fresh snapshot when released and copies it to the clipboard only when the
  // snapshot succeeded.
  if (event->key() == Qt::Key_C && event->modifiers() & Qt::ControlModifier) {
    w_.RunCommand([&] {
      if (SnapWebCamtoBitmap(*img1, FrameOrientation::Normal)) QApplication::clipboard()->setImage(img1->Buffer());
    });
  }
  QWidget::keyReleaseEvent(event);
}

void TForm_USBCAM::wheelEvent(QWheelEvent* event) {
  // The pointer is mapped into panel coordinates, the point the Ctrl zoom keeps centred; the event
  // is accepted so it does not go to the parent.
  const QPoint point = pnlVideo->mapFromGlobal(event->globalPosition().toPoint());
  w_.RunCommand([&] { WheelOverWindow(event->angleDelta().y(), point, event->modifiers(), event->buttons()); });
  event->accept();
}

void TForm_USBCAM::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Refits the panel after the window's own resize as well as the group's.
  FormResize();
}
