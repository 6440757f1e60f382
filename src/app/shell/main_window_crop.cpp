// The crop area: chosen with the right mouse button on the mask pane, moved
// and resized with the keys and the joystick pad, committed into the crop
// pane; and the zoom of the panes.
#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "app/shell/joystick_pad.h"
#include "app/shell/main_window.h"
#include "app/shell/virtual_keys.h"
#include "panes/pane_ops.h"

namespace {

// The key code of a Qt key.
int VirtualKeyOf(int qtKey) {
  // Modifier, Escape and arrow keys get the program's own key codes; every other key keeps only
  // the low byte of its Qt code, which is also what DragModeKey stores.
  switch (qtKey) {
    case Qt::Key_Shift: return kVkShift;
    case Qt::Key_Control: return kVkControl;
    case Qt::Key_Alt: return kVkAlt;
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_Down: return kVkDown;
    default: return qtKey & 0xFF;
  }
}

// Every code from kVkLeft up to kVkDown counts as an arrow, so the four arrow codes must lie in
// that range.
bool IsArrow(int virtualKey) { return virtualKey >= kVkLeft && virtualKey <= kVkDown; }

int RoundToInt(double value) { return static_cast<int>(Round(value)); }

// Scale Up multiplies the window's scale by this, Scale Down divides by it,
// so that one step up and one down return exactly to where they started.
constexpr double kWindowScaleStep = 1.2;
// The step range -4 to 8 bounds the window scale between 1.2^-4 ≈ 0.48 and 1.2^8 ≈ 4.30.
constexpr int kLeastWindowScaleStep = -4;
constexpr int kMostWindowScaleStep = 8;

// Buffer pixels per displayed pixel of a pane (1 for a pane without size).
double BufferPerScreenPixel(const ImagePane& pane) {
  // The ratio uses widths only. For example, a 2000-pixel-wide buffer shown 500 pixels wide gives
  // 4.0; dividing by zero is avoided by returning 1.
  return pane.DisplayedWidth() > 0 ? static_cast<double>(pane.BufferWidth()) / pane.DisplayedWidth()
                                   : 1.0;
}

}  // namespace

// Each entry gives the menu it goes in, its caption, its command name and its handler, and
// optionally a shortcut and a tip; BuildMenus turns the list into actions.
std::vector<MenuCommand> TForm_Main::CropAreaCommands() {
  return {
      {"&View", "1:1( Actual Size) (Click Mouse Middle Button)", "N111", Call(this, &TForm_Main::N111Click)},
      {"&View", "Fit in Image1 and 2", "fitin1", Call(this, &TForm_Main::fitin1Click)},
      {"&View", "Scale Up x1.2 (Alt+Scroller)", "Action_scaleby_up", Call(this, &TForm_Main::Action_scaleby_upExecute),
       {}, "Scale the window and its fonts up by 1.2, as far as the screen allows"},
      {"&View", "Scale Down x0.8 (Alt+Scroller)", "Action_scaleby_down",
       Call(this, &TForm_Main::Action_scaleby_downExecute), {},
       "Scale the window and its fonts down by 1/1.2, undoing one Scale Up exactly"},
      {"&View", "Crop_45x90_center", "Action_Crop_45x90_center", Call(this, &TForm_Main::Action_Crop_45x90_centerExecute),
       QKeySequence("Ctrl+F2")},
      {"&View", "Crop_90x45_center", "Action_Crop_90x45_center", Call(this, &TForm_Main::Action_Crop_90x45_centerExecute),
       QKeySequence("Shift+F2")},
      {"&View", "Crop_22x46_center", "Action_Crop_22x46_center", Call(this, &TForm_Main::Action_Crop_22x46_centerExecute)},
      {"&View", "Crop_46x22_center", "Action_Crop_46x22_center", Call(this, &TForm_Main::Action_Crop_46x22_centerExecute),
       QKeySequence("Shift+F1")},
      {"PopupMenu2", "Fit in (Snipview)", "fitincrop1", Call(this, &TForm_Main::fitincrop1Click)},
      {"PopupMenu2", "crop50p", "crop50p1", Call(this, &TForm_Main::crop50p1Click)},
  };
}

