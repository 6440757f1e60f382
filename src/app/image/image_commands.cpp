// The whole-image commands: turns, flips, grey, invert, difference, gamma,
// black-and-white, pixel arithmetic, merge, blank images, rolling, mouse
// strokes and the small tools of the MISC menu.
#include "app/image/image_commands.h"

#include <QAction>
#include <QBitmap>
#include <QMenu>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "app/shell/workspace.h"
#include "base/ini_file.h"
#include "base/numbers.h"
#include "imaging/buffer_ops.h"
#include "imaging/float_hex.h"
#include "imaging/image_ops.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"
#include "regions/group_table.h"

namespace {

// The caption under which a blank picture is shown as loaded.
const QString kNewImage = QStringLiteral("New image");

// The strokes RecognizeStroke may report for the mask pane or its scroll box, each one a turn or a
// flip of the main image.
const std::vector<StrokeGesture> kMaskPaneStrokes = {
    StrokeGesture::SemiCircleLeft, StrokeGesture::SemiCircleRight, StrokeGesture::ChevronUp,
    StrokeGesture::ChevronDown,    StrokeGesture::ChevronLeft,     StrokeGesture::ChevronRight};
// The only strokes RecognizeStroke may report for the crop pane and its scroll box.
const std::vector<StrokeGesture> kCropPaneStrokes = {StrokeGesture::LeftDown, StrokeGesture::RightDown};

// A frameless window over the desktop with an outlined rectangle and a text,
// at desktop coordinates. Only its drawn pixels take the mouse: a click
// there closes it, clicks elsewhere reach the desktop below. It closes by
// itself after |milliseconds|, or with the window that owns it.
class DesktopDrawing : public QWidget {
 public:
  DesktopDrawing(QWidget* owner, int milliseconds)
      : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                           Qt::X11BypassWindowManagerHint),
        drawing_(Draw()) {
    setObjectName("DesktopText");
    // Closing, by timer or by click, deletes the widget.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    // Showing it does not take the focus from the application's window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Placed at the primary screen's top-left corner, or at (0, 0) with no screen, and sized to
    // the 240 by 80 drawing.
    setGeometry(QRect(screen ? screen->geometry().topLeft() : QPoint(), drawing_.size()));
    setMask(QBitmap::fromImage(drawing_.createAlphaMask()));
    // The timer belongs to this widget, so it is dropped if the widget goes first.
    QTimer::singleShot(milliseconds, this, &QWidget::close);
  }

 protected:
  // The translucent background keeps the drawing's transparent pixels see-through.
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, drawing_); }
  void mousePressEvent(QMouseEvent*) override { close(); }

 private:
  // The outline (10, 20)-(200, 50) and "Test here" at (20, 20) in bold
  // 20-point lime Courier New, on a transparent ground.
  static QImage Draw() {
    // 240 by 80 holds both the outline, up to pixel (199, 49), and the text box, up to (239, 79).
    QImage image(240, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
    painter.drawRect(QRect(QPoint(10, 20), QPoint(198, 48)));  // pixels 10..199, 20..49
    QFont font("Courier New", 20, QFont::Bold);
    // If Courier New is missing, the hint picks another monospace font.
    font.setStyleHint(QFont::Monospace);
    painter.setFont(font);
    painter.setPen(QColor(0, 255, 0));
    painter.drawText(QRect(20, 20, 220, 60), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Test here"));
    return image;
  }

  QImage drawing_;
};

QString TableRowLine(const TColor_group_Row& row) {
  QString line;
  // Each value gets a space and a 3-wide field: {5, 42, 100} gives "   5  42 100".
  for (int32_t value : row) line += Fmt(" %3d", value);
  return line;
}

void AppendTable(ResultLog& log, const TColor_group_Array& table) {
  for (const TColor_group_Row& row : table) log.Append(TableRowLine(row));
}

// The settings section from which ReadGestureModifiers reads "Modifier".
const QString kGestureSection = QStringLiteral("Mouse gestures");

// "Ctrl", "Shift+Alt", ... as keyboard modifiers; nothing for a text that
// names none or names another key.
std::optional<Qt::KeyboardModifiers> ParseModifiers(const QString& text) {
  const std::pair<const char*, Qt::KeyboardModifier> names[] = {
      {"ctrl", Qt::ControlModifier}, {"shift", Qt::ShiftModifier}, {"alt", Qt::AltModifier}, {"meta", Qt::MetaModifier}};
  Qt::KeyboardModifiers modifiers;
  // Parts are trimmed and lower-cased, so " Ctrl + SHIFT " parses; a repeated name sets the same
  // flag again.
  for (const QString& part : text.split('+')) {
    const QString name = part.trimmed().toLower();
    const auto found = std::find_if(std::begin(names), std::end(names), [&](const auto& n) { return name == n.first; });
    // One unknown part spoils the whole text: "Ctrl+A" and "Ctrl+" (an empty last part) both give
    // nothing.
    if (found == std::end(names)) return std::nullopt;
    modifiers |= found->second;
  }
  return modifiers;
}

// Names come in the fixed order Ctrl, Shift, Alt, Meta whatever order was read: "shift+ctrl"
// becomes "Ctrl+Shift"; no modifiers give an empty text.
QString ModifierNames(Qt::KeyboardModifiers modifiers) {
  QStringList names;
  if (modifiers & Qt::ControlModifier) names << "Ctrl";
  if (modifiers & Qt::ShiftModifier) names << "Shift";
  if (modifiers & Qt::AltModifier) names << "Alt";
  if (modifiers & Qt::MetaModifier) names << "Meta";
  return names.join('+');
}

}  // namespace

