// The colour commands: the conversions of the MISC menu, the
// colour-difference demonstrations, the patch SNR and average colour with its
// marks beside the crop area, and the cursor colour readout.
#include "app/colour/colour_commands.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "app/shell/screen_pixel.h"
#include "app/shell/workspace.h"
#include "base/error.h"
#include "base/numbers.h"
#include "colour/colour_report.h"
#include "colour/patch_stats.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"

namespace {

// The integer in an edit box, or the toolkit's conversion error.
int EditInteger(const QLineEdit* edit) {
  // ParseInt32 fills value only on success; on failure SnipviewError quotes the box's text. The
  // caller reads R, G and B in turn, so the first bad box stops the command before anything is
  // logged.
  int value = 0;
  if (!ParseInt32(edit->text(), value))
    throw SnipviewError(QStringLiteral("'%1' is not a valid integer value").arg(edit->text()));
  return value;
}

// The secondary windows during which the mask pane shows no colour hint.
bool ColourToolWindowVisible() {
  // Only visible windows count. The picker window sets the object name "Form_color_picker" itself
  // when it is built.
  for (const QWidget* window : QApplication::topLevelWidgets())
    if ((window->objectName() == "Form_Grouping" || window->objectName() == "Form_color_picker") &&
        window->isVisible())
      return true;
  return false;
}

// The pen and the brush both take the colour, so the outline matches the inside. These canvas
// settings are not restored afterwards, so later drawing on the pane inherits them.
void FillPaneRect(ImagePane& pane, int x1, int y1, int x2, int y2, PackedColor colour) {
  PaneCanvas& canvas = pane.Canvas();
  canvas.pen.color = colour;
  canvas.brush.color = colour;
  canvas.brush.style = BrushStyle::Solid;
  canvas.Rectangle(x1, y1, x2, y2);
}

// A size of zero or below leaves the canvas font at whatever size it already had.
void SetFontSize(PaneCanvas& canvas, int size) {
  if (size > 0) canvas.font.setPointSize(size);
}

}  // namespace

// Each entry gives the menu path, the caption, the object name and the handler. The SNR action
// sits both in the menu and in PopupMenu2 with the same handler. "Also_Mark_Gray_on_Screen" has no
// handler of its own; Action_SNR_WIKIExecute looks it up by object name and reads its checked
// state.
std::vector<MenuCommand> ColourCommands::MenuTable() {
  const QString inspection = "Test Area > Image Inspection";
  const QString deltas = inspection + " > Delta C00 E00 E94...";
  const QString colourInspection = inspection + " > Color Inspection";
  return {
      {"MISC", "RGB_to_Lab", "RGBtoLab1", Call(this, &ColourCommands::RGBtoLab1Click)},
      {"MISC", "L-a-b_to_RGB (37.986 13.555 14.059)", "LabtoRGB1", Call(this, &ColourCommands::LabtoRGB1Click)},
      {deltas, "Delta E00 Lab-Lab", "DeltaE00LabLab1", Call(this, &ColourCommands::DeltaE00LabLab1Click)},
      {deltas, "DeltaE94 Lab-Lab", "DeltaE94LabLab1", Call(this, &ColourCommands::DeltaE94LabLab1Click)},
      {deltas, "DeltaC00 Lab-Lab", "DeltaC00LabLab1", Call(this, &ColourCommands::DeltaC00LabLab1Click)},
      {inspection, "Delta_Color_Array_calc (color distance)", "DeltaColorArraycalc1",
       Call(this, &ColourCommands::DeltaColorArraycalc1Click)},
      {colourInspection, "SNR wiki(  20log10(sum_ avg/sum_delta)  )", "Action_SNR", Call(this, &ColourCommands::Action_SNRExecute)},
      {colourInspection, "Also Mark Gray value  on Screen", "Also_Mark_Gray_on_Screen", nullptr, {}, {}, true,
       false},
      {"PopupMenu2", "SNR (  20log10(sum_ avg/sum_delta)  )", "Action_SNR_popup", Call(this, &ColourCommands::Action_SNRExecute)},
      {"PopupMenu2", "SNR_WIKI (20log 10(avg/stdev))", "Action_SNR_WIKI", Call(this, &ColourCommands::Action_SNR_WIKIExecute)},
      {"PopupMenu2", "Fill &Avg Color to Image1 Original position", "FillAvgColortoImage1Originalposition1",
       Call(this, &ColourCommands::FillAvgColortoImage1Originalposition1Click)},
  };
}

