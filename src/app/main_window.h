#pragma once

#include <QColor>
#include <QMainWindow>
#include <QPoint>
#include <QSpinBox>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

#include "app/menu_command.h"
#include "app/prompts.h"
#include "app/workspace_hooks.h"
#include "base/result_log.h"
#include "colour/colour_types.h"

class ImagePane;
class JoystickPad;
class QAction;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QTimer;
class ScrollBox;
class TForm_chart;
class TMTF_Python_Form;

// Renders an SVG file into the pane at the pane's current buffer height,
// keeping the drawing's aspect ratio, and logs the size it chose.
void LoadSvgToImage(const QString& fileName, ImagePane& pane, ResultLog& log);

// A spin box whose edit field is reachable by name, like an edit with its
// up-down buttons.
class UpDownEdit : public QSpinBox {
  Q_OBJECT
 public:
  using QSpinBox::QSpinBox;
  QLineEdit* Edit() const { return lineEdit(); }
};

// The main window: the workspace in which every command runs. It shows the
// main image pane Image1 with the mask overlay Image2 laid over it, the crop
// pane Snipview and the result log ListBox1, and holds the workspace state.
// The handlers are defined by subsystem in main_window_*.cpp.
class TForm_Main : public QMainWindow, public ResultLog {
  Q_OBJECT
 public:
  struct Options {
    QString settingsPath;     // the settings INI file
    QString recentFilesPath;  // the recent-files list
    QStringList arguments;    // command-line arguments, program name excluded
  };

  // |prompts| answers the window's questions; null for the real dialogs.
  explicit TForm_Main(const Options& options, std::unique_ptr<Prompts> prompts = nullptr,
                      QWidget* parent = nullptr);
  ~TForm_Main() override;

  // ResultLog: the result log ListBox1.
  void Append(const QString& line) override;
  void SelectLast() override;
  void Clear() override;
  QStringList LogLines() const;

  WorkspaceHooks& Hooks() { return hooks_; }
  // The action of a menu command by its object name, or null.
  QAction* Command(const QString& name) const;
  void AddMenuCommand(const MenuCommand& command);
  // A measurement button in the button area of Panel2.
  QPushButton* AddButton(const QString& name, const QString& caption, void (TForm_Main::*handler)());

  // ---- controls (designer names)
  ScrollBox* ScrollBox1;
  ImagePane* Image1;
  ImagePane* Image2;
  QSplitter* Splitter1;
  QWidget* Panel1;
  QWidget* Panel2;
  QListWidget* ListBox1;
  QSplitter* Splitter2;
  ScrollBox* ScrollBox2;
  ImagePane* Snipview;
  QWidget* Panel3;
  QLabel* Label_rate;
  QLabel* Label_size;
  QLabel* Label2;
  QLabel* Label1;
  QLabel* Label_color;
  QLabel* LabelLab;
  QLabel* Label_CIEXYZ;
  QLabel* Label_Cursor_Pos;
  QLabel* Label_crop_image_xy;
  QLabel* Label_crop_xy;
  QFrame* Shape1;
  QLabel* StatusPanel0;
  QLabel* StatusPanel1;
  JoystickPad* Chart1;
  QTimer* Timer1;
  UpDownEdit* UpDown_R;
  UpDownEdit* UpDown_G;
  UpDownEdit* UpDown_B;
  QLineEdit* Edit_R;
  QLineEdit* Edit_G;
  QLineEdit* Edit_B;
  QPushButton* Button4;
  QMenu* PopupMenu1;
  QMenu* PopupMenu2;
  QMenu* StyleMenu;
  QMenu* RecentMenu;

  // ---- workspace state
  QPoint CropOrigin;          // x0, y0 in main-image pixels
  int CropWidth = 0;          // w; negative while dragging left
  int CropHeight = 0;         // h; negative while dragging up
  bool CropDragging = false;
  bool RightButtonDown = false;
  QPoint CurrentPoint;
  double MainRate = 1.0;
  double CropRate = 1.0;
  QString LastMeasurement;    // button name of the last measurement; empty: none
  int DragModeKey = 0;
  int LastArrowKey = 0;
  int ArrowRepeatCount = 0;
  QPoint CropPaneDragAnchor;
  QVector<QPoint> PointList;
  QStringList RecentFiles;
  QString CurrentFileName;
  QString CurrentStyleName;
  QString SettingsPath;
  QString RecentFilesPath;
  QString OpenDialogFolder;