// ---------------------------------------------------------------- mask pane mouse

void TForm_Main::Image2MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int X, int Y,
                                 bool doubleClick) {
  // RightButtonDown stays set until CommitCrop sees the right button's release, so the moves in
  // between drag the crop area.
  if (button == Qt::RightButton) RightButtonDown = true;
  // A double click copies the colour under the mouse into the R, G and B controls. The pane
  // position is divided by the fitted scale r: a 1000x800 buffer shown at 500x400 gives r = 0.5,
  // so a click at (100, 50) reads pixel (200, 100).
  if (doubleClick && Image1->BufferWidth() > 0 && Image1->BufferHeight() > 0) {
    const double r = std::min(static_cast<double>(Image1->DisplayedWidth()) / Image1->BufferWidth(),
                              static_cast<double>(Image1->DisplayedHeight()) / Image1->BufferHeight());
    const PackedColor c = Image1->Canvas().Pixel(static_cast<int>(Trunc(X / r)), static_cast<int>(Trunc(Y / r)));
    // Only a non-negative colour reaches the controls.
    if (c >= 0) {
      UpDown_R->setValue(PackedRed(c));
      UpDown_G->setValue(PackedGreen(c));
      UpDown_B->setValue(PackedBlue(c));
    }
  }
  // The middle button returns the main pane to 1:1 and wipes the mask. It runs every
  // workspaceReset hook, clears the status text and the point list, and finally warps the cursor
  // back onto the same pane position, now scrolled.
  if (button == Qt::MiddleButton) {
    ShowActualSize(*Image1);
    ShowMainRate();
    ResetMaskPane(*Image1, *Image2);
    for (const auto& reset : hooks_.workspaceReset) reset();
    Image2->SetHint(QString());
    StatusPanel1->clear();
    PointList.clear();
    ShowMainRate();
    ShowImageSize();
    QCursor::setPos(ScrollBox1->viewport()->mapToGlobal(
        QPoint(X - ScrollBox1->HorzPosition(), Y - ScrollBox1->VertPosition())));
  }
  // On a right press the origin is first taken in pane pixels; the first drag move replaces it
  // with a buffer pixel.
  if (RightButtonDown) {
    CropOrigin = QPoint(X, Y);
    Label2->setText(Fmt("org x:%3d y:%3d", X, Y));
  }
}

void TForm_Main::Image2MouseMove(Qt::KeyboardModifiers, int X, int Y) {
  // Pane pixels become buffer pixels here; with c = 2, the pane point (100, 40) is buffer pixel
  // (200, 80). CurrentPoint is the point that the P key records.
  const double c = BufferPerScreenPixel(*Image2);
  const int x = RoundToInt(X * c);
  const int y = RoundToInt(Y * c);
  CurrentPoint = QPoint(x, y);
  if (RightButtonDown) {
    // The first move with the right button held starts the drag and sets the origin where the
    // mouse is now.
    if (!CropDragging) {
      CropDragging = true;
      CropOrigin = QPoint(x, y);
      Label2->setText(Fmt("org x:%3d y:%3d", x, y));
    } else {
      // The size changes only once the mouse is more than 3 pixels from the origin on that axis,
      // so jitter keeps the previous size. Dragging left or up gives a negative width or height.
      if (std::abs(x - CropOrigin.x()) > 3) CropWidth = x - CropOrigin.x();
      if (std::abs(y - CropOrigin.y()) > 3) CropHeight = y - CropOrigin.y();
      const double aspect = CropHeight == 0 ? 0.0 : std::fabs(static_cast<double>(CropWidth) / CropHeight);
      Label_size->setText(Fmt("%d*%d x:y=%3.2f", CropWidth, CropHeight, aspect));
      DrawCropFrame(x, y);
      // Keep the mouse inside the visible part, 60 pixels from the edges.
      const int margin = 60;
      // The view auto-scrolls so the mouse stays 60 pane pixels inside the visible part. Example:
      // at position 0, a 400-wide box and X = 350, 340 < 350, so the box scrolls to 350 - 400 + 60
      // = 10.
      if (ScrollBox1->HorzPosition() + ScrollBox1->width() - margin < X)
        ScrollBox1->SetHorzPosition(X - ScrollBox1->width() + margin);
      if (ScrollBox1->VertPosition() + ScrollBox1->height() - margin < Y)
        ScrollBox1->SetVertPosition(Y - ScrollBox1->height() + margin);
      if (X < ScrollBox1->HorzPosition() + margin) ScrollBox1->SetHorzPosition(X - margin);
      if (Y < ScrollBox1->VertPosition() + margin) ScrollBox1->SetVertPosition(Y - margin);
    }
  }
  // The readouts treat the position as one on Image1; the wheel zoom keeps Image2 the same size
  // and place as Image1.
  Image1MouseMove(X, Y);
  if (!Image2->Hint().isEmpty()) QToolTip::showText(QCursor::pos(), Image2->Hint(), Image2);
}