// Each caption is passed whole to ParseImageSizeName, and its position names the action: the third
// entry becomes Action_Image_size_color3.
const QStringList ImageCommands::kImageSizeEntries = {
    "1: 720p = 1280 x 720 (HD)",       "2: 1080p = 1920 x 1080 (Full HD)", "3: 1440p = 2560 x 1440 (Quad HD)",
    "4: 2160p = 3840 x 2160 (4K)",     "5: 8K (7680x4320)",                "6: A5 600 DPI (4961x3425)",
    "7: A4 600 DPI ( 7016 x 4961)",
};

ImageCommands::ImageCommands(Workspace& workspace) : CommandSet(workspace, "ImageCommands") {
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
  // generateDouble yields values from 0 up to but not including 1; the member can be replaced to
  // feed other numbers to multiarraysortingtest1Click.
  Random = [] { return QRandomGenerator::global()->generateDouble(); };
  // The modifiers must be read before DescribeGestures writes them into the tips.
  ReadGestureModifiers();
  DescribeGestures();
  // The hook's return value tells whether the event was taken as part of a stroke.
  w_.Hooks().paneMouse.push_back([this](QObject* pane, const QMouseEvent& event) { return StrokeMouse(pane, event); });
  // Strokes that begin beside the picture, on the scroll boxes.
  w_.ScrollBox1->viewport()->installEventFilter(this);
  w_.ScrollBox2->viewport()->installEventFilter(this);
}