ColourCommands::ColourCommands(Workspace& workspace) : CommandSet(workspace, "ColourCommands") {
  Button_SNR_WIKI = w_.AddButton("Button_SNR_WIKI", "Color SNR/AVG/CCT/HSL/HSV ",
                                 Call(this, &ColourCommands::Action_SNR_WIKIExecute));
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
  // Each of the three up-down boxes starts at 20.
  for (UpDownEdit* upDown : {w_.UpDown_R, w_.UpDown_G, w_.UpDown_B}) upDown->setValue(20);

  Timer_get_any_color = new QTimer(this);
  Timer_get_any_color->setObjectName("Timer_get_any_color");
  Timer_get_any_color->setInterval(500);
  connect(Timer_get_any_color, &QTimer::timeout, this, [this] { Timer_get_any_colorTimer(); });
  // The timer readout reads the real pointer and screen by default; both readers are public
  // members and can be replaced after construction.
  ReadCursorPosition = ScreenCursorPosition;
  ReadScreenPixel = ScreenPixel;
  w_.Shape1->setToolTip("Click here to pick color / Double-click to active color picker form");
  w_.Shape1->installEventFilter(this);

  w_.Hooks().measurements[MeasurementId::Snr].rerunAfterCrop = [this] {
    // The crop area must hold at least two pixels: 1×1 gives 1 and is skipped, while 2×1 gives 2
    // and runs the measurement.
    if (w_.CropWidth * w_.CropHeight > 1) Action_SNR_WIKIExecute();
  };
  // Every pointer move over a pane reads the picture's own pixel; releasing Escape stops the timer
  // readout.
  w_.Hooks().pointerMoved.push_back([this] { PanePixelReadout(); });
  w_.Hooks().escapeReleased.push_back([this] { Timer_get_any_color->stop(); });
}

// Presses on the colour swatch Shape1; a double click arrives as its own
// event.
bool ColourCommands::eventFilter(QObject* watched, QEvent* event) {
  // Only presses and double clicks on Shape1 are consumed, returning true so Shape1 gets no
  // default handling of them. Every other event passes on.
  if (watched != w_.Shape1) return false;
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  Shape1MouseDown(mouse->button(), event->type() == QEvent::MouseButtonDblClick);
  return true;
}

// ---------------------------------------------------------------- conversions

void ColourCommands::RGBtoLab1Click() {
  const int r = EditInteger(w_.Edit_R);
  const int g = EditInteger(w_.Edit_G);
  const int b = EditInteger(w_.Edit_B);
  LogRgbToLab(w_, r, g, b);
}

// Converts the fixed constant kLabToRgbColour; the edit boxes are not read.
void ColourCommands::LabtoRGB1Click() { LogLabToRgb(w_, kLabToRgbColour); }

// ---------------------------------------------------------------- colour differences

void ColourCommands::DeltaE00LabLab1Click() { LogDeltaE00(w_, kDeltaDemoFirst, kDeltaDemoSecond); }

// All three difference measures use the same pair kDeltaDemoFirst and kDeltaDemoSecond, so their
// logged results compare directly.
void ColourCommands::DeltaE94LabLab1Click() { LogDeltaE94(w_, kDeltaDemoFirst, kDeltaDemoSecond); }

void ColourCommands::DeltaC00LabLab1Click() { LogDeltaC00(w_, kDeltaDemoFirst, kDeltaDemoSecond); }

void ColourCommands::DeltaColorArraycalc1Click() { LogDeltaColorArray(w_, DeltaDemoList()); }

// ---------------------------------------------------------------- patch statistics

void ColourCommands::Action_SNRExecute() {
  // With no ready crop pane the command returns silently and leaves LastMeasurement as it was.
  if (!w_.CropPaneReady()) return;
  LogSnrAbsDev(w_, w_.Snipview->Buffer());
  // A new crop area re-runs the fuller SNR_WIKI measurement.
  w_.LastMeasurement = MeasurementId::Snr;
}

void ColourCommands::Action_SNR_WIKIExecute() {
  if (!w_.CropPaneReady()) return;
  // The mask pane is reset whenever its displayed size differs from the main pane's. The swatch
  // band is placed from the crop origin in Image1's coordinates and drawn onto Image2, so the two
  // panes must match.
  if (w_.Image2->DisplayedWidth() != w_.Image1->DisplayedWidth() ||
      w_.Image2->DisplayedHeight() != w_.Image1->DisplayedHeight())
    ResetMaskPane(*w_.Image1, *w_.Image2);
  // The previous patch's L*a*b* is handed to LogSnrWiki together with the crop pane's buffer.
  const PatchColour patch = LogSnrWiki(w_, w_.Snipview->Buffer(), LastPatchLab);
  w_.LastMeasurement = MeasurementId::Snr;

  const int x0 = w_.CropOrigin.x();
  const int y0 = w_.CropOrigin.y();
  const SnrWikiMarks marks = SnrWikiMarksFor(patch.average, x0, y0, w_.CropWidth, w_.CropHeight);
  // If no command carries that object name, the swatch band is drawn instead of the grey mark.
  const QAction* markGrey = w_.Command("Also_Mark_Gray_on_Screen");
  if (markGrey && markGrey->isChecked()) {
    // The grey average just below the crop area, which gets a red frame.
    PaneCanvas& canvas = w_.Image1->Canvas();
    SetFontSize(canvas, marks.fontSize);
    canvas.pen.color = marks.markerColour;
    // "%3.1f" prints the grey average with one decimal, for example an L of 53.24 as "53.2". The
    // frame is 2 pixels wide.
    canvas.TextOut(x0, y0 + w_.CropHeight, Fmt("%3.1f", patch.average.L));
    DrawRect(*w_.Image1, x0, y0, x0 + w_.CropWidth, y0 + w_.CropHeight, clRed, 2);
  } else {
    // Red, green, blue and grey of the averages in a band above the area.
    SetFontSize(w_.Image2->Canvas(), marks.fontSize);
    // The four rectangles and their colours come pairwise from marks.swatches and
    // marks.swatchColours at the same index.
    for (int i = 0; i < 4; ++i) {
      const auto& s = marks.swatches[i];
      FillPaneRect(*w_.Image2, s.left, s.top, s.right, s.bottom, marks.swatchColours[i]);
    }
  }
}