void TForm_Main::Image2MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y) {
  // Mouse releases arrive in pane pixels; CommitCrop converts them itself.
  CommitCrop(button, shift, X, Y, false);
}

void TForm_Main::DrawCropFrame(int ex, int ey) {
  // The frame is drawn in buffer pixels, and s converts back to pane pixels for scrolling. The pen
  // is s pixels wide, rounded, but at least 2: s = 3.4 gives 3, and s = 1.2 gives 2.
  const float s = static_cast<float>(BufferPerScreenPixel(*Image1));
  PaneCanvas& canvas = Image2->Canvas();
  // A white mask is fully transparent: this wipes every earlier mark.
  canvas.brush = {clWhite, BrushStyle::Solid};
  canvas.pen.style = Qt::NoPen;
  canvas.FillRect(0, 0, Image2->BufferWidth(), Image2->BufferHeight());
  const int penWidth = RoundToInt(s) > 1 ? RoundToInt(s) : 2;
  canvas.pen = {clRed, penWidth, Qt::SolidLine, PenMode::Copy};
  canvas.Rectangle(CropOrigin.x(), CropOrigin.y(), ex, ey);
  // Keep the frame's corner in view, 30 pixels from the edges.
  if (ex / s > ScrollBox1->width() + ScrollBox1->HorzPosition() - 30)
    ScrollBox1->SetHorzPosition(RoundToInt(ex / s - ScrollBox1->width()) + 30);
  if (ey / s > ScrollBox1->height() + ScrollBox1->VertPosition() - 30)
    ScrollBox1->SetVertPosition(RoundToInt(ey / s) - ScrollBox1->height() + 30);
}

void TForm_Main::CommitCrop(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y,
                            bool releasePointInBufferPixels) {
  // When releasePointInBufferPixels is true (from Action_crap_moveExecute), the mouse and button
  // handling is skipped and the point is used as given.
  QPoint release(X, Y);
  if (!releasePointInBufferPixels) {
    if (button == Qt::RightButton) RightButtonDown = false;
    const double c = BufferPerScreenPixel(*Image2);
    // A release at the very pane point the press stored, with no drag between, is a click. The
    // area's corner moves to the clicked buffer pixel, and CropWidth and CropHeight stay as they
    // were.
    if (QPoint(X, Y) == CropOrigin && !CropDragging) {
      // A click without a drag: the area moves to the clicked pixel.
      CropOrigin = QPoint(RoundToInt(X * c), RoundToInt(Y * c));
      release = CropOrigin + QPoint(RoundToInt(CropWidth * c), RoundToInt(CropHeight * c));
      CropDragging = true;
    } else {
      release = QPoint(RoundToInt(X * c), RoundToInt(Y * c));
    }
    // Nothing is committed after a release without a drag, or while the right button is still
    // held, for example when another button is released mid-drag.
    if (!CropDragging || RightButtonDown) return;
  }
  CropDragging = false;
  // A release closer than 2 buffer pixels to the origin on either axis moves the origin onto the
  // release point.
  if (std::abs(release.x() - CropOrigin.x()) < 2 || std::abs(release.y() - CropOrigin.y()) < 2)
    CropOrigin = release;
  const int x0 = CropOrigin.x();
  const int y0 = CropOrigin.y();
  // The area is cut from the main image into the crop pane, the frame is redrawn, the cut is made
  // 24-bit, and the crop pane is fitted to its box; CropRate is the fit scale the hint shows.
  CropToPane(*Image1, *Snipview, x0, y0, x0 + CropWidth, y0 + CropHeight);
  DrawCropFrame(x0 + CropWidth, y0 + CropHeight);
  NormalizeTo24Bit(*Snipview);
  CropRate = FitPaneInBox(*Snipview);
  Snipview->SetHint(Fmt("%3.2f%%", CropRate * 100));
  // An area with zero width or height is not marked committed, although the hooks below still run.
  if (CropWidth != 0 && CropHeight != 0) cropAreaCommitted_ = true;
  CommitWorkspaceHooks(shift);
}

