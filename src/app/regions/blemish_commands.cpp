// The blemish and centre-weight commands.
#include "app/regions/blemish_commands.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "app/shell/workspace.h"
#include "base/numbers.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"
#include "regions/centre_weight.h"

namespace {

// The object name under which the band-pass button is created.
const QString kBandPassButton = QStringLiteral("Button_Blemish");  // the button's object name

// The key code of a released key as the log shows it: letters, digits and
// the space bar by their character code, the arrows 37..40.
int KeyCode(const QKeyEvent& event) {
  // Other keys below 256 keep Qt's code, which for letters is the upper-case character code: 'a'
  // gives Qt::Key_A, 65. Keys above that fall back to the platform's native virtual key.
  switch (event.key()) {
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    default: return event.key() < 256 ? event.key() : static_cast<int>(event.nativeVirtualKey());
  }
}

}  // namespace

BlemishCommands::BlemishCommands(Workspace& workspace) : CommandSet(workspace, "BlemishCommands") {
  BuildControls();
  // The controls exist before the menu commands are added.
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
  // A new main image gets its band-pass view again while that view is the
  // last measurement. A crop commit leaves it alone: the crop pane then no
  // longer holds an image of the main image's size.
  w_.Hooks().measurements[MeasurementId::BandPass].refreshAfterLoad = [this] { Button_BlemishClick(); };
}

void BlemishCommands::BuildControls() {
  // The row holds the band slider with its label, which shows the selected band.
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  TrackBar1 = new QSlider(Qt::Horizontal, row);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setRange(0, 255);
  // The slider covers 0..255 and starts at the stored band position.
  TrackBar1->setValue(selection_.position);
  TrackBar1->setTickInterval(10);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  Label3 = new QLabel("40~50~60", row);
  Label3->setObjectName("Label3");
  // As wide as the widest band, so that the track bar keeps its length.
  Label3->setMinimumWidth(Label3->fontMetrics().horizontalAdvance("255~255~255"));
  layout->addWidget(TrackBar1, 1);
  layout->addWidget(Label3);
  w_.AddControlRow(row);
  Button_Blemish = w_.AddButton(kBandPassButton, "Band Pass veiw", Call(this, &BlemishCommands::Button_BlemishClick));
  // The slider and the band-pass up-down both go through TrackBar1Change, so either one recomputes
  // the band.
  connect(TrackBar1, &QSlider::valueChanged, this, [this] { w_.RunCommand(Call(this, &BlemishCommands::TrackBar1Change)); });
  connect(w_.UpDown_bandpass, &QSpinBox::valueChanged, this,
          [this] { w_.RunCommand(Call(this, &BlemishCommands::TrackBar1Change)); });
  // These filters feed eventFilter: focus leaving the button, and key releases on the slider.
  TrackBar1->installEventFilter(this);
  Button_Blemish->installEventFilter(this);
}

std::vector<MenuCommand> BlemishCommands::MenuTable() {
  const QString blemish = "Test Area > Blemish";
  const QString centre = "Test Area > Calc center Weight";
  return {
      {blemish, "Blemish Process", "BlemishProcess1", Call(this, &BlemishCommands::BlemishProcess1Click)},
      {blemish, "Blemish_test  2x2 delta trackbar.pos~255", "Blemishtest2",
       Call(this, &BlemishCommands::Blemishtest2Click)},
      {blemish, "Blemish_test 2x2 delta 6~255", "Blemishtest1", Call(this, &BlemishCommands::Blemishtest1Click)},
      {blemish, "blemish test (1/9 smooth *10 )", "blemishtestorgsmooth51",
       Call(this, &BlemishCommands::blemishtestorgsmooth51Click)},
      {blemish, "blemish test (1/9 smooth *5 )", "blemishtestorgsmooth1",
       Call(this, &BlemishCommands::blemishtestorgsmooth1Click)},
      {blemish, "blemish test (1/9 smooth *2 )", "blemishtestorgsmooth2",
       Call(this, &BlemishCommands::blemishtestorgsmooth2Click)},
      {blemish, "Color variation", "Colorvariation1", Call(this, &BlemishCommands::Colorvariation1Click)},
      {centre, "Center-weight position (>R,G,B)", "Centerweightoffset1",
       Call(this, &BlemishCommands::Centerweightoffset1Click)},
      {centre, "center-weight-position && area_cnt (>60)", "centerweightposition1",
       Call(this, &BlemishCommands::centerweightposition1Click)},
      {centre, "Center-weight offset (by select range)", "Centerweightoffsel_range",
       Call(this, &BlemishCommands::Centerweightoffsel_rangeClick)},
      {centre, "get  Y  weight center  position", "testcenterweight1",
       Call(this, &BlemishCommands::testcenterweight1Click)},
  };
}

