// Dragging panes to pan them or to swap and copy their images, the swap and
// clone commands, the hover toggles, the pointer readouts' companions, the
// result-log commands and the layout of the right-hand panel.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>

#include "app/shell/main_window.h"
#include "base/file_access.h"
#include "app/shell/virtual_keys.h"
#include "imaging/image_file.h"
#include "panes/pane_ops.h"

namespace {

// The format in which a dragged pane names itself.
const QString kPaneMimeType = QStringLiteral("application/x-snipview-pane");

// The fields of a result-log line: split at commas and blanks, where text in
// double quotes keeps both. Blanks never make an empty field; a comma after
// a comma does.
QStringList SplitLogFields(const QString& line) {
  // Double quotes are dropped from the text but mark a field as begun, so `""` gives an empty
  // field. For example `a, "b c",,d` gives a, b c, an empty field, and d.
  QStringList fields;
  QString field;
  bool quoted = false;
  bool pending = false;  // a field has started (possibly empty)
  for (const QChar c : line) {
    if (c == '"') {
      quoted = !quoted;
      pending = true;
    } else if (!quoted && (c == ',' || c.isSpace())) {
      // A comma always ends a field, even one that never began; a blank ends a field only if one
      // began. That is why the blank after a comma adds nothing.
      if (pending || c == ',') fields << field;
      field.clear();
      pending = false;
    } else {
      field += c;
      pending = true;
    }
  }
  // The last field is kept only if it began, so `a,` gives just `a` and an empty line gives no
  // field at all.
  if (pending) fields << field;
  return fields;
}

}  // namespace

// Each entry gives the menu, caption, object name and handler. The "PopupMenu1" entries act on the
// result log ListBox1.
std::vector<MenuCommand> TForm_Main::ExchangeCommands() {
  return {
      {"&Image", "Swap Image1 <-->Snipview", "SwapImage1Snipview1", Call(this, &TForm_Main::SwapImage1Snipview1Click)},
      {"&Image", "Swap Image1 <--> Image2", "SwapImage1andImage21", Call(this, &TForm_Main::SwapImage1andImage21Click)},
      {"&Image", "clone Image2 to image1", "cloneimage1toimage21", Call(this, &TForm_Main::cloneimage1toimage21Click)},
      {"&Image", "clone Image1 to Snipview ( Ctrl+Drag )", "cloneImage1toSnipview1",
       Call(this, &TForm_Main::cloneImage1toSnipview1Click)},
      {"&Image", "clone Snipview to Image1 ( Ctrl+Drag )", "cloneSnipviewtoImage11",
       Call(this, &TForm_Main::cloneSnipviewtoImage11Click)},
      {"&Image", "image1&&2 info", "image1position1", Call(this, &TForm_Main::image1position1Click)},
      {"&Image", "list all var", "listallvar1", Call(this, &TForm_Main::listallvar1Click)},
      {"PopupMenu1", "Copy &Selected", "CopySelected1", Call(this, &TForm_Main::CopySelected1Click)},
      {"PopupMenu1", "Copy &All Status", "CopyAllStatus1", Call(this, &TForm_Main::CopyAllStatus1Click)},
      {"PopupMenu1", "Clean All", "CleanAll1", Call(this, &TForm_Main::CleanAll1Click)},
      {"PopupMenu1", "Make_those_TPoint_to_array", "Make_those_TPoint_to_array1", nullptr},
  };
}

// ---------------------------------------------------------------- dragging panes

