/*
 * Draws a fixed-size pad with a cross and a ring knob that follows a left-button drag. Press, move
 * and release emit Pressed, Scrolled and Released in that order. Callers read the offset from the
 * point where the button was pressed, and that offset is reset to zero on both press and release.
 */
#include "app/shell/joystick_pad.h"

#include <QMouseEvent>
#include <QPainter>

JoystickPad::JoystickPad(QWidget* parent) : QWidget(parent) {
  setFixedSize(99, 101);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::SizeAllCursor);
}

void JoystickPad::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  pressPoint_ = event->position().toPoint();
  offset_ = QPoint();
  emit Pressed();
}

void JoystickPad::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  // Measured from the press point, not from the last move, so the offset grows with the whole
  // drag; e.g. a move 15 pixels to the right gives HorizontalOffset 3.
  offset_ = event->position().toPoint() - pressPoint_;
  update();
  emit Scrolled();
}

void JoystickPad::mouseReleaseEvent(QMouseEvent* event) {
  // The release of another button does not end a left-button drag.
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  offset_ = QPoint();
  update();
  emit Released();
}

void JoystickPad::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), palette().base());
  painter.setPen(palette().mid().color());
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const QPoint centre = rect().center();
  painter.drawLine(centre.x(), 4, centre.x(), height() - 5);
  painter.drawLine(4, centre.y(), width() - 5, centre.y());
  // The donut follows the drag, held inside the pad.
  const QPoint knob(std::clamp(centre.x() + offset_.x(), 12, width() - 13),
                    std::clamp(centre.y() + offset_.y(), 12, height() - 13));
  painter.setPen(QPen(palette().highlight().color(), 5));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(knob, 8, 8);
}