// The committed crop area, cut to the new main image's size, is cut again
// from it, so that the next capture is measured at the same place. False,
// with the crop area gone, when none was committed or none of it lies on
// the new image.
bool TForm_Main::RecutCropArea() {
  // A negative size is turned into a normal rectangle first: origin (100, 50) with width -40 gives
  // left 60 and width 40. The rectangle is then clipped to the new image, so x 600 with width 80
  // on a 640-wide image keeps 40.
  const QRect area = QRect(std::min(CropOrigin.x(), CropOrigin.x() + CropWidth),
                           std::min(CropOrigin.y(), CropOrigin.y() + CropHeight), std::abs(CropWidth),
                           std::abs(CropHeight))
                         .intersected(QRect(0, 0, Image1->BufferWidth(), Image1->BufferHeight()));
  // Without a committed area, or with none of it on the image, the size drops to 0 so that later
  // cuts and moves start empty.
  if (!cropAreaCommitted_ || area.isEmpty()) {
    cropAreaCommitted_ = false;
    CropWidth = 0;
    CropHeight = 0;
    return false;
  }
  CropOrigin = area.topLeft();
  CropWidth = area.width();
  CropHeight = area.height();
  CropToPane(*Image1, *Snipview, area.left(), area.top(), area.left() + CropWidth, area.top() + CropHeight);
  DrawCropFrame(area.left() + CropWidth, area.top() + CropHeight);
  NormalizeTo24Bit(*Snipview);
  CropRate = FitPaneInBox(*Snipview);
  Snipview->SetHint(Fmt("%3.2f%%", CropRate * 100));
  return true;
}

// The crop pane is current unless its buffer still has the cache key recorded in staleCropKey_,
// which is the start-up picture or a cut from an earlier main image.
bool TForm_Main::CropPaneCurrent() const { return Snipview->Buffer().cacheKey() != staleCropKey_; }

// Commands that measure the crop pane call this, and the user is told in the log why nothing
// happened.
bool TForm_Main::CropPaneReady() {
  if (CropPaneCurrent()) return true;
  Append("drag a crop area first");
  return false;
}

// Every cropCommitted hook gets the modifiers first. Only then is the last measurement rerun, and
// only if it registered a rerunAfterCrop callback.
void TForm_Main::CommitWorkspaceHooks(Qt::KeyboardModifiers shift) {
  for (const auto& follow : hooks_.cropCommitted) follow(shift);
  const auto measurement = hooks_.measurements.find(LastMeasurement);
  if (measurement != hooks_.measurements.end() && measurement->second.rerunAfterCrop)
    measurement->second.rerunAfterCrop();
}

