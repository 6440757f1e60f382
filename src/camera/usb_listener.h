#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// Listens for USB devices and video devices being plugged in or out
// (udev's "usb" and "video4linux" events) on the user-interface thread.
class UsbListener : public QObject {
  Q_OBJECT
 public:
  explicit UsbListener(QObject* parent = nullptr);
  ~UsbListener() override;
  // False, with the reason, when udev cannot be reached (no udev in a
  // container); the program then works without plug events.
  bool IsListening() const { return monitor_ != nullptr; }
  QString Failure() const { return failure_; }

 signals:
  // A device came or went: its description (the model), its vendor and
  // product identifiers ("VID_046D&PID_0825") and its device node or name.
  void UsbChange(bool inserted, const QString& description, const QString& vendorProduct, const QString& name);

 private:
  void ReadEvent();

  struct udev* udev_ = nullptr;
  struct udev_monitor* monitor_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
  QString failure_;
};
