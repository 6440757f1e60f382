#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "camera/v4l2_controls.h"
#include "camera/video_capture.h"

class QLabel;

// The device's own controls as a page: a slider for each number, a check
// box for each switch, a list for each menu and a button for each action.
// A change is sent to the device at once; a refusal shows below.
class CameraControlsDialog : public QDialog {
  Q_OBJECT
 public:
  using Setter = std::function<bool(uint32_t id, int value, QString* reason)>;
  CameraControlsDialog(const std::vector<V4l2Control>& controls, Setter setter, QWidget* parent = nullptr);

  // The control's widget by the control's name (a slider, check box, list
  // or button), for the tests.
  QWidget* ControlWidget(const QString& name) const;
  QLabel* Message = nullptr;

 private:
  QWidget* Build(const V4l2Control& control);
  void Send(uint32_t id, int value);

  Setter setter_;
};

// The format page: the device's formats with their frame rates; the index
// the user chose, or nothing when cancelled.
std::optional<int> ChooseVideoFormat(const std::vector<VideoFormatEntry>& formats, int current, QWidget* parent);
