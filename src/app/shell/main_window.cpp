/*
 * Builds the main window: the main image with its mask laid over it on the left, and on the right
 * a panel of buttons and readouts, the result log above the crop pane, and the colour labels. The
 * command sets add their buttons, rows and menus through AddButton, AddControlRow and
 * AddMenuCommand while BuildMenus runs. Every handler runs through RunCommand, which turns a
 * SnipviewError into an error prompt. One filter on the whole application routes pane mouse
 * events, drops, keys and the wheel to the window's handlers before the controls see them.
 */
#include "app/shell/main_window.h"

#include <QScreen>
#include <QStandardPaths>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/shell/command_set.h"
#include "app/shell/command_sets.h"
#include "app/shell/joystick_pad.h"
#include "base/error.h"
#include "base/ini_file.h"
#include "base/numbers.h"
#include "panes/image_pane.h"

namespace {

// The crop pane's picture before the first crop: a grey ramp with a frame
// and a cross, 146 x 142 pixels.
PixelBuffer StartPicture() {
  // The ramp runs from 64 at the left edge to 191 at the right: at x = 145 the level is 64 +
  // 145*128/146 = 64 + 127.
  PixelBuffer picture = NewPixelBuffer(146, 142);
  for (int y = 0; y < picture.height(); ++y) {
    RGBTriple* row = Row(picture, y);
    for (int x = 0; x < picture.width(); ++x) {
      const auto level = static_cast<uint8_t>(64 + x * 128 / picture.width());
      row[x] = RGBTriple{level, level, level};
    }
  }
  // The painter draws straight onto the buffer, in red, over the ramp; the -1s keep the frame and
  // the diagonals on the last row and column.
  QPainter painter(&picture);
  painter.setPen(QColor(255, 0, 0));
  painter.drawRect(0, 0, picture.width() - 1, picture.height() - 1);
  painter.drawLine(0, 0, picture.width() - 1, picture.height() - 1);
  painter.drawLine(0, picture.height() - 1, picture.width() - 1, 0);
  return picture;
}

QLabel* NewLabel(const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

// Makes a spin control limited to 0..255 and hands back its line edit through |edit|, so that both
// carry names that findChild can look up.
UpDownEdit* NewUpDown(const QString& name, const QString& editName, QWidget* parent,
                      QLineEdit*& edit) {
  auto* upDown = new UpDownEdit(parent);
  upDown->setObjectName(name);
  upDown->setRange(0, 255);
  edit = upDown->Edit();
  edit->setObjectName(editName);
  return upDown;
}

}  // namespace

// Without given prompts, dialog prompts parented to this window are used.
TForm_Main::TForm_Main(const Options& options, std::unique_ptr<Prompts> prompts, QWidget* parent)
    : QMainWindow(parent),
      prompts_(prompts ? std::move(prompts) : std::make_unique<DialogPrompts>(this)) {
  setObjectName("Form_Main");
  setWindowTitle("Snipview");
  SettingsPath = options.settingsPath;
  RecentFilesPath = options.recentFilesPath;
  // An empty string when xdg-open is not found on the PATH.
  HelpLauncher = QStandardPaths::findExecutable("xdg-open");
  // A window with no screen gives callers an empty rectangle.
  AvailableScreenArea = [this] {
    const QScreen* screen = this->screen();
    return screen ? screen->availableGeometry() : QRect();
  };
  // The layout must come first: the command sets that BuildMenus installs put buttons into the
  // grid and rows that BuildPanel2 makes, and the popup menus that BuildRightPanel makes.
  BuildLayout();
  BuildMenus();
  setAcceptDrops(true);
  // Each widget a file may be dropped on has to accept drops itself; the event filter sees the
  // drops on these widgets first.
  for (QWidget* dropTarget : {static_cast<QWidget*>(Image2), static_cast<QWidget*>(Snipview),
                              ScrollBox1->viewport(), ScrollBox2->viewport()})
    dropTarget->setAcceptDrops(true);
  // Mouse tracking on the log's viewport sends moves even with no button pressed, so they reach
  // the event filter.
  ListBox1->viewport()->setMouseTracking(true);
  // A click on a log line passes its row to ListBox1Click inside RunCommand.
  connect(ListBox1, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { RunCommand([&] { ListBox1Click(ListBox1->row(item)); }); });
  // One filter on the whole application sees the events of every control
  // (panes, drops, hover, log, panel resize, keys and wheel) before them.
  qApp->installEventFilter(this);
  // Runs last, once all controls, menus and command sets exist and the filter is in place.
  FormCreate(options.arguments);
}

TForm_Main::~TForm_Main() {
  // Removed first, so that no event reaches the window through the filter while it is being
  // destroyed.
  qApp->removeEventFilter(this);
  // The command sets go while the workspace they work in is still whole.
  qDeleteAll(findChildren<CommandSet*>(QString(), Qt::FindDirectChildrenOnly));
}

// ---------------------------------------------------------------- layout

void TForm_Main::BuildLayout() {
  resize(1708, 1119);
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  setCentralWidget(Splitter1);

  ScrollBox1 = new ScrollBox(Splitter1);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->horizontalScrollBar()->setSingleStep(75);
  ScrollBox1->verticalScrollBar()->setSingleStep(58);
  Image1 = new ImagePane;
  Image1->setObjectName("Image1");
  Image1->SetStretch(true);
  Image2 = new ImagePane;
  Image2->setObjectName("Image2");
  Image2->SetTransparent(true);
  // White pixels of the mask are see-through, so marks drawn in any other colour show over the
  // main image.
  Image2->SetTransparentColor(clWhite);
  ScrollBox1->AddPane(Image1);
  ScrollBox1->AddPane(Image2);  // laid over Image1, receives the mouse

  Splitter1->addWidget(ScrollBox1);
  Splitter1->addWidget(BuildRightPanel());
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  Splitter1->setChildrenCollapsible(false);
  // The right panel starts 495 pixels wide. With stretch factors 1 and 0, only the image side
  // grows when the window widens, and neither side can be collapsed.
  Splitter1->setSizes({1708 - 495, 495});

  StatusPanel0 = new QLabel;
  StatusPanel0->setObjectName("StatusPanel0");
  StatusPanel1 = new QLabel;
  StatusPanel1->setObjectName("StatusPanel1");
  StatusPanel1->setMinimumWidth(77);
  statusBar()->setObjectName("StatusBar1");
  statusBar()->addWidget(StatusPanel0);
  // StatusPanel1 takes the spare width of the status bar; StatusPanel0 gets a fixed width in
  // ApplyScaledSizes.
  statusBar()->addWidget(StatusPanel1, 1);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // A new QTimer is stopped; once it is started, Timer1Timer runs at every 100 ms tick.
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // The joystick's press, drag and release move the crop area through these three handlers.
  connect(Chart1, &JoystickPad::Pressed, this, [this] { Chart1MouseDown(); });
  connect(Chart1, &JoystickPad::Scrolled, this, [this] { Chart1Scroll(); });
  connect(Chart1, &JoystickPad::Released, this, [this] { Chart1MouseUp(); });
  // The zoom and size labels follow the main image, whatever changed it.
  connect(Image1, &ImagePane::ViewChanged, this, [this] { ShowImageSize(); });
  // Must run after every control it sizes exists, so it comes last in the layout.
  ApplyScaledSizes();
}

// The sizes that do not follow the font by themselves follow the window's
// scale; the log and the crop pane keep a readable least size.
void TForm_Main::ApplyScaledSizes() {
  // E.g. with a window scale of 2.0 the joystick becomes 198 x 202 and the panel's controls are at
  // least 590 wide.
  const auto scaled = [this](int size) { return static_cast<int>(Round(size * windowScale_)); };
  panel2Controls_->setMinimumWidth(scaled(295));
  Chart1->setFixedSize(scaled(99), scaled(101));
  Shape1->setFixedSize(scaled(41), scaled(41));
  StatusPanel0->setFixedWidth(scaled(150));
  constexpr int kLeastLogLines = 6;
  // Six text lines plus the frame on both sides plus 4 pixels; e.g. a line spacing of 17 and a
  // frame of 1 give 102 + 2 + 4 = 108.
  ListBox1->setMinimumHeight(kLeastLogLines * QFontMetrics(ListBox1->font()).lineSpacing() +
                             2 * ListBox1->frameWidth() + 4);
  ScrollBox2->setMinimumHeight(scaled(120));
}

QWidget* TForm_Main::BuildRightPanel() {
  Panel1 = new QWidget;
  Panel1->setObjectName("Panel1");
  auto* panel1Layout = new QVBoxLayout(Panel1);
  panel1Layout->setContentsMargins(0, 0, 0, 0);
  panel1Layout->setSpacing(2);
  panel1Layout->addWidget(BuildPanel2());
  // Only the log and crop splitter takes spare height; Panel2 and Panel3 keep their fixed heights.
  panel1Layout->addWidget(BuildLogAndCropPane(), 1);
  panel1Layout->addWidget(BuildPanel3());

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName("PopupMenu2");
  // The point that a list requests is in its viewport's coordinates, so it is mapped to the screen
  // from the viewport.
  connect(ListBox1, &QWidget::customContextMenuRequested, this,
          [this](QPoint at) { PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(at)); });
  connect(ScrollBox2, &QWidget::customContextMenuRequested, this,
          [this](QPoint at) { PopupMenu2->popup(ScrollBox2->mapToGlobal(at)); });
  return Panel1;
}