  // ---- crop area, zoom and keys (main_window_crop.cpp)
  void Image2MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y,
                       bool doubleClick);
  void Image2MouseMove(Qt::KeyboardModifiers shift, int X, int Y);
  void Image2MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y);
  void Image1MouseMove(int X, int Y);
  void SnipviewMouseDown(Qt::MouseButton button, int X, int Y);
  void SnipviewDblClick();
  void SnipviewMouseMove(int X, int Y);
  // True when the wheel event was used.
  bool FormMouseWheel(int delta, QPoint mouseScreen, Qt::KeyboardModifiers shift);
  // True when the key is used up and must not reach the focused control.
  bool FormKeyDown(int key, Qt::KeyboardModifiers shift);
  void FormKeyUp(int key, Qt::KeyboardModifiers shift);
  void Chart1MouseDown();
  void Chart1Scroll();
  void Chart1MouseUp();
  void Timer1Timer();
  void DrawCropFrame(int ex, int ey);
  void Action_crap_moveExecute(int dx, int dy);
  // The commit: the release point (X, Y) in pane pixels.
  void CommitCrop(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y,
                  bool releasePointInBufferPixels);
  void ShowMainRate();
  void ShowImageSize();
  void N111Click();
  void fitin1Click();
  void fitincrop1Click();
  void Action_scaleby_upExecute();
  void Action_scaleby_downExecute();
  void ScaleWindowBy(int numerator, int denominator);
  void crop50p1Click();
  void Action_Crop_45x90_centerExecute();
  void Action_Crop_90x45_centerExecute();
  void Action_Crop_22x46_centerExecute();
  void Action_Crop_46x22_centerExecute();
  void Button4Click();

  // ---- start, settings and files (main_window_files.cpp)
  void FormCreate(const QStringList& arguments);
  void Action_Load_styleExecute();
  void Action_Save_StyleExecute();
  void StyleMenuClick(QAction* item);
  void BuildStyleMenu();
  void AddRecentFile(const QString& path);
  void SaveRecentFiles();
  void RebuildRecentMenu();
  void RecentFileClick(QAction* item);
  void ShowLoadedImage(const QString& path);
  void Action_load_fileExecute();
  void loadfiletoImage22Click();
  void LoadSVGfile1Click();
  void saveimage1astest1bmp1Click();
  void saveImage2astest2bmp1Click();
  void saveSnipviewassnipviewbmp1Click();
  void saveimage1astestbmp1Click();
  void ShowfileinExplorer1Click();
  void Action_Help_FileExecute();
  void CopyMainImageToClipboard();
  void PasteClipboardToMainImage();
  void CopySnipviewImage1Click();
  void PasteImagehere1Click();
  void Action_exitExecute();
  void DropFiles(const QStringList& paths);

  // ---- pane exchange, readouts and result log (main_window_exchange.cpp)
  // A left press on the mask pane or the crop pane starts dragging it.
  void StartPaneDrag(ImagePane* source);
  // A drag entering (|entering|) or moving over the mask or crop pane pans
  // the pane's scroll box so that the image follows the mouse.
  void Image2DragOver(int X, int Y, bool entering);
  void SnipviewDragOver(int X, int Y, bool entering);
  // A pane (or the camera picture) dropped on the mask pane (|target| Image2)
  // or on the crop pane (|target| Snipview).
  void SnipviewDragDrop(ImagePane* target, QObject* source);
  void ScrollBox1DragDrop(QObject* source);
  void ScrollBox2DragDrop(QObject* source);
  void SwapImage1Snipview1Click();
  void SwapImage1andImage21Click();
  void cloneimage1toimage21Click();
  void cloneImage1toSnipview1Click();
  void cloneSnipviewtoImage11Click();
  void Edit_RMouseEnter();
  void Edit_RMouseLeave();
  void Edit_GMouseEnter();
  void Edit_GMouseLeave();
  void ListBox1Click(int row);
  void ListBox1MouseMove(QPoint position);
  void CopySelected1Click();
  void CopyAllStatus1Click();
  void CleanAll1Click();
  void image1position1Click();
  void listallvar1Click();
  void Panel1Resize();

  // ---- sharpness (main_window_sharpness.cpp)
  QPushButton* Button_SFR_CALC = nullptr;
  QPushButton* Button3 = nullptr;
  TForm_chart* Form_chart = nullptr;  // made at the first activation
  void BuildSharpnessControls();
  // The chart window; made now if the window was not activated yet.
  TForm_chart* SharpnessChart();
  void Action_SFRExecute();
  void Button_SFR_CALCMouseDown(bool doubleClick);
  void FSRChart1Click();
  void Button3Click();

  // ---- MTF (main_window_mtf.cpp)
  QPushButton* Button_MTF = nullptr;
  TMTF_Python_Form* MTF_Python_Form = nullptr;  // made at the first MTF command
  // Starts the first-use check's programs (program and arguments each) and
  // gives the wait for their standard output; tests script it.
  std::function<std::function<QStringList()>(const QList<QStringList>&)> RunPythonCheck;
  void BuildMtfControls();
  // The interpreter window; made now, with the first-use check, if it does
  // not exist yet.
  TMTF_Python_Form* MtfPythonForm();
  void Action_MTFExecute();
  void MTFPythonPage1Click();

  // ---- colour (main_window_colour.cpp)
  QPushButton* Button_SNR_WIKI = nullptr;
  QTimer* Timer_get_any_color = nullptr;  // the cursor colour readout, 500 ms
  TCIE_Lab LastPatchLab;                  // L*a*b* of the previous SNR_WIKI patch
  QPoint LastCursorColorPos;              // screen position of the last readout
  // Where the readout reads the pointer and the screen; tests script them.
  std::function<std::optional<QPoint>()> ReadCursorPosition;
  std::function<std::optional<QColor>(QPoint)> ReadScreenPixel;
  void BuildColourControls();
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
  void CursorColorReadout();
  void Shape1MouseDown(Qt::MouseButton button, bool doubleClick);

  // ---- colour chart (main_window_chart.cpp)
  void Action_color_check_patternExecute();
  void Loadpattern0forminitoimage11Click();
  void Loadpattern1formini1Click();
  void Loadpattern2formini1Click();
  void Action_get_colorcheck_by_numberExecute();
  void debuginfo1Click();
  void finexritePatternposition1Click();
  void Action_delta_E_calculateionExecute();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildLayout();
  QWidget* BuildRightPanel();
  QWidget* BuildPanel2();
  QWidget* BuildLogAndCropPane();
  QWidget* BuildPanel3();
  void ArrangeFileAndHelpMenus();
  void LogDisplays();
  void PreparePanes();
  void LoadMostRecentFile();
  void LoadArguments(const QStringList& arguments);
  void BuildMenus();
  QMenu* MenuAt(const QString& path);
  bool HandlePaneMouse(ImagePane* pane, QEvent* event);
  bool HandleDragAndDrop(QObject* watched, QEvent* event);
  bool HandleExchangeEvent(QObject* watched, QEvent* event);
  void RunCommand(const std::function<void()>& command);
  void CenteredCrop(int width, int height);
  void ShowPointerReadout(const ImagePane& pane, int X, int Y);
  void CommitWorkspaceHooks(Qt::KeyboardModifiers shift);
  void SavePane(ImagePane& pane);

  std::unique_ptr<Prompts> prompts_;
  QGridLayout* buttonGrid_ = nullptr;
  QWidget* panel2Controls_ = nullptr;
  bool logInPanel2_ = false;
  WorkspaceHooks hooks_;
  double windowScale_ = 1.0;
  int baseFontPointSize_ = 9;
};
