#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

#include "base/result_log.h"

class QLabel;
class QTimer;
struct PickerTexts;

// Where the picker goes for the pointer at |cursor|: 20 pixels right of and
// below it; left of it when its right edge would pass the right edge of
// |workArea|, above it when its bottom would pass the bottom. Never beyond
// the work area's left or top edge.
QPoint PickerWindowPosition(QPoint cursor, QSize window, QRect workArea);

// A rounded swatch filled with one colour, or empty.
class ColourSwatch : public QWidget {
 public:
  ColourSwatch(const QString& name, int penWidth, QWidget* parent);
  std::optional<QColor> Fill() const { return fill_; }
  void SetFill(std::optional<QColor> fill);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QColor> fill_;
  int penWidth_;
};

// The colour picker "Form_color_picker": a small borderless window on top
// of everything that follows the pointer over the whole desktop and shows
// the colour of the screen pixel under it. Space and Ctrl+C copy its
// readings into the main window's result log; Escape closes it.
class TForm_color_picker : public QWidget {
  Q_OBJECT
 public:
  // |log| is the main window's result log.
  TForm_color_picker(QWidget* mainWindow, ResultLog& log);

  // Shows the picker beside the pointer, gives it the keyboard and starts
  // its timer.
  void ShowPicker();
  // Hides the picker and stops its timer.
  void ClosePicker();

  void Timer1Timer();
  void FormKeyUp(int key, Qt::KeyboardModifiers modifiers);

  // ---- controls (designer names)
  ColourSwatch* Shape1 = nullptr;
  ColourSwatch* Shape_R = nullptr;
  ColourSwatch* Shape_G = nullptr;
  ColourSwatch* Shape_B = nullptr;
  QLabel* Label_XY = nullptr;
  QLabel* Label_Lab = nullptr;
  QLabel* Label_color_R = nullptr;
  QLabel* Label_color_G = nullptr;
  QLabel* Label_color_B = nullptr;
  QLabel* Label_Color_Y = nullptr;
  QLabel* Label_CCT = nullptr;
  QLabel* Label_XYZ_X = nullptr;
  QLabel* Label_XYZ_Y = nullptr;
  QLabel* Label_XYZ_Z = nullptr;
  QTimer* Timer1 = nullptr;  // 100 ms, off while hidden

  // ---- state
  std::optional<QPoint> LastPosition;  // the pointer at the last update
  // Where the picker reads the pointer, the screen and the work area
  // around a point; tests script them.
  std::function<std::optional<QPoint>()> ReadCursorPosition;
  std::function<std::optional<QColor>(QPoint)> ReadScreenPixel;
  std::function<QRect(QPoint)> WorkAreaAt;
  // What Escape does besides closing the picker (the owner stops the
  // cursor colour readout there).
  std::function<void()> EscapeReleased;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QLabel* NewLabel(const QString& name, QRect place, QColor colour, bool bold);
  void ShowTexts(const PickerTexts& texts);
  PickerTexts Captions() const;
  void TakeKeyboard();

  ResultLog& log_;
  bool controlAtCPress_ = false;  // Ctrl was held when C went down
};
