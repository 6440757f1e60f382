#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <optional>

// The pointer and the desktop pixel under it, read by the cursor colour
// readout and by the colour picker.

// The pointer's position in screen coordinates.
std::optional<QPoint> ScreenCursorPosition();

// The colour of the desktop pixel at |position| (screen coordinates), or
// nothing when it cannot be read: outside every screen, a failed grab, or a
// desktop that does not let a program read other programs' windows
// (Wayland), where a grab would show only a wrong colour.
std::optional<QColor> ScreenPixel(QPoint position);

// Why ScreenPixel gives nothing on this desktop, short enough for a label.
QString ScreenPixelFailure();
