// The colour-range grouping commands and the grouping window.
#include "app/regions/grouping_commands.h"

#include <QAction>
#include <QEvent>
#include <algorithm>
#include <cmath>

#include "app/regions/grouping_window.h"
#include "app/shell/workspace.h"
#include "base/error.h"
#include "base/numbers.h"
#include "colour/colour_report.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"
#include "regions/grouping.h"
#include "regions/grouping_report.h"

namespace {

// The mark colours: the range's maxima with some bits flipped, so that the
// marks differ from the grouped colour.
PackedColor FlippedMaxima(const ColorRange& range, int red, int green, int blue) {
  // XOR flips the masked bits of each channel maximum, so a mark stands out against the grouped
  // colour. For example, Rmax 255 (0xFF) ^ 0xAA gives 0x55, which is 85.
  return PackColor(range.Rmax ^ red, range.Gmax ^ green, range.Bmax ^ blue);
}

// Sets one pixel at the centre. The box drawn around it shows where the group lies.
void MarkCentre(ImagePane& pane, int cx, int cy, PackedColor colour) { pane.Canvas().SetPixel(cx, cy, colour); }

// The pen colour and font size are written into the canvas and never restored, so later drawing on
// the same canvas inherits them.
void Label(ImagePane& pane, int x, int y, int fontSize, PackedColor colour, const QString& text) {
  PaneCanvas& canvas = pane.Canvas();
  canvas.pen.color = colour;
  canvas.font.setPointSize(fontSize);
  canvas.TextOut(x, y, text);
}

}  // namespace

// The menu entries are registered first, so the shortcut lookup below can find its action by name.
// The grouping window is built on the main window's first activation, and every crop commit is
// passed to FollowCropCommit.
GroupingCommands::GroupingCommands(Workspace& workspace) : CommandSet(workspace, "GroupingCommands") {
  for (const MenuCommand& command : MenuTable()) w_.AddMenuCommand(command);
  // The old style answers to Ctrl+E on its menu entry and Ctrl+G as an action.
  if (QAction* oldStyle = w_.Command("Action_RGB_range_group_sort"))
    oldStyle->setShortcuts({QKeySequence("Ctrl+E"), QKeySequence("Ctrl+G")});
  // The filter removes itself on the first WindowActivate (see eventFilter), so the window is
  // built only once this way.
  w_.Window()->installEventFilter(this);
  // The hook receives the modifiers held when the crop was committed; Shift selects enlargement
  // instead of recalculation.
  w_.Hooks().cropCommitted.push_back([this](Qt::KeyboardModifiers modifiers) { FollowCropCommit(modifiers); });
}

// The third string of each entry is the action name that w_.Command() looks up, as the constructor
// does for Action_RGB_range_group_sort and the grouping window does for the polygon commands.
std::vector<MenuCommand> GroupingCommands::MenuTable() {
  const QString grouping = "Grouping (Polygon)";
  return {
      {"&Window", "Grouping_Color_Range_Form", "GroupingColorRangeForm1",
       Call(this, &GroupingCommands::GroupingColorRangeForm1Click)},
      {grouping, "Show_Grouping_Form", "Show_Grouping_Form", Call(this, &GroupingCommands::Show_Grouping_FormClick)},
      {grouping, "Grouping", "Action_color_grouping_test",
       Call(this, &GroupingCommands::Action_color_grouping_testExecute), {}, "Color_grouping_White"},
      {grouping, "Color_grouping_White_sort", "ColorgroupingWhitesort1",
       Call(this, &GroupingCommands::ColorgroupingWhitesort1Click), {}, "Color_grouping_White_sort"},
      {grouping, "Color Grouping (Old)", "Action_RGB_range_group_sort",
       Call(this, &GroupingCommands::Action_RGB_range_group_sortExecute), QKeySequence("Ctrl+E"),
       "Color Grouping RGB range sort threshold"},
      {grouping, "Color Grouping Square Sort (New)", "ColorGroupingRGBrangesquaresortthreshold1",
       Call(this, &GroupingCommands::ColorGroupingRGBrangesquaresortthreshold1Click), QKeySequence("Ctrl+Q")},
      {"PopupMenu2", "Calc Color_Range in Crop Area, update Color range in From_Grouping", "Calc_Color_Range",
       Call(this, &GroupingCommands::Calc_Color_RangeClick)},
      {"PopupMenu2", "Calc_Color_Range_Enlarge", "CalcColorRangeEnlarge1",
       Call(this, &GroupingCommands::CalcColorRangeEnlarge1Click)},
      {"PopupMenu2", "Count Area by color Range", "CountAreabycolorRange1",
       Call(this, &GroupingCommands::CountAreabycolorRange1Click)},
      {"PopupMenu2", "Calc_inspection_color", "calcinspectioncolor1",
       Call(this, &GroupingCommands::calcinspectioncolor1Click)},
  };
}

