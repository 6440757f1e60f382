/*
 * A small always-on-top picker window follows the pointer across the desktop and shows the colour
 * of the screen pixel under it. ShowPicker starts the 100 ms Timer1, and each tick whose pointer
 * position differs from the last reads that pixel, fills the four ColourSwatch widgets, writes the
 * readout texts into the labels and moves the window beside the pointer through
 * PickerWindowPosition. Key releases reach FormKeyUp, which logs the labels' current texts read
 * back through Captions, or closes the picker on Escape. The pointer, pixel and work-area readers
 * are std::function members, so they can be replaced after construction.
 */
#include "app/colour/colour_picker_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "app/shell/screen_pixel.h"
#include "base/numbers.h"
#include "colour/picker_readout.h"

namespace {

// Pixels between the pointer and the nearest corner of the picker, on both axes.
constexpr int kCursorGap = 20;

// Uses the screen that contains the point, or the primary screen if none does, and an empty
// rectangle if there is no screen at all.
QRect ScreenWorkArea(QPoint position) {
  const QScreen* screen = QGuiApplication::screenAt(position);
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

// The edges are one past the last pixel, so a window that ends exactly on the edge still fits. For
// a 0,0,1920×1080 work area, a 330×165 window and the pointer at (1700,1000): x 1720+330 passes
// 1920, so x becomes 1700−330−20 = 1350; y 1020+165 passes 1080, so y becomes 1000−165−20 = 815.
QPoint PickerWindowPosition(QPoint cursor, QSize window, QRect workArea) {
  const int right = workArea.x() + workArea.width();
  const int bottom = workArea.y() + workArea.height();
  int x = cursor.x() + kCursorGap;
  int y = cursor.y() + kCursorGap;
  if (x + window.width() > right) x = cursor.x() - window.width() - kCursorGap;
  if (y + window.height() > bottom) y = cursor.y() - window.height() - kCursorGap;
  // Only the left and top edges are clamped, so a window wider or taller than the work area still
  // runs past its right or bottom edge.
  return {std::max(x, workArea.x()), std::max(y, workArea.y())};
}

// ---------------------------------------------------------------- swatch

ColourSwatch::ColourSwatch(const QString& name, int penWidth, QWidget* parent) : QWidget(parent), penWidth_(penWidth) {
  setObjectName(name);
}

void ColourSwatch::SetFill(std::optional<QColor> fill) {
  fill_ = fill;
  update();
}

// An empty fill draws only the outline.
void ColourSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, penWidth_));
  painter.setBrush(fill_ ? QBrush(*fill_) : QBrush(Qt::NoBrush));
  // Half the pen width is inset on every side so the stroke stays inside the widget; a pen of 2
  // gives an inset of 1.
  const qreal inset = penWidth_ / 2.0;
  painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
}

// ---------------------------------------------------------------- window

TForm_color_picker::TForm_color_picker(QWidget* mainWindow, ResultLog& log)
    : QWidget(mainWindow, Qt::Window | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), log_(log) {
  setObjectName("Form_color_picker");
  setWindowTitle("Form_color_picker");
  setFont(QFont("Tahoma", 9));
  // The child geometries below are laid out for this fixed 330×165 size.
  setFixedSize(330, 165);
  setFocusPolicy(Qt::StrongFocus);

  Shape1 = new ColourSwatch("Shape1", 2, this);
  Shape1->setGeometry(4, 4, 116, 109);
  Shape_R = new ColourSwatch("Shape_R", 1, this);
  Shape_R->setGeometry(4, 121, 36, 36);
  Shape_G = new ColourSwatch("Shape_G", 1, this);
  Shape_G->setGeometry(44, 121, 36, 36);
  Shape_B = new ColourSwatch("Shape_B", 1, this);
  Shape_B->setGeometry(84, 121, 36, 36);

  // The arguments are object name, geometry as x, y, width, height, text colour and whether the
  // text is bold.
  Label_XY = NewLabel("Label_XY", {128, 4, 198, 18}, Qt::black, false);
  Label_Lab = NewLabel("Label_Lab", {128, 22, 198, 18}, Qt::black, false);
  Label_color_R = NewLabel("Label_color_R", {128, 48, 90, 22}, Qt::red, true);
  Label_color_G = NewLabel("Label_color_G", {128, 70, 90, 22}, QColor(0, 128, 0), true);
  Label_color_B = NewLabel("Label_color_B", {128, 92, 90, 22}, Qt::blue, true);
  Label_Color_Y = NewLabel("Label_Color_Y", {128, 114, 90, 22}, Qt::black, true);
  Label_CCT = NewLabel("Label_CCT", {222, 48, 104, 22}, Qt::black, false);
  Label_XYZ_X = NewLabel("Label_XYZ_X", {222, 70, 104, 22}, Qt::black, false);
  Label_XYZ_Y = NewLabel("Label_XYZ_Y", {222, 92, 104, 22}, Qt::black, false);
  Label_XYZ_Z = NewLabel("Label_XYZ_Z", {222, 114, 104, 22}, Qt::black, false);

  // Timer1 is started only by ShowPicker and stopped by ClosePicker.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // These defaults read the real screen; they can be swapped for scripted readers after
  // construction.
  ReadCursorPosition = ScreenCursorPosition;
  ReadScreenPixel = ScreenPixel;
  WorkAreaAt = ScreenWorkArea;
}

