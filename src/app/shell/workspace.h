#pragma once

#include <QPoint>
#include <QSpinBox>
#include <QString>
#include <QVector>
#include <functional>

#include "app/shell/menu_command.h"
#include "app/shell/workspace_hooks.h"
#include "base/result_log.h"

class ImagePane;
class JoystickPad;
class Prompts;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class ScrollBox;

// A spin box whose edit field is reachable by name, like an edit with its
// up-down buttons.
class UpDownEdit : public QSpinBox {
  Q_OBJECT
 public:
  using QSpinBox::QSpinBox;
  QLineEdit* Edit() const { return lineEdit(); }
};

// The workspace in which every command set works: the panes, the controls
// and the state that more than one subsystem shares, and the services with
// which a command set joins the window. The main window implements it; a
// command set receives it in its constructor and touches nothing else of
// the window. Its result log is the window's ListBox1.
class Workspace : public ResultLog {
 public:
  // ---- panes (designer names)
  ScrollBox* ScrollBox1 = nullptr;  // holds the main image and the mask over it
  ImagePane* Image1 = nullptr;      // the main image
  ImagePane* Image2 = nullptr;      // the mask overlay, white transparent
  ScrollBox* ScrollBox2 = nullptr;  // holds the crop pane
  ImagePane* Snipview = nullptr;    // the crop pane

  // ---- shared controls
  JoystickPad* Chart1 = nullptr;  // the crop-position pad; measurements focus it
  UpDownEdit* UpDown_R = nullptr;  // the colour of the R, G, B boxes
  UpDownEdit* UpDown_G = nullptr;
  UpDownEdit* UpDown_B = nullptr;
  QLineEdit* Edit_R = nullptr;
  QLineEdit* Edit_G = nullptr;
  QLineEdit* Edit_B = nullptr;
  UpDownEdit* UpDown_bandpass = nullptr;  // the band-pass step, 0..100, beside "+/-"
  QLineEdit* Edit_bandpass = nullptr;
  QLabel* Label_color = nullptr;  // the colour readouts of Panel3
  QLabel* LabelLab = nullptr;
  QLabel* Label_CIEXYZ = nullptr;
  QLabel* Label_Cursor_Pos = nullptr;
  QFrame* Shape1 = nullptr;  // the colour swatch
  QLabel* StatusPanel0 = nullptr;
  QLabel* StatusPanel1 = nullptr;

  // ---- shared state
  QPoint CropOrigin;        // x0, y0 of the crop area in main-image pixels
  int CropWidth = 0;        // w; negative while dragging left
  int CropHeight = 0;       // h; negative while dragging up
  MeasurementId LastMeasurement = MeasurementId::None;  // the last measurement run
  QVector<QPoint> PointList;
  // The picture under the pointer at its last move over a pane (Image1 for
  // the main and mask panes, Snipview for the crop pane) and the buffer
  // pixel there; null before the first move.
  const ImagePane* PointedPane = nullptr;
  QPoint PointedPixel;
  QString CurrentFileName;
  QString SettingsPath;  // the settings INI file

  // ---- services
  // The window itself: the parent of secondary windows and command sets.
  virtual QWidget* Window() = 0;
  virtual WorkspaceHooks& Hooks() = 0;
  // Adds a command to its menu; the handler runs as a command (an error it
  // throws is shown to the user).
  virtual void AddMenuCommand(const MenuCommand& command) = 0;
  // Adds a measurement button to the button area of Panel2.
  virtual QPushButton* AddButton(const QString& name, const QString& caption, std::function<void()> handler) = 0;
  // Adds a row of controls to Panel2, below the shared controls.
  virtual void AddControlRow(QWidget* row) = 0;
  // The action of a menu command by its object name, else by its caption
  // (without "&"), or null.
  virtual QAction* Command(const QString& name) const = 0;
  // Runs |command| as the menus do: an error it throws is shown to the user.
  virtual void RunCommand(const std::function<void()>& command) = 0;
  virtual Prompts& UserPrompts() = 0;
  // Writes the zoom and size labels after the main image changed.
  virtual void ShowImageSize() = 0;
  // Shows a new main image named |path|: title, log lines (name and size),
  // a blank mask, both fitted; a committed crop area is cut again from the
  // new image (within its size), else there is no crop area.
  virtual void ShowLoadedImage(const QString& path) = 0;
  // Whether the crop pane holds a picture worth measuring: a cut of the
  // current main image or a picture put there since. The start-up picture
  // and a cut left from an earlier main image are not.
  virtual bool CropPaneCurrent() const = 0;
  // CropPaneCurrent(), and when not, logs "drag a crop area first".
  virtual bool CropPaneReady() = 0;
  // Paints the result log at once, before a long step.
  virtual void PaintLogNow() = 0;
  // Pastes the clipboard into the main image, as the key Ctrl+V does.
  virtual void PasteClipboardToMainImage() = 0;
  // Drops the oldest lines of the result log beyond the newest |count|.
  virtual void KeepNewestLogLines(int count) = 0;
};