void ColourCommands::FillAvgColortoImage1Originalposition1Click() {
  TRGBGray_double snr, average;
  // Throws when the crop buffer is too small for the statistics. Otherwise each channel average is
  // rounded, for example 127.6, 64.4 and 200.2 give 128, 64 and 200.
  if (!PatchSnrStdDev(w_.Snipview->Buffer(), snr, average)) throw SnipviewError(kArrayTooSmall);
  const PackedColor colour = PackColor(static_cast<int>(Round(average.R)), static_cast<int>(Round(average.G)),
                                       static_cast<int>(Round(average.B)));
  const int x0 = w_.CropOrigin.x();
  const int y0 = w_.CropOrigin.y();
  // The crop rectangle on the main image is painted over with that single colour.
  FillPaneRect(*w_.Image1, x0, y0, x0 + w_.CropWidth, y0 + w_.CropHeight, colour);
}

// ---------------------------------------------------------------- cursor colour readout

void ColourCommands::Timer_get_any_colorTimer() { CursorColorReadout(); }

void ColourCommands::CursorColorReadout() {
  const std::optional<QPoint> position = ReadCursorPosition();
  // With no readable pointer, an unmoved pointer or an unreadable pixel, the labels keep their
  // previous reading. The unmoved-pointer check comes before the screen read.
  if (!position) return;
  // The labels change only when the pointer has moved.
  if (*position == LastCursorColorPos) return;
  const std::optional<QColor> pixel = ReadScreenPixel(*position);
  if (!pixel) return;
  ShowCursorColour(*pixel, *position);
}

void ColourCommands::PanePixelReadout() {
  const ImagePane* pane = w_.PointedPane;
  // Nothing is shown unless a pane is under the pointer and PointedPixel lies inside its buffer.
  if (!pane || !pane->Buffer().rect().contains(w_.PointedPixel)) return;
  const std::optional<QPoint> position = ReadCursorPosition();
  if (!position) return;
  // The pixel is taken from the buffer row and split into its channels, so marks drawn over the
  // pane do not change the reading.
  const PackedColor c = PackTriple(Row(pane->Buffer(), w_.PointedPixel.y())[w_.PointedPixel.x()]);
  ShowCursorColour(QColor(PackedRed(c), PackedGreen(c), PackedBlue(c)), *position);
}

// The swatch, the three colour labels, the pointer's screen position and,
// while the swatch's timer runs, the mask's hint. The timer then leaves
// this reading alone until the pointer moves.
void ColourCommands::ShowCursorColour(const QColor& colour, QPoint screenPosition) {
  // Both readouts record the position here, which is what the timer compares against.
  LastCursorColorPos = screenPosition;
  // QColor channels lie in 0..255, so the narrowing casts keep their values.
  const auto r = static_cast<uint8_t>(colour.red());
  const auto g = static_cast<uint8_t>(colour.green());
  const auto b = static_cast<uint8_t>(colour.blue());
  QPalette palette = w_.Shape1->palette();
  palette.setColor(QPalette::Window, QColor(r, g, b));
  w_.Shape1->setPalette(palette);
  const CursorColourTexts texts = CursorColourReadoutTexts(r, g, b);
  w_.Label_color->setText(texts.color);
  w_.LabelLab->setText(texts.lab);
  w_.Label_CIEXYZ->setText(texts.xyz);
  // The screen position label changes only while the main window lacks focus.
  if (!w_.Window()->hasFocus())
    w_.Label_Cursor_Pos->setText(Fmt("x:%3d y:%3d", screenPosition.x(), screenPosition.y()));
  // While the timer is off, or while the grouping or picker window is visible, the hint is cleared
  // with an empty string.
  const bool showHint = Timer_get_any_color->isActive() && !ColourToolWindowVisible();
  w_.Image2->SetHint(showHint ? texts.hint : QString());
}

void ColourCommands::Shape1MouseDown(Qt::MouseButton button, bool doubleClick) {
  // The picker opens only if the hook is set, and this happens for any mouse button.
  if (doubleClick && w_.Hooks().showColourPicker) w_.Hooks().showColourPicker();
  // Only the left button toggles the timer. A left double click arrives as press, release, double
  // click, so it toggles twice and leaves the timer as it was.
  if (button != Qt::LeftButton) return;
  if (Timer_get_any_color->isActive())
    Timer_get_any_color->stop();
  else
    Timer_get_any_color->start();
}
