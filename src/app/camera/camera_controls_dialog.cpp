// The device control page and the format page of the camera window.
#include "app/camera/camera_controls_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

// Builds one form row for each control, in the order given, with the widget named after the
// control so that ControlWidget can find it by that name; a read-only control's widget is shown
// but disabled. The label under the form holds the latest refusal, and the only button closes the
// dialog through reject.
CameraControlsDialog::CameraControlsDialog(const std::vector<V4l2Control>& controls, Setter setter, QWidget* parent)
    : QDialog(parent), setter_(std::move(setter)) {
  setWindowTitle(QString());
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  for (const V4l2Control& control : controls) {
    QWidget* widget = Build(control);
    widget->setObjectName(control.name);
    widget->setEnabled(!control.readOnly);
    form->addRow(control.name, widget);
  }
  layout->addLayout(form);
  Message = new QLabel(this);
  layout->addWidget(Message);
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(close);
}

// The widget is chosen by the control's kind: Boolean, Menu and Button return from their case,
// while Integer leaves the switch and falls through to the slider below. Each widget captures the
// control id and calls Send on every change, so nothing is collected until the dialog closes.
QWidget* CameraControlsDialog::Build(const V4l2Control& control) {
  const uint32_t id = control.id;
  switch (control.kind) {
    case V4l2Control::Kind::Boolean: {
      auto* box = new QCheckBox(this);
      box->setChecked(control.value != 0);
      connect(box, &QCheckBox::toggled, this, [this, id](bool on) { Send(id, on ? 1 : 0); });
      return box;
    }
    case V4l2Control::Kind::Menu: {
      auto* list = new QComboBox(this);
      for (const auto& [value, text] : control.menuItems) list->addItem(text, value);
      // findData gives -1 when the device's current value is not among the menu's values; clamping
      // it to 0 shows the first item instead of an empty list.
      list->setCurrentIndex(std::max(0, list->findData(control.value)));
      connect(list, &QComboBox::activated, this, [this, id, list](int index) { Send(id, list->itemData(index).toInt()); });
      return list;
    }
    case V4l2Control::Kind::Button: {
      auto* button = new QPushButton(control.name, this);
      connect(button, &QPushButton::clicked, this, [this, id] { Send(id, 1); });
      return button;
    }
    case V4l2Control::Kind::Integer:
      break;
  }
  // The range and both step sizes come from the control, so one keyboard step or page step moves
  // the value by the device's own step; the tooltip shows the number and follows each change.
  auto* slider = new QSlider(Qt::Horizontal, this);
  slider->setRange(control.minimum, control.maximum);
  slider->setSingleStep(control.step);
  slider->setPageStep(control.step);
  slider->setValue(control.value);
  slider->setToolTip(QString::number(control.value));
  connect(slider, &QSlider::valueChanged, this, [this, id, slider](int value) {
    slider->setToolTip(QString::number(value));
    Send(id, value);
  });
  return slider;
}

QWidget* CameraControlsDialog::ControlWidget(const QString& name) const { return findChild<QWidget*>(name); }

// A set that succeeds clears the label; a refusal shows whatever reason the setter wrote into
// |reason|.
void CameraControlsDialog::Send(uint32_t id, int value) {
  QString reason;
  Message->setText(setter_(id, value, &reason) ? QString() : reason);
}

// A modal list of the formats, with |current| selected at the start; the chosen row is returned
// only when the user presses OK and some row is selected.
std::optional<int> ChooseVideoFormat(const std::vector<VideoFormatEntry>& formats, int current, QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QString());
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  for (const VideoFormatEntry& format : formats) {
    // Each line is the format's FormatLine text followed by the frame rate with two decimals and
    // the format type.
    list->addItem(FormatLine(format) + QString::asprintf("  %.2f fps  %s", FramesPerSecond(format),
                                                         format.formatType.toUtf8().constData()));
  }
  list->setCurrentRow(current);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
  return list->currentRow();
}
