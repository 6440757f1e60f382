#include "app/shell/window_settings.h"

#include <algorithm>
#include <cstdint>

WindowPlacement PlaceMainWindow(const WindowPlacement& saved, QSize desktop) {
  // Sums are taken in 64 bits so that no settings value can overflow them.
  const int64_t width = std::max(kMinWindowWidth, saved.width);
  const int64_t height = std::max(kMinWindowHeight, saved.height);
  int64_t left = std::max(0, saved.left);
  int64_t top = saved.top;
  if (left + width > desktop.width()) left = std::max<int64_t>(0, desktop.width() - width);
  if (top + height > desktop.height()) top = std::max<int64_t>(0, desktop.height() - height);
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
          static_cast<int>(height)};
}

WindowPlacement FirstStartPlacement(QRect available) {
  const int width = std::max(kMinWindowWidth, std::min(kDesignWindowWidth, available.width() * 9 / 10));
  const int height = std::max(kMinWindowHeight, std::min(kDesignWindowHeight, available.height() * 9 / 10));
  // A screen smaller than the least size gets the window at its top left.
  return {available.x() + std::max(0, (available.width() - width) / 2),
          available.y() + std::max(0, (available.height() - height) / 2), width, height};
}
