#pragma once

#include <QColor>
#include <QPoint>
#include <functional>
#include <optional>
#include <vector>

#include "app/shell/command_set.h"
#include "app/shell/menu_command.h"
#include "colour/colour_types.h"

class QPushButton;
class QTimer;

// The colour commands: the conversions of the MISC menu, the
// colour-difference demonstrations, the patch SNR and average colour with
// its marks beside the crop area, and the cursor colour readout.
class ColourCommands : public CommandSet {
  Q_OBJECT
 public:
  explicit ColourCommands(Workspace& workspace);

  void RGBtoLab1Click();
  void LabtoRGB1Click();
  void DeltaE00LabLab1Click();
  void DeltaE94LabLab1Click();
  void DeltaC00LabLab1Click();
  void DeltaColorArraycalc1Click();
  void Action_SNRExecute();
  void Action_SNR_WIKIExecute();
  void FillAvgColortoImage1Originalposition1Click();
  void Timer_get_any_colorTimer();
  // The swatch's timer: the desktop pixel under the pointer, wherever it is.
  void CursorColorReadout();
  // A pointer move over a pane: the picture's own pixel under the pointer,
  // whatever is drawn over it.
  void PanePixelReadout();
  void Shape1MouseDown(Qt::MouseButton button, bool doubleClick);

  // ---- controls (designer names)
  QPushButton* Button_SNR_WIKI = nullptr;
  QTimer* Timer_get_any_color = nullptr;  // the cursor colour readout, 500 ms

  // ---- state
  std::optional<TCIE_Lab> LastPatchLab;  // L*a*b* of the previous SNR_WIKI patch
  QPoint LastCursorColorPos;  // screen position of the last readout
  // Where the readout reads the pointer and the screen; tests script them.
  std::function<std::optional<QPoint>()> ReadCursorPosition;
  std::function<std::optional<QColor>(QPoint)> ReadScreenPixel;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<MenuCommand> MenuTable();
  void ShowCursorColour(const QColor& colour, QPoint screenPosition);
};
