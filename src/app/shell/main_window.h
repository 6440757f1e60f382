#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/prompts.h"
#include "app/shell/workspace.h"

class ImagePane;
class QAction;
class QGridLayout;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QTimer;
class QVBoxLayout;
class ScrollBox;

// Renders an SVG file into the pane at the pane's current buffer height,
// keeping the drawing's aspect ratio, and logs the size it chose.
void LoadSvgToImage(const QString& fileName, ImagePane& pane, ResultLog& log);

// The main window, the spine of the program: it lays out the main image
// pane Image1 with the mask overlay Image2 laid over it, the crop pane
// Snipview and the result log ListBox1; it owns the crop area, start-up and
// files, the pane exchange and the result log, and implements the Workspace
// in which the command sets of the subsystems (src/app/*_commands.*) work.
// Its own handlers are defined in main_window_<topic>.cpp.
class TForm_Main : public QMainWindow, public Workspace {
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

  // Workspace
  QWidget* Window() override { return this; }
  WorkspaceHooks& Hooks() override { return hooks_; }
  void AddMenuCommand(const MenuCommand& command) override;
  QPushButton* AddButton(const QString& name, const QString& caption, std::function<void()> handler) override;
  void AddControlRow(QWidget* row) override;
  QAction* Command(const QString& name) const override;
  void RunCommand(const std::function<void()>& command) override;
  Prompts& UserPrompts() override { return *prompts_; }
  void ShowImageSize() override;
  void PaintLogNow() override;
  bool CropPaneCurrent() const override;
  bool CropPaneReady() override;
  void KeepNewestLogLines(int count) override;

  // ---- controls (designer names)
  QSplitter* Splitter1;
  QWidget* Panel1;
  QWidget* Panel2;
  QListWidget* ListBox1;
  QSplitter* Splitter2;
  QWidget* Panel3;
  QLabel* Label_rate;
  QLabel* Label_size;
  QLabel* Label2;
  QLabel* Label1;
  QLabel* Label_crop_image_xy;
  QLabel* Label_crop_xy;
  QTimer* Timer1;
  QPushButton* Button4;
  QMenu* PopupMenu1;
  QMenu* PopupMenu2;
  QMenu* StyleMenu;
  QMenu* RecentMenu;

  // ---- state of the spine
  bool CropDragging = false;
  bool RightButtonDown = false;
  QPoint CurrentPoint;
  double MainRate = 1.0;
  double CropRate = 1.0;
  int DragModeKey = 0;
  int LastArrowKey = 0;
  int ArrowRepeatCount = 0;
  QPoint CropPaneDragAnchor;
  QStringList RecentFiles;
  QString CurrentStyleName;
  QString RecentFilesPath;
  QString OpenDialogFolder;
  // The program that opens the help page in the desktop's browser (the
  // path of xdg-open; empty: Qt's own desktop services).
  QString HelpLauncher;
  // The room the window has on its screen (the screen's available area);
  // tests stand in a screen of their own size.
  std::function<QRect()> AvailableScreenArea;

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
  void N111Click();
  void fitin1Click();
  void fitincrop1Click();
  void Action_scaleby_upExecute();
  void Action_scaleby_downExecute();
  // Scales the window, its fonts and fixed sizes by 1.2 per step (up for
  // positive |steps|); a step whose controls would not fit on the screen
  // is not taken. Steps up and as many down return to the same sizes.
  void ScaleWindowSteps(int steps);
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
  void ShowLoadedImage(const QString& path) override;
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
  void PasteClipboardToMainImage() override;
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildLayout();
  void ApplyScaledSizes();
  void ApplyWindowScale(int step);
  bool WindowFitsOnScreen() const;
  void SettleLayouts();
  void SetLogWidthInPanel2(int label2Left);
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
  std::vector<MenuCommand> FileCommands();
  std::vector<MenuCommand> CropAreaCommands();
  std::vector<MenuCommand> ExchangeCommands();
  QMenu* MenuAt(const QString& path);
  bool HandlePaneMouse(ImagePane* pane, QEvent* event);
  bool HandleDragAndDrop(QObject* watched, QEvent* event);
  bool HandleExchangeEvent(QObject* watched, QEvent* event);
  void CenteredCrop(int width, int height);
  void ShowPointerReadout(const ImagePane& pane, int X, int Y);
  void CommitWorkspaceHooks(Qt::KeyboardModifiers shift);
  // After a new main image: logs its name and size and cuts the committed
  // crop area again from it, or marks the crop pane's picture as stale.
  void FollowNewMainImage(const QString& name);
  bool RecutCropArea();
  void SavePane(ImagePane& pane);

  std::unique_ptr<Prompts> prompts_;
  QGridLayout* buttonGrid_ = nullptr;
  QWidget* panel2Controls_ = nullptr;
  QVBoxLayout* controlRows_ = nullptr;  // the rows that command sets add
  bool logInPanel2_ = false;
  WorkspaceHooks hooks_;
  double windowScale_ = 1.0;  // kWindowScaleStep ^ windowScaleStep_
  int windowScaleStep_ = 0;
  // The window's size and the right panel's width at scale 1, taken when
  // a step leaves scale 1.
  QSizeF unscaledWindowSize_;
  double unscaledRightWidth_ = 0;
  // A crop area was committed (and still lies on the main image).
  bool cropAreaCommitted_ = false;
  // The cache key of a crop-pane picture that must not be measured: the
  // start-up picture, or a cut of an earlier main image.
  qint64 staleCropKey_ = 0;
  int baseFontPointSize_ = 9;
};
