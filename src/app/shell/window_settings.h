#pragma once

#include <QRect>
#include <QSize>
#include <QString>

// Where a window stands: its edges and size in screen pixels.
struct WindowPlacement {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The smallest size the main window is given from the settings.
constexpr int kMinWindowWidth = 800;
constexpr int kMinWindowHeight = 750;

// The main window's place from the values read from the settings and the
// desktop's size: width and height are raised to at least 800 x 750; a
// negative left edge becomes 0; a window that would reach past the desktop's
// right or bottom edge is moved back onto it, but never left of or above 0.
// A negative top edge is left as it is when the window fits.
WindowPlacement PlaceMainWindow(const WindowPlacement& saved, QSize desktop);


// The main window's design size (its client area).
constexpr int kDesignWindowWidth = 1708;
constexpr int kDesignWindowHeight = 1119;

// The main window's place at the first start, when the settings hold no
// size: the design size shrunk to fit 90 % of |available| (the screen
// without its panels), but not below 800 x 750, centred on it (at its top
// left when it is smaller than that).
WindowPlacement FirstStartPlacement(QRect available);