// The keys, the joystick pad and the centred crops move the area through here. It shifts the
// origin, keeps the far corner on the mask buffer, and commits at once in buffer pixels.
void TForm_Main::Action_crap_moveExecute(int dx, int dy) {
  CropDragging = true;
  CropOrigin += QPoint(dx, dy);
  const int w = Image2->BufferWidth();
  const int h = Image2->BufferHeight();
  int ex = CropOrigin.x() + CropWidth;
  // Example: w = 640, origin x 600, width 80 and dx 10 give ex = 690, clamped to 639, and the
  // origin becomes 559. An ex exactly equal to w is left as it is.
  if (ex < 0) {
    ex = 0;
  } else if (ex > w) {
    ex = w - 1;
  }
  int ey = CropOrigin.y() + CropHeight;
  if (ey < 0) {
    ey = 0;
  } else if (ey > h) {
    ey = h - 1;
  }
  // The origin is recomputed from the clamped corner, never below 0, so an area wider than the
  // image shrinks to fit.
  CropOrigin = QPoint(std::max(0, ex - CropWidth), std::max(0, ey - CropHeight));
  DrawCropFrame(ex, ey);
  CommitCrop(Qt::NoButton, Qt::NoModifier, ex, ey, true);
}

// ---------------------------------------------------------------- readouts and labels

// The pointer readouts over a pane: its pane pixel and its buffer pixel.
void TForm_Main::ShowPointerReadout(const ImagePane& pane, int X, int Y) {
  // An empty pane shows nothing. r is the fitted scale of the tighter axis, and a pane pixel
  // divided by r gives the buffer pixel that the pointerMoved hooks read through PointedPane and
  // PointedPixel.
  if (pane.BufferWidth() <= 0 || pane.BufferHeight() <= 0) return;
  const double r = std::min(static_cast<double>(pane.DisplayedWidth()) / pane.BufferWidth(),
                            static_cast<double>(pane.DisplayedHeight()) / pane.BufferHeight());
  if (r <= 0) return;
  PointedPane = &pane;
  PointedPixel = QPoint(static_cast<int>(Trunc(X / r)), static_cast<int>(Trunc(Y / r)));
  Label_crop_xy->setText(Fmt("x:%3d y:%3d", X, Y));
  Label_crop_image_xy->setText(Fmt("x:%3d y:%3d", PointedPixel.x(), PointedPixel.y()));
  for (const auto& readout : hooks_.pointerMoved) readout();
}

void TForm_Main::Image1MouseMove(int X, int Y) { ShowPointerReadout(*Image1, X, Y); }

void TForm_Main::SnipviewMouseMove(int X, int Y) { ShowPointerReadout(*Snipview, X, Y); }

// MainRate is displayed width over buffer width: 1000 pixels shown at 250 give 25.00%.
void TForm_Main::ShowMainRate() {
  if (Image1->BufferWidth() <= 0) return;
  MainRate = static_cast<double>(Image1->DisplayedWidth()) / Image1->BufferWidth();
  Label_rate->setText(Fmt("%3.2f%%", MainRate * 100));
}

void TForm_Main::ShowImageSize() {
  Label_size->setText(Fmt("Size: %4d*%4d", Image1->BufferWidth(), Image1->BufferHeight()));
  // The zoom too, as the workspace promises: the wheel zoom starts from it.
  ShowMainRate();
}

// ---------------------------------------------------------------- crop pane mouse

void TForm_Main::SnipviewMouseDown(Qt::MouseButton button, int, int) {
  // The middle button shows the crop pane at 1:1, so CropRate becomes 1 and its hint reads 100%.
  if (button != Qt::MiddleButton) return;
  Snipview->SetDisplayedSize(Snipview->BufferWidth(), Snipview->BufferHeight());
  CropRate = 1;
  Snipview->SetHint("100.00%");
}

// The fit scale returned here is not stored, so CropRate and the hint keep their last values.
void TForm_Main::SnipviewDblClick() { FitPaneInBox(*Snipview); }

// ---------------------------------------------------------------- keys

