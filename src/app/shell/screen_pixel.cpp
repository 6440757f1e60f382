/*
 * Reads the pointer position and the colour of the one desktop pixel under a screen point, giving
 * nothing on Wayland or off every screen; the failure text uses the same Wayland test.
 */
#include "app/shell/screen_pixel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace {

bool OnWayland() { return QGuiApplication::platformName().startsWith("wayland"); }

}  // namespace

std::optional<QPoint> ScreenCursorPosition() { return QCursor::pos(); }

std::optional<QColor> ScreenPixel(QPoint position) {
  if (OnWayland()) return std::nullopt;
  QScreen* screen = QGuiApplication::screenAt(position);
  if (!screen) return std::nullopt;
  const QRect area = screen->geometry();
  // Grab coordinates count from the screen's own corner: point (2000,100) on a screen starting at
  // x=1920 grabs (80,100).
  const QPixmap pixel = screen->grabWindow(0, position.x() - area.x(), position.y() - area.y(), 1, 1);
  if (pixel.isNull() || pixel.width() < 1 || pixel.height() < 1) return std::nullopt;
  return pixel.toImage().pixelColor(0, 0);
}

QString ScreenPixelFailure() {
  return OnWayland() ? QStringLiteral("Wayland: screen not readable") : QStringLiteral("screen pixel not read");
}