// Builds the grouping window on the first activation and then detaches. It returns false, so the
// activation still reaches the main window.
bool GroupingCommands::eventFilter(QObject* watched, QEvent* event) {
  if (watched == w_.Window() && event->type() == QEvent::WindowActivate) {
    w_.Window()->removeEventFilter(this);
    GroupingWindow();
  }
  return false;
}

// Creates the window lazily, parented to the main window, and wires its buttons; later calls
// return the same pointer. The square-merge and old-style buttons go through RunCommand, just as
// the menu entries do.
TForm_Grouping* GroupingCommands::GroupingWindow() {
  if (Form_Grouping) return Form_Grouping;
  Form_Grouping = new TForm_Grouping(w_.Window());
  const auto run = [this](void (GroupingCommands::*method)()) {
    return [this, method] { w_.RunCommand(Call(this, method)); };
  };
  Form_Grouping->RunSquareMerge = run(&GroupingCommands::ColorGroupingRGBrangesquaresortthreshold1Click);
  Form_Grouping->RunOldStyle = run(&GroupingCommands::Action_RGB_range_group_sortExecute);
  // The polygon commands belong to another set; the buttons run them by name.
  const auto byName = [this](const QString& name) {
    return [this, name] {
      if (QAction* action = w_.Command(name)) action->trigger();
    };
  };
  Form_Grouping->RunPolygonGrouping = byName("PolygonGroupingtogetArrayofArrayofTpoint1");
  Form_Grouping->RunExpandEdge = byName("Expand_edge_RGB1");
  return Form_Grouping;
}

// Goes through GroupingWindow(), so Form_Grouping is never null here even on the first call.
bool GroupingCommands::GroupingWindowHidden() { return !GroupingWindow()->isVisible(); }

// Overwrites whatever range the user typed. Commands call this only when the window is hidden, so
// an edited range that is on screen is kept.
void GroupingCommands::SeedGroupingRange() {
  TForm_Grouping* form = GroupingWindow();
  form->show();
  form->raise();
  form->SetRange(LogSeedGroupingRange(w_, w_.Image1->Buffer(), w_.UpDown_bandpass->value()));
}

// ---------------------------------------------------------------- window and range commands

void GroupingCommands::GroupingColorRangeForm1Click() {
  // GroupingWindow() has already set Form_Grouping, so raising it through the member is valid.
  GroupingWindow()->show();
  Form_Grouping->raise();
}

void GroupingCommands::Show_Grouping_FormClick() {
  if (GroupingWindowHidden()) SeedGroupingRange();
}

// Min/max mode changes the range only while the window shows it; a sigma
// range is written either way. A crop too small for the statistics leaves
// the range as it was.
void GroupingCommands::Calc_Color_RangeClick() {
  TForm_Grouping* form = GroupingWindow();
  const PixelBuffer& crop = w_.Snipview->Buffer();
  const int k = form->RangeMode();
  // RangeMode 0 selects min/max. checkedId() returns -1 when no item is checked, and that also
  // takes this path.
  if (k <= 0) {
    if (form->isVisible()) form->SetRange(ComputeChannelRange(crop));
    return;
  }
  // The sigma path starts from the window's current range. If SigmaRange returns false, the error
  // is thrown before SetRange, so the spin boxes keep their values.
  ColorRange range = form->Range();
  if (!SigmaRange(crop, k, range)) throw SnipviewError(kArrayTooSmall);
  form->SetRange(range);
}

// Starts from the window's range whether the window shows or not.
void GroupingCommands::CalcColorRangeEnlarge1Click() {
  TForm_Grouping* form = GroupingWindow();
  ColorRange range = form->Range();
  // EnlargeChannelRange changes the range in place; the result is then written back to the window.
  EnlargeChannelRange(w_.Snipview->Buffer(), range);
  form->SetRange(range);
}

void GroupingCommands::CountAreabycolorRange1Click() {
  LogAreaCount(w_, w_.Snipview->Buffer(), GroupingWindow()->Range());
}

void GroupingCommands::calcinspectioncolor1Click() {
  // Seeds the range only when the window is hidden, so a visible, hand-edited range is measured as
  // it stands.
  if (GroupingWindowHidden()) SeedGroupingRange();
  LogInspectionColour(w_, w_.Snipview->Buffer(), Form_Grouping->Range());
}

// Does nothing unless the window is open. Shift+commit enlarges the current range; a plain commit
// recalculates it in the selected mode. Both run through RunCommand.
void GroupingCommands::FollowCropCommit(Qt::KeyboardModifiers modifiers) {
  if (!Form_Grouping || !Form_Grouping->isVisible()) return;
  if (modifiers & Qt::ShiftModifier) {
    w_.RunCommand(Call(this, &GroupingCommands::CalcColorRangeEnlarge1Click));
  } else {
    w_.RunCommand(Call(this, &GroupingCommands::Calc_Color_RangeClick));
  }
}