bool BlemishCommands::eventFilter(QObject* watched, QEvent* event) {
  // Because false is always returned, the watched widgets still receive every event they are shown
  // here.
  if (watched == Button_Blemish && event->type() == QEvent::FocusOut) Button_BlemishExit();
  if (watched == TrackBar1 && event->type() == QEvent::KeyRelease) {
    const int key = KeyCode(static_cast<QKeyEvent&>(*event));
    w_.RunCommand([this, key] { TrackBar1KeyUp(key); });
  }
  return false;
}

// ---------------------------------------------------------------- band-pass view

void BlemishCommands::ShowBandPass() {
  // The mask pane is reset from the main image before BandPassView writes the band between
  // selection_.start and selection_.end into it.
  ResetMaskPane(*w_.Image1, *w_.Image2);
  BandPassView(w_.Image1->Buffer(), w_.Snipview->Buffer(), w_.Image2->Buffer(), &w_, selection_.start,
               selection_.end);
  w_.Image2->Changed();
}

void BlemishCommands::Button_BlemishClick() {
  // Copying the main image into the crop pane first gives both panes the same width, which
  // TrackBar1Change checks before it redraws.
  ClonePane(*w_.Image1, *w_.Snipview);
  FitPaneInBox(*w_.Snipview);
  w_.LastMeasurement = MeasurementId::BandPass;
  ShowBandPass();
}

void BlemishCommands::Button_BlemishExit() {
  // Another measurement that became the last one in the meantime is left as it is.
  if (w_.LastMeasurement == MeasurementId::BandPass) w_.LastMeasurement = MeasurementId::None;
}

void BlemishCommands::TrackBar1Change() {
  selection_ = SelectBand(TrackBar1->value(), w_.UpDown_bandpass->value());
  Label3->setText(BandLabel(selection_));
  // A redraw happens only while the crop pane still holds an image of the main image's width, that
  // is, after Button_BlemishClick and before a crop commit replaced it.
  if (w_.Image1->BufferWidth() == w_.Snipview->BufferWidth()) ShowBandPass();
}

void BlemishCommands::TrackBar1KeyUp(int key) {
  // Every key release clears the mask and logs the code, padded to two places ("keyup  5", "keyup
  // 38"), but only the space bar, code 32, redraws the band.
  ResetMaskPane(*w_.Image1, *w_.Image2);
  w_.Append(Fmt("keyup %2d", key));
  if (key == 32) ShowBandPass();
}

// ---------------------------------------------------------------- blemish tests

void BlemishCommands::BlemishProcess1Click() {
  ResetMaskPane(*w_.Image1, *w_.Image2);
  const std::optional<int> count = BlemishProcess(w_.Image1->Buffer(), w_.Snipview->Buffer(), w_.Image2->Buffer(),
                                                  w_, selection_.start, selection_.end);
  // When no count comes back, no pane is repainted and the last measurement stays as it was.
  if (!count) return;
  w_.Image1->Changed();
  FitPaneInBox(*w_.Snipview);
  w_.Snipview->Changed();
  w_.Image2->Changed();
  // With band-pass as the last measurement, a newly loaded main image reruns Button_BlemishClick
  // through the hook set in the constructor.
  w_.LastMeasurement = MeasurementId::BandPass;
}

// The slider value is the lower bound of the 2×2 delta range, and 255 is its upper bound.
void BlemishCommands::Blemishtest2Click() { BlockStep(TrackBar1->value()); }
void BlemishCommands::Blemishtest1Click() { BlockStep(6); }

void BlemishCommands::BlockStep(int lo) {
  const BlockStepResult result = BlockStepTest(w_.Image1->Buffer(), w_, lo, 255);
  w_.Image1->Changed();
  ResetMaskPane(*w_.Image1, *w_.Image2);
  // Each mark is a c×c square with a pen c/4 wide: for c = 8, a square from the mark to mark+8
  // drawn 2 pixels wide. The mask is reset after the test, so only these marks appear on it.
  const int c = result.markSize;
  for (const QPoint& mark : result.marks)
    DrawRect(*w_.Image2, mark.x(), mark.y(), mark.x() + c, mark.y() + c, clRed, c / 4);
}

