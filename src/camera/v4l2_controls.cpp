// The V4L2 controls of a capture device, through the device node.
#include "camera/v4l2_controls.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace {

// A device node opened for the queries, closed when it goes.
class DeviceNode {
 public:
  // O_NONBLOCK keeps the open from waiting on the device; a failed open leaves fd_ negative, which
  // IsOpen reports and the destructor skips.
  explicit DeviceNode(const QString& node) : fd_(::open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK)) {}
  ~DeviceNode() {
    if (fd_ >= 0) ::close(fd_);
  }
  DeviceNode(const DeviceNode&) = delete;
  DeviceNode& operator=(const DeviceNode&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// Repeats the call when a signal interrupts it, so EINTR never reaches a caller as a failure;
// other errors leave errno for ErrnoText.
int Ioctl(int fd, unsigned long request, void* argument) {
  int result;
  do {
    result = ::ioctl(fd, request, argument);
  } while (result < 0 && errno == EINTR);
  return result;
}

QString ErrnoText(const QString& what) { return what + ": " + QString::fromLocal8Bit(std::strerror(errno)); }

void ReadMenuItems(int fd, const v4l2_queryctrl& query, V4l2Control& control) {
  // Menu indices run from the control's minimum to its maximum inclusive; an index the driver
  // rejects is skipped, so the kept items may have gaps.
  for (int index = query.minimum; index <= query.maximum; ++index) {
    v4l2_querymenu item{};
    item.id = query.id;
    item.index = static_cast<uint32_t>(index);
    if (Ioctl(fd, VIDIOC_QUERYMENU, &item) != 0) continue;
    // A text menu shows each item's name, an integer menu each item's value; the pair's first
    // member is always the index, the value that is sent to the device.
    const QString text = query.type == V4L2_CTRL_TYPE_MENU
                             ? QString::fromUtf8(reinterpret_cast<const char*>(item.name))
                             : QString::number(static_cast<long long>(item.value));
    control.menuItems.emplace_back(index, text);
  }
}

bool KindOf(uint32_t type, V4l2Control::Kind& kind) {
  switch (type) {
    case V4L2_CTRL_TYPE_INTEGER: kind = V4l2Control::Kind::Integer; return true;
    case V4L2_CTRL_TYPE_BOOLEAN: kind = V4l2Control::Kind::Boolean; return true;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU: kind = V4l2Control::Kind::Menu; return true;
    case V4L2_CTRL_TYPE_BUTTON: kind = V4l2Control::Kind::Button; return true;
    default: return false;  // classes, strings and compound controls have no page here
  }
}

}  // namespace

std::vector<V4l2Control> QueryV4l2Controls(const QString& node, QString* reason) {
  std::vector<V4l2Control> controls;
  DeviceNode device(node);
  if (!device.IsOpen()) {
    if (reason) *reason = ErrnoText("cannot open " + node);
    return controls;
  }
  v4l2_queryctrl query{};
  // The flag alone asks the driver for its first control; each answer overwrites query.id with the
  // id of the control found.
  query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
  while (Ioctl(device.Fd(), VIDIOC_QUERYCTRL, &query) == 0) {
    V4l2Control control;
    if (!(query.flags & V4L2_CTRL_FLAG_DISABLED) && KindOf(query.type, control.kind)) {
      control.id = query.id;
      control.name = QString::fromUtf8(reinterpret_cast<const char*>(query.name));
      control.minimum = query.minimum;
      control.maximum = query.maximum;
      // A step of zero from the driver becomes 1, so stepping through the range always advances.
      control.step = query.step > 0 ? query.step : 1;
      control.defaultValue = query.default_value;
      // A control grabbed by a running stream is treated as read-only, like one the driver marks
      // so.
      control.readOnly = query.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_GRABBED);
      v4l2_control current{};
      current.id = query.id;
      // When the current value cannot be read, the default stands in.
      control.value = Ioctl(device.Fd(), VIDIOC_G_CTRL, &current) == 0 ? current.value : query.default_value;
      if (control.kind == V4l2Control::Kind::Menu) ReadMenuItems(device.Fd(), query, control);
      controls.push_back(control);
    }
    // Adding the flag to the found id asks for the control after it; the loop ends when the ioctl
    // fails, that is when no control follows.
    query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
  }
  // Controls that were found are returned without a reason; an open node with no usable control
  // gives this one.
  if (controls.empty() && reason) *reason = node + " offers no controls";
  return controls;
}

// The node is opened afresh for each call and closed on return; no handle is kept between calls.
bool SetV4l2Control(const QString& node, uint32_t id, int value, QString* reason) {
  DeviceNode device(node);
  if (!device.IsOpen()) {
    if (reason) *reason = ErrnoText("cannot open " + node);
    return false;
  }
  v4l2_control control{};
  control.id = id;
  control.value = value;
  if (Ioctl(device.Fd(), VIDIOC_S_CTRL, &control) != 0) {
    if (reason) *reason = ErrnoText("cannot set the control");
    return false;
  }
  return true;
}