// ---------------------------------------------------------------- grouping commands

void GroupingCommands::Action_color_grouping_testExecute() { WhiteTest(false); }
void GroupingCommands::ColorgroupingWhitesort1Click() { WhiteTest(true); }

void GroupingCommands::WhiteTest(bool sorted) {
  // Clears the mask pane first, so marks from an earlier run do not remain under the new ones.
  ResetMaskPane(*w_.Image1, *w_.Image2);
  MarkWhiteGroups(LogWhiteGrouping(w_, w_.Image1->Buffer(), kWhiteRange, 12, sorted));
}

void GroupingCommands::Action_RGB_range_group_sortExecute() {
  ResetMaskPane(*w_.Image1, *w_.Image2);
  if (GroupingWindowHidden()) SeedGroupingRange();
  // Stores the table so it can be read after the run; each old-style run replaces it.
  OldStyleGroupTable = LogOldStyleGrouping(w_, w_.Image1->Buffer(), Form_Grouping->Settings());
  MarkOldStyleGroups(OldStyleGroupTable);
}

void GroupingCommands::ColorGroupingRGBrangesquaresortthreshold1Click() {
  ResetMaskPane(*w_.Image1, *w_.Image2);
  if (GroupingWindowHidden()) SeedGroupingRange();
  MarkSquareGroups(LogSquareMergeGrouping(w_, w_.Image1->Buffer(), Form_Grouping->Settings()));
}

// ---------------------------------------------------------------- marks on the mask

void GroupingCommands::MarkWhiteGroups(const TColor_group_Array& table) {
  for (const TColor_group_Row& row : table) {
    const int cx = row[kCentroidX], cy = row[kCentroidY];
    // The half-side is half the square root of the pixel count, plus one. For example, 100 pixels
    // gives sqrt 10, /2 = 5, +1 = 6, so the box spans cx-6..cx+6.
    const int s = static_cast<int>(Round(std::sqrt(row[kCentroidCount]) / 2)) + 1;
    DrawRect(*w_.Image2, cx - s, cy - s, cx + s, cy + s, clRed, 1);
    MarkCentre(*w_.Image2, cx, cy, clRed);
  }
}

void GroupingCommands::MarkOldStyleGroups(const TColor_group_Array& table) {
  const PackedColor c = FlippedMaxima(Form_Grouping->Range(), 0xAA, 0x77, 0xAA);
  // The font size follows the crop pane's width with a floor of 12. A width of 60 gives 10, which
  // becomes 12; a width of 120 gives 20.
  const int cropFont = w_.Snipview->Buffer().width() / 6;
  const int fontSize = cropFont <= 11 ? 12 : cropFont;
  for (size_t i = 0; i < table.size(); ++i) {
    const TColor_group_Row& row = table[i];
    const int cx = row[kCentroidX], cy = row[kCentroidY], n = row[kCentroidCount];
    // There is no +1 here, unlike the white test: 100 pixels gives s = 5.
    const int s = static_cast<int>(Round(std::sqrt(n) / 2));
    DrawRect(*w_.Image2, cx - s, cy - s, cx + s, cy + s, c, 1);
    MarkCentre(*w_.Image2, cx, cy, c);
    // Groups are numbered from 0, and each label sits at the box's bottom-left corner.
    Label(*w_.Image2, cx - s, cy + s, fontSize, c, Fmt("#%1d, pixs:%d", static_cast<int>(i), n));
  }
}

void GroupingCommands::MarkSquareGroups(const TColor_group_Array& table) {
  const PackedColor c = FlippedMaxima(Form_Grouping->Range(), 0x77, 0xAA, 0xAA);
  // The font size is one sixtieth of the mask width, but at least 12. A mask 1200 wide gives 20;
  // anything under 780 wide gives 12.
  const int fontSize = std::max(w_.Image2->Buffer().width() / 60, 12);
  for (size_t i = 0; i < table.size(); ++i) {
    const TColor_group_Row& row = table[i];
    const int cx = row[kSquareX], cy = row[kSquareY];
    // The box comes from the table's own bounds columns rather than from a square derived from the
    // pixel count.
    DrawRect(*w_.Image2, row[kSquareLeft], row[kSquareTop], row[kSquareRight], row[kSquareBottom], c, 1);
    MarkCentre(*w_.Image2, cx, cy, c);
    DrawCrossColored(*w_.Image2, cx - 10, cy - 10, cx + 10, cy + 10, c, 1);
    // Square-merge labels count from 1, while old-style labels count from 0.
    Label(*w_.Image2, row[kSquareLeft], row[kSquareBottom], fontSize, c,
          Fmt("#%1d, pixs:%d", static_cast<int>(i + 1), row[kSquareCount]));
  }
}