bool TForm_Main::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
  // DragModeKey holds the pressed key until any key is released.
  const int virtualKey = VirtualKeyOf(key);
  DragModeKey = virtualKey & 0xFF;
  // While 1 is held the mask is hidden; while 2 is held the main pane is hidden and the mask is
  // opaque. FormKeyUp undoes both.
  if (key == Qt::Key_1) Image2->hide();
  if (key == Qt::Key_2) {
    Image1->hide();
    Image2->SetTransparent(false);
  }
  // P records the last buffer pixel the mouse was over on the mask pane and tells every pointAdded
  // hook.
  if (key == Qt::Key_P) {
    PointList.append(CurrentPoint);
    for (const auto& added : hooks_.pointAdded) added();
  }
  // Keys other than arrows are never used up here, so they still reach the focused control.
  if (!IsArrow(virtualKey)) return false;

  // Holding one arrow counts its auto-repeats, and the Ctrl step grows with them: the first press
  // moves 1 pixel, the third repeat 4. Key release resets the count.
  if (virtualKey == LastArrowKey) {
    ++ArrowRepeatCount;
  } else {
    ArrowRepeatCount = 0;
    LastArrowKey = virtualKey;
  }
  const bool ctrl = shift.testFlag(Qt::ControlModifier);
  const bool shiftHeld = shift.testFlag(Qt::ShiftModifier);
  // Plain arrows keep their usual meaning; only Ctrl and Shift turn them into crop-area keys.
  if (!ctrl && !shiftHeld) return false;
  Chart1->setFocus();  // arrows then no longer move the focus between controls
  // Ctrl moves the area, and Shift resizes it in steps of 3 pixels. Left and Up shrink it, never
  // below 10; Right and Down grow it. With both modifiers held, both happen.
  if (ctrl) {
    const int n = ArrowRepeatCount + 1;
    const QPoint step = virtualKey == kVkLeft ? QPoint(-n, 0)
                        : virtualKey == kVkUp ? QPoint(0, -n)
                        : virtualKey == kVkRight ? QPoint(n, 0)
                                                 : QPoint(0, n);
    Action_crap_moveExecute(step.x(), step.y());
  }
  if (shiftHeld) {
    constexpr int kStep = 3;
    constexpr int kSmallest = 10;
    if (virtualKey == kVkLeft) CropWidth = std::max(kSmallest, CropWidth - kStep);
    if (virtualKey == kVkUp) CropHeight = std::max(kSmallest, CropHeight - kStep);
    if (virtualKey == kVkRight) CropWidth += kStep;
    if (virtualKey == kVkDown) CropHeight += kStep;
    // A move by nothing clamps the resized area to the image and commits it.
    Action_crap_moveExecute(0, 0);
  }
  return true;
}

void TForm_Main::FormKeyUp(int key, Qt::KeyboardModifiers shift) {
  if (key == Qt::Key_1) Image2->show();
  if (key == Qt::Key_2) {
    Image1->show();
    Image2->SetTransparent(true);
  }
  ArrowRepeatCount = 0;
  DragModeKey = 0;
  if (key == Qt::Key_Escape) {
    for (const auto& escape : hooks_.escapeReleased) escape();
    Image2->SetHint(QString());
  }
  // Ctrl+C and Ctrl+V act on release, copying or pasting the main image.
  if (shift.testFlag(Qt::ControlModifier) && key == Qt::Key_C) CopyMainImageToClipboard();
  if (shift.testFlag(Qt::ControlModifier) && key == Qt::Key_V) PasteClipboardToMainImage();
}

// ---------------------------------------------------------------- joystick pad

void TForm_Main::Chart1MouseDown() {
  // Pressing the pad starts the timer at 100 ms; Chart1Scroll then sets its pace from the offset.
  Timer1->setInterval(100);
  Timer1->start();
}

void TForm_Main::Chart1Scroll() {
  // The offsets are rounded to whole pixels. The timer's interval is 300 ms divided by their
  // combined size: offsets 2 and -1 give 3 steps and 100 ms, and 10 steps give 30 ms.
  const double dx = RoundToInt(Chart1->HorizontalOffset());
  const double dy = RoundToInt(Chart1->VerticalOffset());
  Label1->setText(Fmt("x:%2.0f, Y:%2.0f", dx, dy));
  const int steps = RoundToInt(std::fabs(dx) + std::fabs(dy));
  if (steps <= 0) {
    Timer1->stop();
  } else {
    Timer1->setInterval(RoundToInt(300.0 / steps));
    Timer1->start();
  }
}