void TForm_Main::StartPaneDrag(ImagePane* source) {
  // The pane's object name goes into the drag data, so a drop can map it back to Image2 or
  // Snipview. A Copy action is proposed unless the platform picks Move.
  auto* mime = new QMimeData;
  mime->setData(kPaneMimeType, source->objectName().toUtf8());
  auto* drag = new QDrag(source);
  drag->setMimeData(mime);
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void TForm_Main::Image2DragOver(int X, int Y, bool entering) {
  // Entering sets the anchor; each move then scrolls by anchor minus pointer. With anchor x 100,
  // scroll 200 and pointer at 90, the new scroll is 100+200-90 = 210.
  if (entering) CropOrigin = QPoint(X, Y);
  ScrollBox1->SetHorzPosition(CropOrigin.x() + ScrollBox1->HorzPosition() - X);
  ScrollBox1->SetVertPosition(CropOrigin.y() + ScrollBox1->VertPosition() - Y);
}

void TForm_Main::SnipviewDragOver(int X, int Y, bool entering) {
  // Snipview pans ScrollBox2 from its own anchor, CropPaneDragAnchor, the same way Image2 pans
  // ScrollBox1.
  if (entering) CropPaneDragAnchor = QPoint(X, Y);
  ScrollBox2->SetHorzPosition(CropPaneDragAnchor.x() + ScrollBox2->HorzPosition() - X);
  ScrollBox2->SetVertPosition(CropPaneDragAnchor.y() + ScrollBox2->VertPosition() - Y);
}

void TForm_Main::SnipviewDragDrop(ImagePane* target, QObject* source) {
  // A camera picture from the hook comes first. Otherwise the remembered key decides: none swaps
  // Image1 and Snipview either way, Shift clones between Image2 and Snipview, and Control between
  // Image1 and Snipview. Any other key, or an unlisted source-target pair, changes no image but
  // still refreshes the readouts.
  const bool maskToCrop = source == Image2 && target == Snipview;
  const bool cropToMask = source == Snipview && target == Image2;
  std::optional<PixelBuffer> camera;
  if (hooks_.cameraPicture) camera = hooks_.cameraPicture(source);

  if (camera) {
    // A drop on the main area fills Image1, the picture under the mask, not the mask pane itself.
    ImagePane& receiver = target == Image2 ? *Image1 : *target;
    receiver.SetBuffer(camera->copy());
    FitPaneInBox(receiver);
    ResetMaskPane(*Image1, *Image2);
  } else if (DragModeKey == 0 && (maskToCrop || cropToMask)) {
    Append("swap image");
    SwapImage1Snipview1Click();
  } else if (DragModeKey == kVkShift && maskToCrop) {
    Append("clone image2 to snipview");
    ClonePane(*Image2, *Snipview);
    FitPaneInBox(*Snipview);
  } else if (DragModeKey == kVkShift && cropToMask) {
    Append("clone snipview to image2");
    ClonePane(*Snipview, *Image2);
    FitPaneInBox(*Image2);
  } else if (DragModeKey == kVkControl && maskToCrop) {
    Append("clone image1 to snipview");
    ClonePane(*Image1, *Snipview);
    FitPaneInBox(*Snipview);
  } else if (DragModeKey == kVkControl && cropToMask) {
    Append("clone snipview to image1");
    ClonePane(*Snipview, *Image1);
    FitPaneInBox(*Image1);
    ResetMaskPane(*Image1, *Image2);
  }
  // Every drop, even one that changed nothing, clears the pointer readout and shows the rate and
  // size again.
  Label_Cursor_Pos->clear();
  ShowMainRate();
  ShowImageSize();
}

// ScrollBox1 holds the main area, so its drop target is Image2; ScrollBox2's is Snipview.
void TForm_Main::ScrollBox1DragDrop(QObject* source) { SnipviewDragDrop(Image2, source); }

void TForm_Main::ScrollBox2DragDrop(QObject* source) { SnipviewDragDrop(Snipview, source); }

bool TForm_Main::HandleDragAndDrop(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Returning false lets other events, and drags over other widgets, go on to their usual
  // handling.
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  // A viewport counts too, so a drop beside a small picture still lands on its side.
  const bool overMain = watched == Image2 || watched == ScrollBox1->viewport();
  const bool overCrop = watched == Snipview || watched == ScrollBox2->viewport();
  if (!overMain && !overCrop) return false;

  // DragEnter and DragMove events derive from QDropEvent, so this cast holds for all three types
  // that get past the check above.
  auto* drop = static_cast<QDropEvent*>(event);
  const QMimeData* mime = drop->mimeData();
  if (type != QEvent::Drop) {
    drop->acceptProposedAction();  // every drag is accepted
    const QPoint at = drop->position().toPoint();
    // Panning happens only over the pane itself, not over the empty part of its viewport.
    if (watched == Image2) RunCommand([&] { Image2DragOver(at.x(), at.y(), type == QEvent::DragEnter); });
    if (watched == Snipview) RunCommand([&] { SnipviewDragOver(at.x(), at.y(), type == QEvent::DragEnter); });
    return true;
  }
  drop->acceptProposedAction();
  // File URLs win over a pane name. Non-local URLs are ignored, yet the drop is still accepted and
  // ends here.
  if (mime->hasUrls()) {  // files from the file manager
    QStringList paths;
    for (const QUrl& url : mime->urls())
      if (url.isLocalFile()) paths << url.toLocalFile();
    if (!paths.isEmpty()) RunCommand([&] { DropFiles(paths); });
    return true;
  }
  // The name in the drag data replaces the drop's source only if it names Image2 or Snipview. A
  // drag from any other object keeps `drop->source()`.
  QObject* source = drop->source();
  if (mime->hasFormat(kPaneMimeType)) {
    const QString name = QString::fromUtf8(mime->data(kPaneMimeType));
    source = name == Image2->objectName() ? static_cast<QObject*>(Image2)
             : name == Snipview->objectName() ? static_cast<QObject*>(Snipview)
                                              : source;
  }
  RunCommand([&] {
    if (overMain) {
      ScrollBox1DragDrop(source);
    } else {
      ScrollBox2DragDrop(source);
    }
  });
  return true;
}

// ---------------------------------------------------------------- swap and clone

void TForm_Main::SwapImage1Snipview1Click() {
  // Image2 serves as scratch for the swap: Snipview goes to Image2, Image1 to Snipview, then
  // Image2 to Image1. ResetMaskPane then rebuilds Image2 for the new main image.
  ClonePane(*Snipview, *Image2);
  ClonePane(*Image1, *Snipview);
  ClonePane(*Image2, *Image1);
  ResetMaskPane(*Image1, *Image2);
  FitPaneInBox(*Image1);
  FitPaneInBox(*Image2);
  FitPaneInBox(*Snipview);
}

void TForm_Main::SwapImage1andImage21Click() {
  // Snipview serves as scratch here, so after the swap it holds what Image2 held before, and its
  // own picture is replaced.
  ClonePane(*Image2, *Snipview);
  ClonePane(*Image1, *Image2);
  ClonePane(*Snipview, *Image1);
}

// This copies Image2 into Image1, as the caption says.
void TForm_Main::cloneimage1toimage21Click() { ClonePane(*Image2, *Image1); }

void TForm_Main::cloneImage1toSnipview1Click() { ClonePane(*Image1, *Snipview); }

// The mask is rebuilt after the auto-size mode is set, so it takes the new main image's size.
void TForm_Main::cloneSnipviewtoImage11Click() {
  ClonePane(*Snipview, *Image1);
  SetAutoSizeMode(*Image1);
  ResetMaskPane(*Image1, *Image2);
}

// ---------------------------------------------------------------- hover toggles

void TForm_Main::Edit_RMouseEnter() { Image2->hide(); }
// While the pointer is over Edit_R the mask pane is hidden, and over Edit_G the main pane is
// hidden; leaving shows each again.
void TForm_Main::Edit_RMouseLeave() { Image2->show(); }
void TForm_Main::Edit_GMouseEnter() { Image1->hide(); }
void TForm_Main::Edit_GMouseLeave() { Image1->show(); }

// ---------------------------------------------------------------- result log

void TForm_Main::ListBox1Click(int row) {
  // A row of -1 (no current row) or past the end is ignored.
  if (row < 0 || row >= ListBox1->count()) return;
  const QString line = ListBox1->item(row)->text();
  StatusPanel1->setText(line);
  const QStringList fields = SplitLogFields(line);
  // The second field is the path. `3, /pics/a.png` gives `/pics/a.png`, but `3, /pics/a b.png`
  // gives `/pics/a` unless the path is quoted. A line like `folder:/x` has one field and stops
  // here.
  if (fields.size() < 2) return;
  const QString& path = fields[1];
  // Names that are not image files are skipped quietly; the status panel already shows the line.
  if (!IsRegularFile(path) || !IsImageFileName(path)) return;
  if (!LoadImageFile(path, *Image1)) return;
  // The overlay follows the new picture, so that crops map onto it.
  ResetMaskPane(*Image1, *Image2);
  ShowMainRate();
  ShowImageSize();
}

void TForm_Main::ListBox1MouseMove(QPoint position) {
  const QListWidgetItem* item = ListBox1->itemAt(position);
  if (item) StatusPanel1->setText(item->text().trimmed());
}

void TForm_Main::CopySelected1Click() {
  QString text;
  for (int i = 0; i < ListBox1->count(); ++i)
    if (ListBox1->item(i)->isSelected()) text += ListBox1->item(i)->text() + "\r\n";
  QGuiApplication::clipboard()->setText(text);
}

void TForm_Main::CopyAllStatus1Click() {
  // All lines are copied by selecting everything and reusing the copy of the selection.
  ListBox1->selectAll();
  CopySelected1Click();
  SelectLast();
}

void TForm_Main::CleanAll1Click() { Clear(); }

namespace {

const QString kNoImageLoaded = QStringLiteral("no image loaded");

}  // namespace

void TForm_Main::image1position1Click() {
  const struct {
    const char* name;
    ImagePane* pane;
  } panes[] = {{"Image1", Image1}, {"Image2", Image2}};
  for (const auto& p : panes) {
    // A blank line separates Image2's block from Image1's.
    if (p.pane == Image2) Append("");
    Append(p.name);
    // The position and size lines follow even when the pane holds no image.
    if (p.pane->BufferWidth() <= 0) Append(kNoImageLoaded);
    Append(Fmt("Left %3d Top %3d", p.pane->x(), p.pane->y()));
    Append(Fmt("width %3d height %3d ", p.pane->DisplayedWidth(), p.pane->DisplayedHeight()));
    // Both blocks show ScrollBox1's scroll positions, the box the two panes share.
    Append(Fmt("scroller_h %3d scroller_v %3d", ScrollBox1->HorzPosition(), ScrollBox1->VertPosition()));
  }
}

void TForm_Main::listallvar1Click() {
  // Buffer pixels per displayed pixel; a pane without an image has none.
  auto rateLine = [](const char* name, const ImagePane& pane) {
    // The check also keeps the division from using a zero width. For example, 2000 buffer pixels
    // shown over 500 gives "rate 4.00".
    if (pane.BufferWidth() <= 0 || pane.DisplayedWidth() <= 0) return QString(name) + " rate: " + kNoImageLoaded;
    return Fmt("%s rate %3.2f", name, static_cast<double>(pane.BufferWidth()) / pane.DisplayedWidth());
  };
  Append(Fmt("org %3d %3d", CropOrigin.x(), CropOrigin.y()));
  Append(Fmt("delta %3d %3d", CropWidth, CropHeight));
  Append(Fmt("currentpoint %3d %3d", CurrentPoint.x(), CurrentPoint.y()));
  Append(rateLine("image1", *Image1));
  Append(rateLine("image2", *Image2));
  Append(rateLine("snipview", *Snipview));
  SelectLast();
}

// ---------------------------------------------------------------- layout

void TForm_Main::Panel1Resize() {
  // Past 250 pixels the log moves into Panel2 beside the controls; below it, back above Splitter2.
  // At exactly 250 it stays where it is.
  constexpr int kLogMovesPast = 250;
  const int label2Left = Label2->mapTo(Panel2, QPoint(0, 0)).x();
  if (label2Left > kLogMovesPast && !logInPanel2_) {
    logInPanel2_ = true;
    // This assumes Panel2's layout is a QBoxLayout; inserting ListBox1 there takes it out of
    // Splitter2.
    static_cast<QBoxLayout*>(Panel2->layout())->insertWidget(0, ListBox1, 1);
    SetLogWidthInPanel2(label2Left);
  } else if (label2Left < kLogMovesPast && logInPanel2_) {
    logInPanel2_ = false;
    // The width limits set in Panel2 are lifted so the splitter can size the log freely.
    ListBox1->setMinimumWidth(0);
    ListBox1->setMaximumWidth(QWIDGETSIZE_MAX);
    Splitter2->insertWidget(0, ListBox1);
    // The log gets a quarter of Panel1's height: with 800, it gets 200 and the other part the rest
    // of the splitter.
    const int logHeight = Panel1->height() / 4;
    Splitter2->setSizes({logHeight, std::max(0, Splitter2->height() - logHeight)});
  } else if (logInPanel2_) {
    SetLogWidthInPanel2(label2Left);
  }
  FitPaneInBox(*Snipview);
  // CropRate is displayed width over buffer width, so 400 shown of 1600 gives 0.25. It keeps its
  // old value when Snipview holds no image.
  if (Snipview->BufferWidth() > 0)
    CropRate = static_cast<double>(Snipview->DisplayedWidth()) / Snipview->BufferWidth();
  FitPaneInBox(*Image1);
  // Image2 takes Image1's displayed size so the mask lies exactly over the main picture.
  Image2->SetDisplayedSize(Image1->DisplayedWidth(), Image1->DisplayedHeight());
  ShowMainRate();
}

// In Panel2 the log fills the room left of the controls; it sets no least
// width of its own, so that the panel can still be made narrow again.
void TForm_Main::SetLogWidthInPanel2(int label2Left) {
  ListBox1->setMinimumWidth(0);
  // The largest width is Label2's left edge less the splitter handle, never below 0. For example,
  // 300 with a 5-pixel handle gives 295.
  ListBox1->setMaximumWidth(std::max(0, label2Left - Splitter1->handleWidth()));
}

bool TForm_Main::HandleExchangeEvent(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Only the Enter and Leave events of the two edits, mouse moves over the log and Panel1's
  // resizes are handled here.
  if (watched == Edit_R && (type == QEvent::Enter || type == QEvent::Leave)) {
    type == QEvent::Enter ? Edit_RMouseEnter() : Edit_RMouseLeave();
  } else if (watched == Edit_G && (type == QEvent::Enter || type == QEvent::Leave)) {
    type == QEvent::Enter ? Edit_GMouseEnter() : Edit_GMouseLeave();
  } else if (watched == ListBox1->viewport() && type == QEvent::MouseMove) {
    ListBox1MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
  } else if (watched == Panel1 && type == QEvent::Resize) {
    // After the layout has placed Panel2's controls for the new width.
    QMetaObject::invokeMethod(this, [this] { RunCommand([this] { Panel1Resize(); }); }, Qt::QueuedConnection);
  }
  // Events are never consumed here, so the watched widgets still get them.
  return false;
}