std::vector<MenuCommand> ImageCommands::MenuTable() {
  const QString image = "&Image";
  const QString calc = "Test Area > Image Calc";
  const QString sizes = image + " > Create a  Image Size";
  std::vector<MenuCommand> table = {
      {image, "Rotate Clockwise 90", "Action_rotate_R_90", Call(this, &ImageCommands::Action_rotate_R_90Execute)},
      {image, "Rotate CounterClockwise 90", "Action_Rotate_L_90", Call(this, &ImageCommands::Action_Rotate_L_90Execute)},
      {image, "Flip Horizontal", "Action_Flip_H", Call(this, &ImageCommands::Action_Flip_HExecute)},
      {image, "Flip Vertical", "Action_Flip_v", Call(this, &ImageCommands::Action_Flip_vExecute)},
      {image, "image1 to Gray Scale", "image1toGrayScale1", Call(this, &ImageCommands::image1toGrayScale1Click)},
      {image, "invert image1", "invertimage11", Call(this, &ImageCommands::invertimage11Click)},
      {image, "Reverse_Color", "Action_Reverse_color", Call(this, &ImageCommands::Action_Reverse_colorExecute)},
      {image, "gamma image1  0.8 (Darker)", "gammaimage_08", [this] { gammaimage_XX_Click(8); }},
      {image, "gamma image1 1", "gammaimage_10", [this] { gammaimage_XX_Click(10); }},
      {image, "gamma image1  1.2 (brighter)", "gammaimage_12", [this] { gammaimage_XX_Click(12); }},
      {image, " image2 Gamma 0.5", "Gamma05toimage21", Call(this, &ImageCommands::Gamma05toimage21Click)},
      {image, "black_white image1 100", "balckwhite1", Call(this, &ImageCommands::balckwhite1Click)},
      {image, "black_white image1 160", "blackwhiteimage11901", Call(this, &ImageCommands::blackwhiteimage11901Click)},
      {image, "clean image1", "cleanimage11", Call(this, &ImageCommands::cleanimage11Click)},
      {image, "Rolling 45 deg", "RollingDEG1", Call(this, &ImageCommands::RollingDEG1Click)},
      {image, "Rolling -45 deg", "RollingN45deg1", Call(this, &ImageCommands::RollingN45deg1Click)},
      {calc, "Calc images: Image1 * snipview", "CalcimagesImage1snipview1",
       Call(this, &ImageCommands::CalcimagesImage1snipview1Click)},
      {calc, "Calc images: Image1 - snipview", "CalcimagesImage1snipview2",
       Call(this, &ImageCommands::CalcimagesImage1snipview2Click)},
      {calc, "Calc images: Image1 + snipview", "CalcimagesImage1snipview3",
       Call(this, &ImageCommands::CalcimagesImage1snipview3Click)},
      {calc, "Calc images: Image1 xor snipview", "CalcimagesImage1xorsnipview1",
       Call(this, &ImageCommands::CalcimagesImage1xorsnipview1Click)},
      {calc, "Calc images: Image1 > snipview", "CalcimagesImage1snipview4",
       Call(this, &ImageCommands::CalcimagesImage1snipview4Click)},
      {calc, "Calc images: Image1 < snipview", "CalcimagesImage1snipview5",
       Call(this, &ImageCommands::CalcimagesImage1snipview5Click)},
      {calc, "Merge Image1 + image2", "Action_merge_image1and2", Call(this, &ImageCommands::Action_merge_image1and2Execute)},
      {"PopupMenu2", "Rotate Snipview 90", "roteate901", Call(this, &ImageCommands::roteate901Click)},
      {"PopupMenu2", "Rotate Snipview 180", "Rotate1801", Call(this, &ImageCommands::Rotate1801Click)},
      {"PopupMenu2", "Rotate Snipview 270 (Right 90)", "Rotate270Right901", Call(this, &ImageCommands::Rotate270Right901Click)},
      {"PopupMenu2", "flip Snipview Vertical (left - right)", "flipVertical1", Call(this, &ImageCommands::flipVertical1Click)},
      {"PopupMenu2", "flip Snipview Horizontal (up and down)", "flip_horizontal", Call(this, &ImageCommands::flip_horizontalClick)},
      {"PopupMenu2", "snipview to Gray Scale", "snipviewtoGrayScale1", Call(this, &ImageCommands::snipviewtoGrayScale1Click)},
      {"PopupMenu2", "Reverse_Color (reverse image1's image && shown on here)", "Action_Reverse_color_popup",
       Call(this, &ImageCommands::Action_Reverse_colorExecute)},
      {"MISC", "hex to float", "hextofloat1", Call(this, &ImageCommands::hextofloat1Click)},
      {"MISC", "float 3.x to hex", "hex0x41F3D968tofloat1", Call(this, &ImageCommands::hex0x41F3D968tofloat1Click)},
      {"MISC", "multi_array_sorting_test", "multiarraysortingtest1", Call(this, &ImageCommands::multiarraysortingtest1Click)},
      {"MISC", "Draw_text_on_desktop", "Action_draw_text_on_desktop",
       Call(this, &ImageCommands::Action_draw_text_on_desktopExecute)},
      {"MISC", "test Rectangle", "test2", Call(this, &ImageCommands::test2Click)},
  };
  // The caption is captured by value, so each entry keeps its own size text.
  for (int i = 0; i < kImageSizeEntries.size(); ++i) {
    const QString caption = kImageSizeEntries[i];
    table.push_back({sizes, caption, QString("Action_Image_size_color%1").arg(i + 1),
                     [this, caption] { Action_Image_size_colorExecute(caption); }});
  }
  return table;
}

