/*
 * A comparison window shows two image panes side by side above a row with a gamma slider and two
 * apply buttons. ShowCrop copies a given pane into both panes and then runs TrackBar1Change.
 * TrackBar1Change recomputes the right pane from the left one with the slider's gamma, so gammas
 * never stack. On every resize of the picture panel the splitter is laid out again and both panes
 * are fitted to their boxes. The buttons are only created here; their handlers are connected by
 * whoever owns the window.
 */
#include "app/colour/gamma_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QVBoxLayout>

#include "base/numbers.h"
#include "imaging/image_ops.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"

namespace {

QLabel* BoldLabel(const QString& name, const QString& caption, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// The new pane is returned through the pane reference, so the caller's member is set along with
// the returned box.
ScrollBox* NewPaneBox(const QString& boxName, const QString& paneName, ImagePane*& pane, QWidget* parent) {
  auto* box = new ScrollBox(parent);
  box->setObjectName(boxName);
  pane = new ImagePane;
  pane->setObjectName(paneName);
  box->AddPane(pane);
  return box;
}

}  // namespace

// The picture panel stretches with the window while the 61-pixel control row keeps its height.
// With the initial height of 558, that gives 497 and 61 pixels. FormCreate runs last because it
// needs the panes already built.
TForm_gamma_side_by_side::TForm_gamma_side_by_side(QWidget* mainWindow, ResultLog& log)
    : QWidget(mainWindow, Qt::Window), log_(log) {
  setObjectName("Form_gamma_side_by_side");
  setWindowTitle("Form_gamma_side_by_side");
  setFont(QFont("Segoe UI"));
  resize(1037, 558);
  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setChildrenCollapsible(false);
  Splitter1->addWidget(BuildPanel2());
  Splitter1->addWidget(BuildPanel1());
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  Splitter1->setSizes({558 - 61, 61});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Splitter1);
  FormCreate();
}

QWidget* TForm_gamma_side_by_side::BuildPanel2() {
  Panel2 = new QWidget;
  Panel2->setObjectName("Panel2");
  Splitter2 = new QSplitter(Qt::Horizontal, Panel2);
  Splitter2->setObjectName("Splitter2");
  Splitter2->setChildrenCollapsible(false);
  ScrollBox1 = NewPaneBox("ScrollBox1", "Image1", Image1, Splitter2);
  ScrollBox2 = NewPaneBox("ScrollBox2", "Image2", Image2, Splitter2);
  Splitter2->addWidget(ScrollBox1);
  Splitter2->addWidget(ScrollBox2);
  // Panel2Resize lays the splitter out itself.
  Panel2->installEventFilter(this);
  return Panel2;
}

QWidget* TForm_gamma_side_by_side::BuildPanel1() {
  Panel1 = new QWidget;
  Panel1->setObjectName("Panel1");
  Panel1->setMinimumHeight(61);
  Label2 = BoldLabel("Label2", "Gamma", Panel1);
  TrackBar1 = new QSlider(Qt::Horizontal, Panel1);
  TrackBar1->setObjectName("TrackBar1");
  // Slider values 1..30 map to gammas 0.1..3.0; the starting value of 10 is gamma 1.0, matching
  // Label1's initial "1.0".
  TrackBar1->setRange(1, 30);
  TrackBar1->setValue(10);
  TrackBar1->setPageStep(1);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setTickInterval(1);
  TrackBar1->setMinimumWidth(320);
  Label1 = BoldLabel("Label1", "1.0", Panel1);
  Label1->setMinimumWidth(40);
  Button1 = new QPushButton("Apply to Main Image1", Panel1);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("Apply to Mask Image2", Panel1);
  Button2->setObjectName("Button2");
  auto* row = new QHBoxLayout(Panel1);
  row->addWidget(Label2);
  row->addWidget(TrackBar1);
  row->addWidget(Label1);
  row->addSpacing(20);
  row->addWidget(Button1);
  row->addWidget(Button2);
  row->addStretch();
  connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
  return Panel1;
}

void TForm_gamma_side_by_side::FormCreate() {
  // Both panes are set to 24 bits per pixel, fixed size, the top-left corner and actual size, and
  // both scroll boxes are scrolled back to the origin.
  for (ImagePane* pane : {Image1, Image2}) {
    NormalizeTo24Bit(*pane);
    pane->SetAutoSize(false);
    pane->move(0, 0);
    ShowActualSize(*pane);
  }
  for (ScrollBox* box : {ScrollBox1, ScrollBox2}) {
    box->SetHorzPosition(0);
    box->SetVertPosition(0);
  }
  Image2->Canvas().pen.color = clRed;
}

bool TForm_gamma_side_by_side::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Panel2 && event->type() == QEvent::Resize) Panel2Resize();
  return QWidget::eventFilter(watched, event);
}

void TForm_gamma_side_by_side::Panel2Resize() {
  const int width = Panel2->width();
  Splitter2->setGeometry(Panel2->rect());
  // The left pane gets half the width and the right pane the rest minus the handle. For example, a
  // width of 1037 with a 5-pixel handle gives 518 and 514.
  Splitter2->setSizes({width / 2, width - width / 2 - Splitter2->handleWidth()});
  FitPaneInBox(*Image2);
  FitPaneInBox(*Image1);
}

// The slider value is divided by 10, so 15 gives 1.5.
float TForm_gamma_side_by_side::Gamma() const { return static_cast<float>(TrackBar1->value()) / 10.0f; }

void TForm_gamma_side_by_side::TrackBar1Change() {
  const float gamma = Gamma();
  // "%3.2f" shows two decimals, for example "1.50".
  Label1->setText(Fmt("%3.2f", gamma));
  // The right pane is always rebuilt from the untouched left pane.
  GammaImage(Image1->Buffer(), Image2->Buffer(), gamma, log_);
  Image2->Changed();
}

void TForm_gamma_side_by_side::ShowCrop(const ImagePane& crop) {
  ClonePane(crop, *Image1);
  ClonePane(crop, *Image2);
  FitPaneInBox(*Image1);
  FitPaneInBox(*Image2);
  // Applies the slider's current gamma to the new copy, so the right pane never shows the crop
  // uncorrected.
  TrackBar1Change();
}
