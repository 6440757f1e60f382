#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// One control of a V4L2 device (brightness, exposure, white balance, ...),
// as the device describes it.
struct V4l2Control {
  enum class Kind { Integer, Boolean, Menu, Button };
  uint32_t id = 0;
  QString name;
  Kind kind = Kind::Integer;
  int minimum = 0;
  int maximum = 0;
  int step = 1;
  int defaultValue = 0;
  int value = 0;
  // The items of a menu control with their values (menus may skip values).
  std::vector<std::pair<int, QString>> menuItems;
  bool readOnly = false;
};

// The controls of the device node ("/dev/video0"), in the device's order;
// disabled controls are left out. Empty with the reason in |reason| when
// the node cannot be opened or queried.
std::vector<V4l2Control> QueryV4l2Controls(const QString& node, QString* reason = nullptr);

// Sets one control; false with the reason when the device refuses.
bool SetV4l2Control(const QString& node, uint32_t id, int value, QString* reason = nullptr);