// Panel2's controls keep to its right edge, Label2 at their top left; when
// the panel is wide the result log moves into the room on their left.
QWidget* TForm_Main::BuildPanel2() {
  Panel2 = new QWidget;
  Panel2->setObjectName("Panel2");
  // As high as its controls need, however many buttons the subsystems add.
  Panel2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* panel2Layout = new QHBoxLayout(Panel2);
  panel2Layout->setContentsMargins(0, 0, 0, 0);
  panel2Layout->addStretch(1);
  panel2Controls_ = new QWidget(Panel2);
  panel2Controls_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  panel2Layout->addWidget(panel2Controls_);
  auto* controlsLayout = new QVBoxLayout(panel2Controls_);
  Label2 = NewLabel("Label2", panel2Controls_);
  controlsLayout->addWidget(Label2);
  // Receives every button that AddButton makes, two to a row.
  buttonGrid_ = new QGridLayout;
  controlsLayout->addLayout(buttonGrid_);
  // As the first button in the grid, Button4 sits at row 0, column 0.
  Button4 = AddButton("Button4", "Clean Mark", Call(this, &TForm_Main::Button4Click));

  auto* readouts = new QHBoxLayout;
  auto* labels = new QVBoxLayout;
  Label_rate = NewLabel("Label_rate", panel2Controls_);
  Label_size = NewLabel("Label_size", panel2Controls_);
  Label1 = NewLabel("Label1", panel2Controls_);
  Label1->setText("x: 0, Y: 0");
  for (QLabel* label : {Label_rate, Label_size, Label1}) labels->addWidget(label);
  labels->addStretch();
  readouts->addLayout(labels);
  Chart1 = new JoystickPad(panel2Controls_);
  Chart1->setObjectName("Chart1");
  Chart1->setToolTip("move crop area (drag or ctrl-arrow key)");
  readouts->addWidget(Chart1);
  controlsLayout->addLayout(readouts);

  auto* colour = new QHBoxLayout;
  UpDown_R = NewUpDown("UpDown_R", "Edit_R", panel2Controls_, Edit_R);
  UpDown_G = NewUpDown("UpDown_G", "Edit_G", panel2Controls_, Edit_G);
  UpDown_B = NewUpDown("UpDown_B", "Edit_B", panel2Controls_, Edit_B);
  // Each channel gets a caption label and then its spin box, in R, G, B order.
  for (auto [caption, upDown] : {std::pair{"R", UpDown_R}, {"G", UpDown_G}, {"B", UpDown_B}}) {
    colour->addWidget(new QLabel(caption, panel2Controls_));
    colour->addWidget(upDown);
  }
  colour->addStretch();
  controlsLayout->addLayout(colour);

  auto* bandPass = new QHBoxLayout;
  UpDown_bandpass = NewUpDown("UpDown_bandpass", "Edit_bandpass", panel2Controls_, Edit_bandpass);
  // NewUpDown set 0..255; the band-pass control is narrowed to 0..100 and starts at 10.
  UpDown_bandpass->setRange(0, 100);
  UpDown_bandpass->setValue(10);
  bandPass->addWidget(new QLabel("+/-", panel2Controls_));
  bandPass->addWidget(UpDown_bandpass);
  bandPass->addStretch();
  controlsLayout->addLayout(bandPass);
  // Holds the rows that command sets add through AddControlRow, below the fixed readouts.
  controlRows_ = new QVBoxLayout;
  controlsLayout->addLayout(controlRows_);
  controlsLayout->addStretch();
  return Panel2;
}

