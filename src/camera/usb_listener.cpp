// USB plug events from udev.
#include "camera/usb_listener.h"

#include <libudev.h>

#include <QSocketNotifier>

namespace {

QString Property(udev_device* device, const char* name) {
  const char* value = udev_device_get_property_value(device, name);
  return value ? QString::fromUtf8(value) : QString();
}

// Tries three udev properties in order and keeps the first non-empty one; underscores become
// spaces, so "USB_Camera" reads "USB Camera". Empty when none is set.
QString DescriptionOf(udev_device* device) {
  QString model = Property(device, "ID_MODEL_FROM_DATABASE");
  if (model.isEmpty()) model = Property(device, "ID_V4L_PRODUCT");
  if (model.isEmpty()) model = Property(device, "ID_MODEL");
  return model.replace('_', ' ');
}

QString VendorProductOf(udev_device* device) {
  const QString vendor = Property(device, "ID_VENDOR_ID");
  const QString product = Property(device, "ID_MODEL_ID");
  // The raw PRODUCT property stands in only when both identifiers are missing; when just one is
  // present the other is written empty, as "VID_046D&PID_".
  if (vendor.isEmpty() && product.isEmpty()) return Property(device, "PRODUCT");
  return "VID_" + vendor.toUpper() + "&PID_" + product.toUpper();
}

}  // namespace

UsbListener::UsbListener(QObject* parent) : QObject(parent) {
  udev_ = udev_new();
  if (udev_) monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  // A failure of either udev_new or the monitor leaves |monitor_| null, which IsListening reports;
  // the destructor still releases whatever was made.
  if (!monitor_) {
    failure_ = QStringLiteral("udev is not available");
    return;
  }
  udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", "usb_device");
  udev_monitor_filter_add_match_subsystem_devtype(monitor_, "video4linux", nullptr);
  if (udev_monitor_enable_receiving(monitor_) < 0) {
    failure_ = QStringLiteral("udev events cannot be received");
    udev_monitor_unref(monitor_);
    monitor_ = nullptr;
    return;
  }
  // The notifier calls ReadEvent on the event loop whenever the monitor's socket has data; it is
  // made only after receiving is enabled.
  notifier_ = new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &UsbListener::ReadEvent);
}

UsbListener::~UsbListener() {
  delete notifier_;
  if (monitor_) udev_monitor_unref(monitor_);
  if (udev_) udev_unref(udev_);
}

void UsbListener::ReadEvent() {
  // One device per activation; when nothing can be read, nothing is emitted.
  udev_device* device = udev_monitor_receive_device(monitor_);
  if (!device) return;
  const QString action = QString::fromUtf8(udev_device_get_action(device));
  if (action == "add" || action == "remove") {
    const char* node = udev_device_get_devnode(device);
    // A device without a node, such as a USB device udev gives none, is named by its sysname
    // instead.
    const QString name = QString::fromUtf8(node ? node : udev_device_get_sysname(device));
    emit UsbChange(action == "add", DescriptionOf(device), VendorProductOf(device), name);
  }
  udev_device_unref(device);
}