// Each tick moves the area by the pad's current offsets, so a larger deflection moves both further
// and more often.
void TForm_Main::Timer1Timer() {
  Timer1->stop();
  const int dx = RoundToInt(Chart1->HorizontalOffset());
  const int dy = RoundToInt(Chart1->VerticalOffset());
  if (dx != 0 || dy != 0) Action_crap_moveExecute(dx, dy);
  Timer1->start();
}

// Releasing the pad stops the movement and resets the offset label.
void TForm_Main::Chart1MouseUp() {
  Timer1->stop();
  Label1->setText(Fmt("x:%2d, Y:%2d", 0, 0));
}

// ---------------------------------------------------------------- view commands

void TForm_Main::N111Click() {
  ShowActualSize(*Image1);
  ShowActualSize(*Image2);
}

void TForm_Main::fitin1Click() {
  FitPaneInBox(*Image1);
  FitPaneInBox(*Image2);
}

void TForm_Main::fitincrop1Click() { FitPaneInBox(*Snipview); }

void TForm_Main::Action_scaleby_upExecute() { ScaleWindowSteps(1); }

void TForm_Main::Action_scaleby_downExecute() { ScaleWindowSteps(-1); }

// At step 0 the current window size and the right splitter pane's width are stored as the unscaled
// sizes; if the splitter does not have two panes, Panel1's width is used.
void TForm_Main::ScaleWindowSteps(int steps) {
  // Every step starts from the sizes the window had at scale 1, so that
  // it returns to them exactly whatever the screen or the window manager
  // made of the steps between.
  if (windowScaleStep_ == 0) {
    unscaledWindowSize_ = size();
    const QList<int> sizes = Splitter1->sizes();
    unscaledRightWidth_ = sizes.size() == 2 ? sizes[1] : Panel1->width();
  }
  const int previous = windowScaleStep_;
  // A step clamped onto the current one does nothing: at step 8 another Scale Up returns here.
  const int step = std::clamp(previous + steps, kLeastWindowScaleStep, kMostWindowScaleStep);
  if (step == previous) return;
  ApplyWindowScale(step);
  // Only growing is undone when the controls no longer fit; shrinking is always kept.
  if (steps > 0 && !WindowFitsOnScreen()) {
    ApplyWindowScale(previous);
    StatusPanel1->setText("The window cannot grow further on this screen.");
  }
}

void TForm_Main::ApplyWindowScale(int step) {
  windowScaleStep_ = step;
  // The font is the base size times the scale; a base of 9 points at step 2 gives 9 × 1.44 = 12.96
  // points.
  windowScale_ = std::pow(kWindowScaleStep, step);
  QFont scaled = font();
  scaled.setPointSizeF(baseFontPointSize_ * windowScale_);
  setFont(scaled);
  ApplyScaledSizes();
  // The layouts take the new fonts before the window's least size is asked.
  SettleLayouts();
  // The window grows no larger than the screen it is on, frame included.
  QSize size((unscaledWindowSize_ * windowScale_).toSize());
  const QRect available = AvailableScreenArea();
  // The window's frame decorations are taken off the available area, so that the whole frame fits
  // on the screen.
  if (!available.isEmpty()) size = size.boundedTo(available.size() - (frameGeometry().size() - geometry().size()));
  resize(size);
  SettleLayouts();
  // The right panel gets its unscaled width times the scale, and the left side gets what remains
  // after the splitter handle.
  const int right = RoundToInt(unscaledRightWidth_ * windowScale_);
  Splitter1->setSizes({std::max(0, size.width() - right - Splitter1->handleWidth()), right});
  if (available.isEmpty()) return;
  // Kept whole on the screen.
  const QRect frame = frameGeometry();
  // The frame is pushed back onto the screen. The max keeps the clamp valid when the frame is
  // wider or taller than the screen, which leaves it at the top-left edge.
  move(std::clamp(frame.left(), available.left(), std::max(available.left(), available.right() - frame.width() + 1)),
       std::clamp(frame.top(), available.top(), std::max(available.top(), available.bottom() - frame.height() + 1)));
}