QWidget* TForm_Main::BuildLogAndCropPane() {
  Splitter2 = new QSplitter(Qt::Vertical);
  Splitter2->setObjectName("Splitter2");
  ListBox1 = new QListWidget;
  ListBox1->setObjectName("ListBox1");
  // Several log lines can be selected at once, with shift and ctrl.
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Every line is one text line high: the list need not measure each line
  // again at every append, which made long runs slow down line by line.
  ListBox1->setUniformItemSizes(true);
  // Its menu comes from the customContextMenuRequested connection made in BuildRightPanel.
  ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  ScrollBox2 = new ScrollBox;
  ScrollBox2->setObjectName("ScrollBox2");
  Snipview = new ImagePane;
  Snipview->setObjectName("Snipview");
  Snipview->SetStretch(true);
  // Until the first crop, the crop pane shows the start picture at its own 146 x 142 size.
  Snipview->SetBuffer(StartPicture());
  Snipview->SetDisplayedSize(146, 142);
  ScrollBox2->AddPane(Snipview);
  ScrollBox2->setContextMenuPolicy(Qt::CustomContextMenu);
  Splitter2->setChildrenCollapsible(false);
  Splitter2->addWidget(ListBox1);
  Splitter2->addWidget(ScrollBox2);
  // Neither pane can be collapsed to nothing; the log starts 180 high and the crop pane 300.
  Splitter2->setSizes({180, 300});
  return Splitter2;
}