// ---------------------------------------------------------------- turns and flips

void ImageCommands::TurnMainAndMask(void (*turn)(PixelBuffer&)) {
  // Main image and mask get the same turn so their pixels stay aligned.
  for (ImagePane* pane : {w_.Image1, w_.Image2}) {
    turn(pane->Buffer());
    pane->Changed();
    // After a quarter turn width and height swap, hence the refit.
    FitPaneInBox(*pane);
  }
  w_.ShowImageSize();
}

// Quarter turns pass |fit| true since the size swaps; flips keep the size and pass false.
void ImageCommands::TurnCropPane(void (*turn)(PixelBuffer&), bool fit) {
  turn(w_.Snipview->Buffer());
  w_.Snipview->Changed();
  if (fit) FitPaneInBox(*w_.Snipview);
}

void ImageCommands::Action_rotate_R_90Execute() { TurnMainAndMask(RotateBufferRight90); }
void ImageCommands::Action_Rotate_L_90Execute() { TurnMainAndMask(RotateBufferLeft90); }
void ImageCommands::Action_Flip_HExecute() { TurnMainAndMask(FlipBufferRows); }
void ImageCommands::Action_Flip_vExecute() { TurnMainAndMask(MirrorBufferColumns); }

void ImageCommands::roteate901Click() { TurnCropPane(RotateBufferLeft90, true); }
void ImageCommands::Rotate1801Click() { TurnCropPane(RotateBuffer180, true); }
void ImageCommands::Rotate270Right901Click() { TurnCropPane(RotateBufferRight90, true); }
void ImageCommands::flipVertical1Click() { TurnCropPane(MirrorBufferColumns, false); }
void ImageCommands::flip_horizontalClick() { TurnCropPane(FlipBufferRows, false); }

// ---------------------------------------------------------------- grey, invert, difference, gamma

void ImageCommands::image1toGrayScale1Click() {
  int max = 0, min = 0, milliseconds = 0;
  // The outputs are filled in max, min order but logged as min, max.
  GrayScaleBuffer(w_.Image1->Buffer(), max, min, milliseconds);
  w_.Image1->Changed();
  w_.Append(GrayScaleLine(min, max, milliseconds));
}

void ImageCommands::snipviewtoGrayScale1Click() {
  int max = 0, min = 0, milliseconds = 0;
  // The crop pane's version reports nothing in the log.
  GrayScaleBuffer(w_.Snipview->Buffer(), max, min, milliseconds);
  w_.Snipview->Changed();
}

void ImageCommands::invertimage11Click() {
  InvertImage(w_.Image1->Buffer());
  w_.Image1->Changed();
}

void ImageCommands::Action_Reverse_colorExecute() {
  // The result is written into the crop pane's buffer; on false nothing is repainted.
  if (!DifferenceImage(w_.Image1->Buffer(), w_.Image2->Buffer(), w_.Snipview->Buffer(), 255, 0, w_)) return;
  // The crop pane now holds a picture of the main image's size.
  w_.Snipview->Changed();
  FitPaneInBox(*w_.Snipview);
}

void ImageCommands::gammaimage_XX_Click(int tag) {
  // Tags are tenths of a gamma: 8 gives 0.8, 12 gives 1.2; source and destination are the same
  // buffer.
  GammaImage(w_.Image1->Buffer(), w_.Image1->Buffer(), static_cast<float>(tag) / 10.0f, w_);
  w_.Image1->Changed();
}