void BlemishCommands::blemishtestorgsmooth51Click() {
  // Only the ten-pass variant fits the crop pane in its box afterwards.
  SmoothingTest(10);
  FitPaneInBox(*w_.Snipview);
}
void BlemishCommands::blemishtestorgsmooth1Click() { SmoothingTest(5); }
void BlemishCommands::blemishtestorgsmooth2Click() { SmoothingTest(2); }

void BlemishCommands::SmoothingTest(int passes) {
  // |passes| is the number of smoothing passes named in the menu captions.
  SmoothingBlemishTest(w_.Image1->Buffer(), w_.Image2->Buffer(), w_.Snipview->Buffer(), passes, w_);
  w_.Image2->Changed();
  w_.Snipview->Changed();
}

void BlemishCommands::Colorvariation1Click() {
  ResetMaskPane(*w_.Image1, *w_.Image2);
  ColourVariation(w_.Image1->Buffer(), w_.Image2->Buffer(), w_);
  w_.Image2->Changed();
}

// ---------------------------------------------------------------- centre weight

void BlemishCommands::Centerweightoffset1Click() { MarkCentre(-1); }
// A threshold of 60 is applied to the R, G and B channels alike; -1 uses the three up-down values.
void BlemishCommands::centerweightposition1Click() { MarkCentre(60); }

// The centre with the up-down thresholds, or |threshold| for all three when
// it is not negative.
void BlemishCommands::MarkCentre(int threshold) {
  const bool fixed = threshold >= 0;
  const std::optional<CentreWeight> found =
      CentreWeightPosition(w_.Image1->Buffer(), fixed ? threshold : w_.UpDown_R->value(),
                           fixed ? threshold : w_.UpDown_G->value(), fixed ? threshold : w_.UpDown_B->value(), w_);
  if (!found) return;
  const QPoint p = found->point;
  // The cross spans 100 pixels to each side: a centre at (500,400) gives a cross from (400,300) to
  // (600,500).
  DrawCrossColored(*w_.Image2, p.x() - 100, p.y() - 100, p.x() + 100, p.y() + 100, clRed, 3);
}

void BlemishCommands::Centerweightoffsel_rangeClick() {
  const std::optional<CentreWeight> found = CentreWeightOffset(
      w_.Image1->Buffer(), w_.UpDown_R->value(), w_.UpDown_G->value(), w_.UpDown_B->value(), w_);
  if (!found) return;
  ImagePane& mask = *w_.Image2;
  // The offset is relative to the main image's centre. In a 1000×800 image with an offset of
  // (30,-20), cx=500 and cy=400, so the point is (530,380).
  const int cx = w_.Image1->BufferWidth() / 2, cy = w_.Image1->BufferHeight() / 2;
  const int x = cx + found->point.x(), y = cy + found->point.y();
  DrawCrossColored(mask, x - 100, y - 100, x + 100, y + 100, clRed, 3);
  DrawCrossColored(mask, cx - 50, cy - 50, cx + 50, cy + 50, clGreen, 3);
  const int r = static_cast<int>(Round(found->radius));
  // Equal dashed squares of the rounded radius are drawn around the image centre in green and
  // around the found point in yellow, so their displacement shows the offset.
  DrawRectOutline(mask, cx - r, cy - r, cx + r, cy + r, clGreen, 2, Qt::DashLine);
  DrawRectOutline(mask, x - r, y - r, x + r, y + r, clYellow, 2, Qt::DashLine);
  PaneCanvas& canvas = mask.Canvas();
  canvas.pen.color = clRed;
  canvas.pen.width = 1;
  // The clear brush makes the ellipse an outline only, so the mask stays visible inside the
  // circle.
  canvas.brush.style = BrushStyle::Clear;
  canvas.Ellipse(x - r, y - r, x + r, y + r);
}

void BlemishCommands::testcenterweight1Click() {
  // Each cross spans x±10 but y+10 to y+30, so it is centred 20 pixels below the row centre rather
  // than on it.
  for (const QPoint& centre : RowCentres(w_.Image1->Buffer(), w_))
    DrawCrossColored(*w_.Image2, centre.x() - 10, centre.y() + 10, centre.x() + 10, centre.y() + 30, clBlue, 1);
}