QWidget* TForm_Main::BuildPanel3() {
  Panel3 = new QWidget;
  Panel3->setObjectName("Panel3");
  Panel3->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* panel3Layout = new QGridLayout(Panel3);
  Label_color = NewLabel("Label_color", Panel3);
  LabelLab = NewLabel("LabelLab", Panel3);
  Label_CIEXYZ = NewLabel("Label_CIEXYZ", Panel3);
  Label_Cursor_Pos = NewLabel("Label_Cursor_Pos", Panel3);
  Label_crop_image_xy = NewLabel("Label_crop_image_xy", Panel3);
  Label_crop_xy = NewLabel("Label_crop_xy", Panel3);
  int row = 0;
  // The four colour and cursor labels fill rows 0 to 3 of column 0; the crop readouts take rows 0
  // and 1 of column 1, and Shape1 spans rows 2 and 3 beside them.
  for (QLabel* label : {Label_color, LabelLab, Label_CIEXYZ, Label_Cursor_Pos}) panel3Layout->addWidget(label, row++, 0);
  panel3Layout->addWidget(Label_crop_xy, 0, 1);
  panel3Layout->addWidget(Label_crop_image_xy, 1, 1);
  Shape1 = new QFrame(Panel3);
  Shape1->setObjectName("Shape1");
  Shape1->setFrameShape(QFrame::Box);
  // With auto-fill on, Shape1 paints its palette's background, so a colour set there fills the
  // box.
  Shape1->setAutoFillBackground(true);
  panel3Layout->addWidget(Shape1, 2, 1, 2, 1);
  panel3Layout->setColumnStretch(0, 1);
  return Panel3;
}

QPushButton* TForm_Main::AddButton(const QString& name, const QString& caption, std::function<void()> handler) {
  auto* button = new QPushButton(caption, panel2Controls_);
  button->setObjectName(name);
  // The grid's current item count becomes the index of the new button; e.g. the fifth button, at
  // index 4, lands at row 2, column 0.
  const int index = buttonGrid_->count();
  buttonGrid_->addWidget(button, index / 2, index % 2);
  // The handler is copied into the connection and runs inside RunCommand, so a SnipviewError
  // becomes an error prompt instead of leaving the slot.
  connect(button, &QPushButton::clicked, this, [this, handler] { RunCommand(handler); });
  return button;
}

void TForm_Main::AddControlRow(QWidget* row) {
  // Reparented so that the row is laid out with the panel's controls and lives as long as they do.
  row->setParent(panel2Controls_);
  controlRows_->addWidget(row);
}

// ---------------------------------------------------------------- menus