void ImageCommands::Gamma05toimage21Click() {
  // The main image is left as it is; the result goes into the mask, whose transparency is then
  // switched off.
  GammaImage(w_.Image1->Buffer(), w_.Image2->Buffer(), 0.5f, w_);
  w_.Image2->Changed();
  w_.Image2->SetTransparent(false);
}

// ---------------------------------------------------------------- black and white, arithmetic, merge

void ImageCommands::BlackWhite(int threshold) {
  // The thresholds used, 100 and 160, fit a byte; the main image is only read, the black-and-white
  // result lands in the crop pane.
  ThresholdImage(w_.Image1->Buffer(), w_.Snipview->Buffer(), static_cast<uint8_t>(threshold));
  w_.Snipview->Changed();
  FitPaneInBox(*w_.Snipview);
}

void ImageCommands::balckwhite1Click() { BlackWhite(100); }
void ImageCommands::blackwhiteimage11901Click() { BlackWhite(160); }

void ImageCommands::Calc(QChar op) {
  // |op| is one of '*', '-', '+', '>', '<' or 'x'; only the mask pane is repainted, as the result
  // lands there.
  if (!CombineImages(w_.Image1->Buffer(), w_.Image2->Buffer(), w_.Snipview->Buffer(), op, w_)) return;
  w_.Image2->Changed();
  w_.Image2->SetTransparent(false);
}

void ImageCommands::CalcimagesImage1snipview1Click() { Calc('*'); }
void ImageCommands::CalcimagesImage1snipview2Click() { Calc('-'); }
void ImageCommands::CalcimagesImage1snipview3Click() { Calc('+'); }
void ImageCommands::CalcimagesImage1snipview4Click() { Calc('>'); }
void ImageCommands::CalcimagesImage1snipview5Click() { Calc('<'); }
void ImageCommands::CalcimagesImage1xorsnipview1Click() { Calc('x'); }

void ImageCommands::Action_merge_image1and2Execute() {
  // The main image is repainted only when MergeMarks reports success.
  if (MergeMarks(w_.Image1->Buffer(), w_.Image2->Buffer(), w_)) w_.Image1->Changed();
}

// ---------------------------------------------------------------- new images, clean, rolling

void ImageCommands::Action_Image_size_colorExecute(const QString& caption) {
  const QSize size = ParseImageSizeName(caption, 600);
  // Both the picture and its mask must fit before either pane changes.
  PixelBuffer picture = AllocatePixelBuffer(size.width(), size.height());
  picture.fill(ToQColor(clWhite));
  AllocatePixelBuffer(size.width(), size.height());
  w_.Image1->SetBuffer(std::move(picture));
  w_.ShowLoadedImage(kNewImage);
  // A blank picture has no file beside which a result could be written.
  w_.CurrentFileName.clear();
  ShowActualSize(*w_.Image1);
  // The mask is given the main pane's displayed size so the two panes stay the same size on
  // screen.
  w_.Image2->SetDisplayedSize(w_.Image1->DisplayedWidth(), w_.Image1->DisplayedHeight());
  w_.ShowImageSize();
}

void ImageCommands::cleanimage11Click() {
  // Filled in place; the mask pane is not touched.
  w_.Image1->Buffer().fill(ToQColor(clWhite));
  w_.Image1->Changed();
}

void ImageCommands::Roll(float degrees) {
  RollImage(w_.Image1->Buffer(), degrees, w_);
  w_.Image1->Changed();
}

void ImageCommands::RollingDEG1Click() { Roll(45); }
void ImageCommands::RollingN45deg1Click() { Roll(-45); }

// ---------------------------------------------------------------- MISC

void ImageCommands::hextofloat1Click() { w_.Append(HexToFloatText("41F3D968")); }

void ImageCommands::hex0x41F3D968tofloat1Click() {
  w_.Append(FloatToHexLine("30.4812"));
  w_.Append(FloatToHexLine("30.1"));
}