// The colour goes into the WindowText role of the label's own palette, so each label keeps its
// colour independently.
QLabel* TForm_color_picker::NewLabel(const QString& name, QRect place, QColor colour, bool bold) {
  auto* label = new QLabel(this);
  label->setObjectName(name);
  label->setGeometry(place);
  QFont font = label->font();
  font.setBold(bold);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

void TForm_color_picker::ShowPicker() {
  // The first tick after showing places the picker, wherever the pointer is.
  LastPosition.reset();
  // The readout runs before show(), so the window appears already filled and placed beside the
  // pointer rather than at its last position.
  Timer1Timer();
  show();
  raise();
  TakeKeyboard();
  Timer1->start();
}

void TForm_color_picker::ClosePicker() {
  Timer1->stop();
  hide();
}

void TForm_color_picker::TakeKeyboard() {
  // The window is activated so that key events reach keyPressEvent and keyReleaseEvent; a mouse
  // press calls this again after the user has typed elsewhere.
  activateWindow();
  setFocus(Qt::ActiveWindowFocusReason);
}

void TForm_color_picker::mousePressEvent(QMouseEvent* event) {
  TakeKeyboard();
  QWidget::mousePressEvent(event);
}

// Moving along with the pointer leaves the keyboard where it is: the user
// may be typing in another program meanwhile.
void TForm_color_picker::Timer1Timer() {
  const std::optional<QPoint> position = ReadCursorPosition();
  // The position check comes before the screen read, so a pointer that has not moved costs no
  // pixel read and changes nothing.
  if (!position || position == LastPosition) return;
  LastPosition = position;

  const std::optional<QColor> pixel = ReadScreenPixel(*position);
  if (pixel) {
    const int r = pixel->red(), g = pixel->green(), b = pixel->blue();
    Shape1->SetFill(QColor(r, g, b));
    // Each channel swatch shows its channel alone, with the other two set to zero.
    Shape_R->SetFill(QColor(r, 0, 0));
    Shape_G->SetFill(QColor(0, g, 0));
    Shape_B->SetFill(QColor(0, 0, b));
    ShowTexts(PickerReadoutTexts(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
  } else {
    // No colour rather than a wrong one, and no figures for the log.
    for (ColourSwatch* swatch : {Shape1, Shape_R, Shape_G, Shape_B}) swatch->SetFill(std::nullopt);
    ShowTexts(PickerFailureTexts(ScreenPixelFailure()));
  }
  // The move and the coordinate label happen in both branches, so the window keeps following the
  // pointer even when the pixel cannot be read.
  move(PickerWindowPosition(*position, size(), WorkAreaAt(*position)));
  Label_XY->setText(Fmt("x:%4d y:%4d", position->x(), position->y()));
}

void TForm_color_picker::ShowTexts(const PickerTexts& texts) {
  Label_Lab->setText(texts.lab);
  Label_color_R->setText(texts.R);
  Label_color_G->setText(texts.G);
  Label_color_B->setText(texts.B);
  Label_Color_Y->setText(texts.Y);
  Label_CCT->setText(texts.cct);
  Label_XYZ_X->setText(texts.X);
  Label_XYZ_Y->setText(texts.XyzY);
  Label_XYZ_Z->setText(texts.Z);
}

PickerTexts TForm_color_picker::Captions() const {
  // The captions are read back from the labels, so Space and Ctrl+C log exactly what is on show,
  // failure texts included.
  return {Label_Lab->text(),   Label_color_R->text(), Label_color_G->text(),
          Label_color_B->text(), Label_Color_Y->text(), Label_CCT->text(),
          Label_XYZ_X->text(), Label_XYZ_Y->text(),   Label_XYZ_Z->text()};
}

// Ctrl+C is C pressed with Ctrl held, also when Ctrl is let go a moment
// before C.
void TForm_color_picker::keyPressEvent(QKeyEvent* event) {
  // Only the first, non-repeated press of C records whether Ctrl was held.
  if (event->key() == Qt::Key_C && !event->isAutoRepeat())
    controlAtCPress_ = event->modifiers().testFlag(Qt::ControlModifier);
  QWidget::keyPressEvent(event);
}

void TForm_color_picker::keyReleaseEvent(QKeyEvent* event) {
  // A key held down repeats its release; the key is handled once, when it
  // is let go.
  if (event->isAutoRepeat()) return;
  Qt::KeyboardModifiers modifiers = event->modifiers();
  // For example, Ctrl down, C down (flag set), Ctrl up, C up: the release carries no Ctrl, but the
  // flag adds it and the copy runs. The flag is then cleared so that a later plain C is not taken
  // for Ctrl+C.
  if (event->key() == Qt::Key_C) {
    if (controlAtCPress_) modifiers |= Qt::ControlModifier;
    controlAtCPress_ = false;
  }
  FormKeyUp(event->key(), modifiers);
}

void TForm_color_picker::FormKeyUp(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_Escape) {
    // The picker closes before the owner's hook runs; the hook is optional.
    ClosePicker();
    if (EscapeReleased) EscapeReleased();
  } else if (key == Qt::Key_Space) {
    // Space appends one line to the log, while Ctrl+C appends each line that PickerCopyLines
    // returns.
    log_.Append(PickerSpaceLine(Captions()));
  } else if (key == Qt::Key_C && (modifiers & Qt::ControlModifier)) {
    for (const QString& line : PickerCopyLines(Captions())) log_.Append(line);
  }
}