// The spine's own menus come first; each command set adds its buttons and
// menus after them, in the order InstallCommandSets makes the sets.
void TForm_Main::BuildMenus() {
  // The order of these calls fixes the order of the spine's own menu entries.
  for (const auto& table : {FileCommands(), CropAreaCommands(), ExchangeCommands()})
    for (const MenuCommand& command : table) AddMenuCommand(command);
  InstallCommandSets(*this);
  // Looked up after the sets have run, so it finds a Style menu that any of them made, or makes an
  // empty one.
  StyleMenu = MenuAt("Style");
}

QMenu* TForm_Main::MenuAt(const QString& path) {
  // The two popup paths name the popup menus themselves, not entries of the menu bar.
  if (path == "PopupMenu1") return PopupMenu1;
  if (path == "PopupMenu2") return PopupMenu2;
  QMenu* menu = nullptr;
  // Each level is found among the current menu's submenus by the object name "Menu <level>" and is
  // made when it is missing, so "A > B" and "A > C" share one A. E.g. "Test Area > Image
  // Inspection" finds or makes Test Area in the bar, then Image Inspection inside it.
  for (const QString& level : path.split(" > ")) {
    const QList<QAction*> siblings = menu ? menu->actions() : menuBar()->actions();
    QMenu* next = nullptr;
    for (QAction* action : siblings)
      if (action->menu() && action->menu()->objectName() == "Menu " + level) next = action->menu();
    if (!next) {
      next = menu ? menu->addMenu(level) : menuBar()->addMenu(level);
      next->setObjectName("Menu " + level);
    }
    menu = next;
  }
  return menu;
}

void TForm_Main::AddMenuCommand(const MenuCommand& command) {
  QMenu* menu = MenuAt(command.menu);
  // The action is made a direct child of the window, which is where Command searches.
  auto* action = new QAction(command.caption, this);
  action->setObjectName(command.name);
  action->setShortcut(command.shortcut);
  action->setStatusTip(command.hint);
  action->setToolTip(command.hint);
  action->setCheckable(command.checkable);
  action->setChecked(command.checked);
  menu->addAction(action);
  // An entry with no handler, such as a checkable option, is an action that other code only reads.
  if (command.handler) {
    const auto handler = command.handler;
    connect(action, &QAction::triggered, this, [this, handler] { RunCommand(handler); });
  }
}

// By object name first, then by caption (without "&"), so that a command
// can also be reached by the caption the user sees.
QAction* TForm_Main::Command(const QString& name) const {
  // Only actions that are direct children of the window are searched, as AddMenuCommand makes
  // them.
  if (QAction* action = findChild<QAction*>(name, Qt::FindDirectChildrenOnly)) return action;
  for (QAction* action : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
    if (!name.isEmpty() && QString(action->text()).remove('&') == name) return action;
  return nullptr;
}

void TForm_Main::RunCommand(const std::function<void()>& command) {
  // The IniReadScope is held for exactly as long as the command runs, including when the command
  // throws.
  const IniReadScope settingsReadOnce;
  try {
    command();
  } catch (const SnipviewError& error) {
    prompts_->ShowError(error.Message());
  }
}

// ---------------------------------------------------------------- result log

// A new line is scrolled into view, where the user looks for results.
void TForm_Main::Append(const QString& line) {
  ListBox1->addItem(line);
  ListBox1->scrollToBottom();
}

// Does nothing on an empty log; otherwise it clears the selection and makes the newest line
// current.
void TForm_Main::SelectLast() {
  if (ListBox1->count() == 0) return;
  ListBox1->clearSelection();
  ListBox1->setCurrentRow(ListBox1->count() - 1);
  ListBox1->scrollToBottom();
}

void TForm_Main::Clear() { ListBox1->clear(); }

// repaint draws at once rather than at the next pass of the event loop, so a cleared log shows
// before a long command goes on.
void TForm_Main::PaintLogNow() { ListBox1->repaint(); }

void TForm_Main::KeepNewestLogLines(int count) {
  // A negative count keeps nothing; e.g. 105 lines with a count of 100 remove the oldest 5.
  const int excess = ListBox1->count() - std::max(count, 0);
  if (excess > 0) ListBox1->model()->removeRows(0, excess);
}

QStringList TForm_Main::LogLines() const {
  QStringList lines;
  for (int i = 0; i < ListBox1->count(); ++i) lines << ListBox1->item(i)->text();
  return lines;
}

// ---------------------------------------------------------------- events

bool TForm_Main::HandlePaneMouse(ImagePane* pane, QEvent* event) {
  // Called only for mouse event types, so the cast holds.
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint at = mouse->position().toPoint();
  const bool onMask = pane == Image2;
  // Subsystem hooks get the event first; the first hook that returns true ends the handling.
  for (const auto& hook : hooks_.paneMouse)
    if (hook(pane, *mouse)) return true;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        // The left button never defines the crop area: it drags the pane.
        RunCommand([&] { StartPaneDrag(pane); });
        return true;
      }
      // Reached by presses of the other buttons and by double clicks of any button, the left one
      // included.
      const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
      RunCommand([&] {
        if (onMask) {
          Image2MouseDown(mouse->button(), mouse->modifiers(), at.x(), at.y(), doubleClick);
        } else if (doubleClick) {
          SnipviewDblClick();
        } else {
          SnipviewMouseDown(mouse->button(), at.x(), at.y());
        }
      });
      return true;
    }
    // Moves go to the pane handlers whether or not a button is held.
    case QEvent::MouseMove:
      RunCommand([&] {
        if (onMask) {
          Image2MouseMove(mouse->modifiers(), at.x(), at.y());
        } else {
          SnipviewMouseMove(at.x(), at.y());
        }
      });
      return true;
    case QEvent::MouseButtonRelease:
      // Only the mask acts on releases, but releases are consumed on both panes.
      if (onMask) RunCommand([&] { Image2MouseUp(mouse->button(), mouse->modifiers(), at.x(), at.y()); });
      return true;
    default:
      // Other event types go on to the pane as usual.
      return false;
  }
}