void ImageCommands::multiarraysortingtest1Click() {
  // 20 rows of 8 columns; Random() below 1 times 100, rounded, gives 0 to 100, e.g. 0.996 gives
  // 100.
  TColor_group_Array table(20, TColor_group_Row(8));
  for (TColor_group_Row& row : table)
    for (int32_t& value : row) value = static_cast<int32_t>(Round(Random() * 100));
  w_.Append("Original Array");
  AppendTable(w_, table);
  // Bounds are inclusive row indices, 0 to 19 here, and the last argument is the column sorted on.
  SortRowsByColumn(table, 0, static_cast<int>(table.size()) - 1, 0);
  w_.Append("Sort by the first column");
  AppendTable(w_, table);
  SortRowsByColumn(table, 0, static_cast<int>(table.size()) - 1, 1);
  w_.Append("");
  w_.Append("Sort by the second column");
  AppendTable(w_, table);
  w_.SelectLast();
}

void ImageCommands::Action_draw_text_on_desktopExecute() {
  // A drawing still open is closed first, so only the newest stays on screen.
  if (DesktopText) DesktopText->close();
  DesktopText = new DesktopDrawing(w_.Window(), DesktopTextMilliseconds);
  DesktopText->show();
}

void ImageCommands::test2Click() {
  PaneCanvas& canvas = w_.Image2->Canvas();
  // The solid red brush stays on the mask canvas for later drawing.
  canvas.brush.color = clRed;
  canvas.brush.style = BrushStyle::Solid;
  canvas.FillRect(0, 0, 100, 100);
}

// ---------------------------------------------------------------- mouse strokes

void ImageCommands::ScrollBox_Gesture(QObject* sender, StrokeGesture gesture) {
  // |sender| is either a pane or one of the two scroll boxes; a box stands for its pane,
  // ScrollBox1 for the mask and ScrollBox2 for the crop pane.
  ImagePane* pane = qobject_cast<ImagePane*>(sender);
  if (sender == w_.ScrollBox1 || sender == w_.ScrollBox2) {
    w_.Append("scrolling gesture");
    pane = sender == w_.ScrollBox1 ? w_.Image2 : w_.Snipview;
  }
  // Any other sender is ignored without a log line.
  if (!pane) return;
  w_.Append(GestureIdentifier(gesture));
  w_.SelectLast();
  // A stroke on the mask turns the main image; the mask then starts afresh.
  ImagePane& target = pane == w_.Image2 ? *w_.Image1 : *pane;
  // Strokes outside the four groups below change no pixels and leave |changed| false.
  bool changed = true;
  switch (gesture) {
    case StrokeGesture::SemiCircleLeft:
      RotateBufferLeft90(target.Buffer());
      // Turns refit the pane since width and height swap; flips keep the size and skip the refit.
      FitPaneInBox(target);
      w_.Append("Rotate Counterclockwise 90");
      break;
    case StrokeGesture::SemiCircleRight:
      RotateBufferRight90(target.Buffer());
      w_.Append("Rotate Clockwise 90");
      FitPaneInBox(target);
      break;
    case StrokeGesture::ChevronUp:
    case StrokeGesture::ChevronDown:
      w_.Append("Flip Horizontal axis, mirror Vertical");
      FlipBufferRows(target.Buffer());
      break;
    case StrokeGesture::ChevronLeft:
    case StrokeGesture::ChevronRight:
      w_.Append("Flip Vertical axis  mirror Horzontal");
      MirrorBufferColumns(target.Buffer());
      break;
    default:
      changed = false;
  }
  // The target is repainted even when no case matched.
  target.Changed();
  w_.SelectLast();
  // Only a change of the main image resets the mask to match it and refreshes the size display;
  // crop pane turns leave the mask alone.
  if (changed && &target == w_.Image1) {
    ResetMaskPane(*w_.Image1, *w_.Image2);
    w_.ShowImageSize();
  }
}

void ImageCommands::ReadGestureModifiers() {
  // With no settings path or no value, GestureModifiers keeps its starting value.
  if (w_.SettingsPath.isEmpty()) return;
  const QString text = IniFile(w_.SettingsPath).ReadString(kGestureSection, "Modifier", QString()).trimmed();
  if (text.isEmpty()) return;
  if (const auto modifiers = ParseModifiers(text)) {
    GestureModifiers = *modifiers;
  } else {
    // An unreadable value is reported, naming the modifiers still in use.
    w_.Append(QStringLiteral("Settings: \"Modifier\" of [%1] is \"%2\", no keys such as Ctrl or Shift+Alt; %3 is used.")
                  .arg(kGestureSection, text, ModifierNames(GestureModifiers)));
  }
}

