#pragma once

#include <QPoint>
#include <QWidget>

// A small pad that is dragged with the left button like a joystick: it
// reports how far the mouse has moved from where it was pressed, in units of
// five pixels (x to the right, y downward), and springs back on release.
class JoystickPad : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kPixelsPerUnit = 5.0;

  explicit JoystickPad(QWidget* parent = nullptr);
  double HorizontalOffset() const { return offset_.x() / kPixelsPerUnit; }
  double VerticalOffset() const { return offset_.y() / kPixelsPerUnit; }

 signals:
  void Pressed();
  void Scrolled();
  void Released();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPoint pressPoint_;
  QPoint offset_;
  bool dragging_ = false;
};