bool TForm_Main::eventFilter(QObject* watched, QEvent* event) {
  // Drops and exchange events are offered first, whatever object is watched.
  if (HandleDragAndDrop(watched, event) || HandleExchangeEvent(watched, event)) return true;
  if ((watched == Image2 || watched == Snipview) &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
       event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease))
    return HandlePaneMouse(static_cast<ImagePane*>(watched), event);

  auto* widget = qobject_cast<QWidget*>(watched);
  // Events of non-widgets and of other windows take the default path.
  if (!widget || widget->window() != this) return QMainWindow::eventFilter(watched, event);

  // The window sees keys and the wheel before its controls. An event passes
  // the filter once for every widget it travels through, so it is taken up
  // only at its first receiver: the focused control for keys, the control
  // under the mouse for the wheel.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    QWidget* focus = QApplication::focusWidget();
    // When focus is in this window, the focused control is the first receiver; otherwise it is the
    // window itself.
    const bool firstReceiver = focus && focus->window() == this ? watched == focus : watched == this;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!firstReceiver) return false;
    if (event->type() == QEvent::KeyPress) {
      bool used = false;
      RunCommand([&] { used = FormKeyDown(key->key(), key->modifiers()); });
      // Returning true stops a key that was used from also reaching the control.
      return used;
    }
    // Held keys repeat as presses only, as the arrow acceleration expects.
    if (!key->isAutoRepeat()) RunCommand([&] { FormKeyUp(key->key(), key->modifiers()); });
    return false;
  }
  if (event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint screen = wheel->globalPosition().toPoint();
    QWidget* under = childAt(mapFromGlobal(screen));
    // The wheel is handled at the deepest child under the cursor, or at the window when there is
    // no child there.
    if (watched != (under ? under : this)) return false;
    bool used = false;
    // With Alt held some desktops turn the vertical wheel into a horizontal one.
    const QPoint angle = wheel->angleDelta();
    // A vertical delta takes precedence when both are non-zero; e.g. a purely horizontal -120 is
    // passed on as -120.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    RunCommand([&] { used = FormMouseWheel(delta, screen, wheel->modifiers()); });
    return used;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm_Main::closeEvent(QCloseEvent* event) {
  // The style is saved on every close; if the save fails, the error is shown as a prompt and the
  // close still goes on.
  RunCommand([this] { Action_Save_StyleExecute(); });
  QMainWindow::closeEvent(event);
}

void TForm_Main::dragEnterEvent(QDragEnterEvent* event) {
  // Any drag that carries URLs is accepted here; dropEvent then keeps only the local files.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm_Main::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  // A drop of non-local URLs only is neither accepted nor acted on.
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  RunCommand([&] { DropFiles(paths); });
}