// The turns and flips of the Image menu say that a stroke does them too.
void ImageCommands::DescribeGestures() {
  // Ctrl and Shift give "Ctrl+Shift + left-drag"; with no modifiers it reads " + left-drag".
  const QString chord = ModifierNames(GestureModifiers) + " + left-drag";
  const QString tip = "Or draw a stroke with " + chord +
                      " on the picture: ( or ) turns it, a chevron ^ v < > flips it";
  for (const char* name : {"Action_rotate_R_90", "Action_Rotate_L_90", "Action_Flip_H", "Action_Flip_v"}) {
    QAction* action = w_.Command(name);
    if (!action) continue;
    action->setStatusTip(tip);
    action->setToolTip(tip);
    // Each menu showing the action shows tooltips and gets the shorter status tip; a menu holding
    // several of these actions gets the same text each time.
    for (QObject* shown : action->associatedObjects())
      if (auto* menu = qobject_cast<QMenu*>(shown)) {
        menu->setToolTipsVisible(true);
        menu->menuAction()->setStatusTip("Stroke gestures: " + chord + " on the picture");
      }
  }
}

bool ImageCommands::StrokeMouse(QObject* target, const QMouseEvent& event) {
  // buttons() tells what is held during this event, unlike button(), which is only the button that
  // caused it.
  const bool rightHeld = event.buttons() & Qt::RightButton;
  switch (event.type()) {
    case QEvent::MouseButtonPress:
      // All required modifiers must be held, extra ones pass: Ctrl+Shift held with Ctrl required
      // still starts a stroke; any other press during a stroke, such as a right click mid-drag,
      // spoils it.
      if (event.button() != Qt::LeftButton || (event.modifiers() & GestureModifiers) != GestureModifiers) {
        if (strokeTarget_) strokeSpoilt_ = true;
        return false;
      }
      strokeTarget_ = target;
      // Global positions let points from a pane and from its scroll box's viewport share one
      // frame.
      stroke_ = {event.globalPosition()};
      // While the right button defines a crop area, strokes are ignored.
      strokeSpoilt_ = rightHeld;
      return true;
    case QEvent::MouseMove:
      // With no stroke in progress strokeTarget_ is null, so no move is taken.
      if (target != strokeTarget_) return false;
      stroke_ << event.globalPosition();
      // Once spoilt, the stroke stays spoilt until it ends.
      strokeSpoilt_ = strokeSpoilt_ || rightHeld;
      return true;
    case QEvent::MouseButtonRelease:
      // Releases of other buttons are left to other handlers.
      if (target != strokeTarget_ || event.button() != Qt::LeftButton) return false;
      stroke_ << event.globalPosition();
      FinishStroke();
      return true;
    default:
      return false;
  }
}

void ImageCommands::FinishStroke() {
  QObject* target = strokeTarget_;
  const bool spoilt = strokeSpoilt_;
  // The stroke ends before anything else, so later moves add no points, even for a spoilt stroke.
  strokeTarget_ = nullptr;
  if (spoilt) return;
  // The mask pane and its scroll box both stand for the main image.
  const bool onMain = target == w_.Image2 || target == w_.ScrollBox1;
  const auto gesture = RecognizeStroke(stroke_, onMain ? kMaskPaneStrokes : kCropPaneStrokes);
  if (gesture) w_.RunCommand([&] { ScrollBox_Gesture(target, *gesture); });
}

bool ImageCommands::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
  // The filter is installed only on the two viewports, so anything other than the first viewport
  // is the second.
  QObject* box = watched == w_.ScrollBox1->viewport() ? static_cast<QObject*>(w_.ScrollBox1) : w_.ScrollBox2;
  // The three types checked above are all mouse events, so the cast holds.
  return StrokeMouse(box, *static_cast<QMouseEvent*>(event));
}