void TForm_Main::SettleLayouts() {
  // Layout requests still waiting in the queue are processed now, so the sizes read next already
  // reflect the new fonts.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (layout()) layout()->activate();
}

// Whether the controls at their least sizes fit on the screen.
bool TForm_Main::WindowFitsOnScreen() const {
  // Without a screen area there is nothing to check against, so every size fits.
  const QRect available = AvailableScreenArea();
  if (available.isEmpty()) return true;
  const QSize room = available.size() - (frameGeometry().size() - geometry().size());
  // The window was just asked for no more than the room: when it is larger,
  // its controls would not fit in less.
  const QSize least = minimumSizeHint().expandedTo(minimumSize()).expandedTo(size());
  return least.width() <= room.width() && least.height() <= room.height();
}

// The middle half of the crop pane replaces its picture: 200x100 keeps x 50 to 150 and y 25 to 75.
void TForm_Main::crop50p1Click() {
  const int w = Snipview->BufferWidth();
  const int h = Snipview->BufferHeight();
  CropToPane(*Snipview, *Snipview, w / 4, h / 4, w / 4 + w / 2, h / 4 + h / 2);
}

// The area is centred on the mask buffer: a 45x90 area on 640x480 starts at (298, 195). The move
// by nothing then clamps and commits it, and the Sfr measurement is also rerun directly.
void TForm_Main::CenteredCrop(int width, int height) {
  CropOrigin = QPoint(Image2->BufferWidth() / 2 - width / 2, Image2->BufferHeight() / 2 - height / 2);
  CropWidth = width;
  CropHeight = height;
  Action_crap_moveExecute(0, 0);
  const auto sfr = hooks_.measurements.find(MeasurementId::Sfr);
  if (sfr != hooks_.measurements.end() && sfr->second.rerunAfterCrop) sfr->second.rerunAfterCrop();
}

void TForm_Main::Action_Crop_45x90_centerExecute() { CenteredCrop(45, 90); }
void TForm_Main::Action_Crop_90x45_centerExecute() { CenteredCrop(90, 45); }
void TForm_Main::Action_Crop_22x46_centerExecute() { CenteredCrop(22, 46); }
void TForm_Main::Action_Crop_46x22_centerExecute() { CenteredCrop(46, 22); }

// ---------------------------------------------------------------- wheel

bool TForm_Main::FormMouseWheel(int delta, QPoint mouseScreen, Qt::KeyboardModifiers shift) {
  // Alt with the wheel scales the window instead of zooming, one step per event; a delta of zero
  // counts as down.
  if (shift.testFlag(Qt::AltModifier)) {
    ScaleWindowSteps(delta <= 0 ? -1 : 1);
    return true;
  }
  bool used = false;
  // Both panes may zoom on one event. The mask pane is resized and moved with the main pane so the
  // overlay stays on it.
  if (WheelZoomPane(delta, mouseScreen, *ScrollBox1, *Image1, MainRate, Image1->BufferWidth(),
                    Image1->BufferHeight())) {
    Image2->SetDisplayedSize(Image1->DisplayedWidth(), Image1->DisplayedHeight());
    Image2->move(Image1->pos());
    Label_rate->setText(Fmt("%3.2f%%", MainRate * 100));
    used = true;
  }
  if (WheelZoomPane(delta, mouseScreen, *ScrollBox2, *Snipview, CropRate, Snipview->BufferWidth(),
                    Snipview->BufferHeight())) {
    Snipview->SetHint(Fmt("%3.2f%%", CropRate * 100));
    used = true;
  }
  return used;
}

// ---------------------------------------------------------------- clean mark

void TForm_Main::Button4Click() {
  // The clean-mark button wipes the mask and the log and forgets the last measurement and the
  // recorded points, so no measurement is rerun after the next crop.
  ResetMaskPane(*Image1, *Image2);
  Clear();
  LastMeasurement = MeasurementId::None;
  PointList.clear();
}
