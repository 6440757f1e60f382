// Start-up, settings and image files of the main window: the start sequence,
// the settings file, the recent files, the file commands, dropped files, the
// clipboard keys and the help page.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QUrl>
#include <algorithm>

#include "app/shell/main_window.h"

#include "app/shell/file_manager.h"
#include "app/shell/recent_files.h"
#include "app/shell/styles.h"
#include "app/shell/window_settings.h"
#include "base/error.h"
#include "base/file_access.h"
#include "base/ini_file.h"
#include "base/numbers.h"
#include "base/settings_location.h"
#include "imaging/image_file.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"
#include "imaging/svg_file.h"


namespace {

const QString kStylesSection = QStringLiteral("Styles");

const QString kSavePictureFilter = SavePictureFilter();

// Window positions and sizes outside the window system's signed 16-bit
// coordinates are not a place a window was ever closed at.
constexpr int kCoordinateLimit = 32767;

constexpr int kMostArguments = 5;

// Loads a file into a pane; a file that cannot be read or decoded leaves
// the pane as it was, and its reason is logged before the command stops.
bool LoadImageFileLogged(const QString& path, ImagePane& pane, ResultLog& log) {
  try {
    return LoadImageFile(path, pane);
  } catch (const SnipviewError& error) {
    log.Append(error.Message());
    throw;
  }
}

// Whether a name is an existing file (a folder is not); the name is taken
// as the bytes it stands for.
bool FileExists(const QString& path) { return IsRegularFile(path); }

// The extension of the name, from its last "." on ("" when it has none):
// "job.ini" -> ".ini", "job.INI" -> ".INI".
QString FileExtension(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const int dot = name.lastIndexOf('.');
  return dot < 0 ? QString() : name.mid(dot);
}

// A window position or size from the settings. An empty or missing value
// gives the default silently; a value that is no whole number, or no
// coordinate a window can have, is reported and gives the default.
int ReadWindowValue(const IniFile& ini, const QString& key, int defaultValue, ResultLog& log) {
  const QString text = ini.ReadString(kStylesSection, key, QString());
  if (text.trimmed().isEmpty()) return defaultValue;
  int value = 0;
  if (ParseInt32(text, value) && value >= -kCoordinateLimit && value <= kCoordinateLimit) return value;
  log.Append(QStringLiteral("Settings: \"%1\" is \"%2\", which is no window position or size; %3 is used.")
                 .arg(key, text)
                 .arg(defaultValue));
  return defaultValue;
}

void StartReferenceJob(TForm_Main& window, const QString& jobFile) {
  if (window.Hooks().startReferenceJob) {
    window.Hooks().startReferenceJob(jobFile);
  } else {
    window.Append("reference comparison job not available: " + jobFile);
  }
}

void AnalyseResultFiles(TForm_Main& window, const QStringList& resultFiles) {
  if (window.Hooks().analyseResultFiles) {
    window.Hooks().analyseResultFiles(resultFiles);
  } else {
    window.Append(Fmt("result-file statistics not available (%d files)",
                      static_cast<int>(resultFiles.size())));
  }
}

// A new main image replaces the picture a view was computed on (the
// band-pass view), so the last measurement's view is computed again.
void RefreshLastMeasurementView(TForm_Main& window) {
  const auto found = window.Hooks().measurements.find(window.LastMeasurement);
  if (found != window.Hooks().measurements.end() && found->second.refreshAfterLoad)
    found->second.refreshAfterLoad();
}

QImage ClipboardImage() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasImage()) return {};
  return qvariant_cast<QImage>(data->imageData());
}

// The screenshot's encoding by the lower-case extension: ".jpg" JPEG at the
// codec's default quality, ".png" PNG, ".gif" GIF, anything else a Windows
// bitmap file.
QByteArray EncodeScreenshot(const QString& fileName, const QImage& shot) {
  const QString extension = QFileInfo(fileName).suffix().toLower();
  if (extension == "gif") return EncodeGif(shot);
  const char* format = extension == "jpg" ? "jpeg" : extension == "png" ? "png" : "bmp";
  return EncodeWithCodec(fileName, shot, format, -1);
}

}  // namespace

std::vector<MenuCommand> TForm_Main::FileCommands() {
  return {
      {"&File", "Load &File", "Action_load_file", Call(this, &TForm_Main::Action_load_fileExecute), {},
       "Load a picture into the main image"},
      {"&File", "Load SVG file by Current Image Resolution", "LoadSVGfile1",
       Call(this, &TForm_Main::LoadSVGfile1Click), {}, "Render an SVG drawing at the main image's height"},
      {"&File", "Show file in Explorer", "ShowfileinExplorer1", Call(this, &TForm_Main::ShowfileinExplorer1Click),
       {}, "Show the most recent file in the file manager"},
      {"&File", "Load file to Image2", "loadfiletoImage22", Call(this, &TForm_Main::loadfiletoImage22Click), {},
       "Load a picture into the mask image over the main image"},
      {"&File", "&Save Main Image1", "saveimage1astest1bmp1", Call(this, &TForm_Main::saveimage1astest1bmp1Click)},
      {"&File", "Save Mask Image2 ", "saveImage2astest2bmp1", Call(this, &TForm_Main::saveImage2astest2bmp1Click)},
      {"&File", "Save snipview", "saveSnipviewassnipviewbmp1",
       Call(this, &TForm_Main::saveSnipviewassnipviewbmp1Click)},
      {"&File", "Save MainForm Screenshot", "saveimage1astestbmp1", Call(this, &TForm_Main::saveimage1astestbmp1Click)},
      // The clipboard keys act on their release (FormKeyUp); these entries only
      // show them.
      {"&File", "Copy Main image to Clipboard\tCtrl+C", "CopyMainimagetoClipboard1", nullptr},
      {"&File", "Paste Image to Main Image\tCtrl+V", "PasteImagetoMainImage1", nullptr},
      {"&File", "E&xit", "Action_exit", Call(this, &TForm_Main::Action_exitExecute)},
      {"Help", "Help File", "Action_Help_File", Call(this, &TForm_Main::Action_Help_FileExecute),
       QKeySequence(Qt::Key_F1)},
      {"PopupMenu2", "Copy snipview Image", "CopySnipviewImage1", Call(this, &TForm_Main::CopySnipviewImage1Click)},
      {"PopupMenu2", "Paste Image here", "PasteImagehere1", Call(this, &TForm_Main::PasteImagehere1Click)},
  };
}

// ---------------------------------------------------------------- start

void TForm_Main::FormCreate(const QStringList& arguments) {
  ArrangeFileAndHelpMenus();
  Append(QString());  // the result log starts with one empty line
  CropRate = Snipview->ZoomRate();
  LogDisplays();
  PreparePanes();
  // Files dropped on the window reach DropFiles (the window accepts drops).
  PointList.clear();
  LoadMostRecentFile();
  LoadArguments(arguments);
  BuildStyleMenu();
  Action_Load_styleExecute();
  ApplyToolTipLook();
}

// The File menu gets its recent-files submenu under "Load &File" and its
// groups; the help menu goes last.
void TForm_Main::ArrangeFileAndHelpMenus() {
  QMenu* fileMenu = MenuAt("&File");
  RecentMenu = MenuAt("&File > File Re&Open");
  fileMenu->removeAction(RecentMenu->menuAction());
  fileMenu->insertAction(Command("LoadSVGfile1"), RecentMenu->menuAction());
  for (const char* groupStart : {"saveimage1astest1bmp1", "CopyMainimagetoClipboard1", "Action_exit"})
    fileMenu->insertSeparator(Command(groupStart));
  QAction* helpMenu = MenuAt("Help")->menuAction();
  menuBar()->removeAction(helpMenu);
  menuBar()->addAction(helpMenu);
}

void TForm_Main::LogDisplays() {
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (int i = 0; i < screens.size(); ++i) {
    const QScreen* screen = screens[i];
    // Device pixels: the monitor's own resolution, whatever the scaling.
    const double ratio = screen->devicePixelRatio();
    Append(Fmt("Display %d: %dx%d %3d ppi %s", i, qRound(screen->geometry().width() * ratio),
               qRound(screen->geometry().height() * ratio),
               qRound(screen->logicalDotsPerInch() * ratio),
               screen == QGuiApplication::primaryScreen() ? "(Primary)" : ""));
  }
}

void TForm_Main::PreparePanes() {
  for (ImagePane* pane : {Image1, Image2, Snipview}) NormalizeTo24Bit(*pane);
  staleCropKey_ = Snipview->Buffer().cacheKey();  // the start-up picture
  Image1->SetAutoSize(false);
  Image2->SetAutoSize(false);
  for (ScrollBox* box : {ScrollBox1, ScrollBox2}) {
    box->SetHorzPosition(0);
    box->SetVertPosition(0);
  }
  OpenDialogFolder = QCoreApplication::applicationDirPath();
  Image2->Canvas().pen.color = clRed;
  for (ImagePane* pane : {Image1, Image2, Snipview}) pane->move(0, 0);
  CurrentPoint = QPoint(0, 0);
  ShowActualSize(*Image1);
  ShowActualSize(*Image2);
}

// Nothing at start may stop the window from opening: what cannot be loaded
// is logged.
void TForm_Main::LoadMostRecentFile() {
  if (KindOfFile(RecentFilesPath) != FileKind::Missing) RecentFiles = ReadRecentFiles(RecentFilesPath);
  RebuildRecentMenu();
  if (RecentFiles.isEmpty()) return;
  const QString path = RecentFiles.first();
  try {
    if (LoadImageFile(path, *Image1)) {
      ShowLoadedImage(path);
    } else {
      Append("Most recent file not found: " + path);
    }
  } catch (const SnipviewError& error) {
    Append(error.Message());
  }
}

// Arguments load into the main image without touching the title or the
// recent files; a job file starts the reference comparison.
void TForm_Main::LoadArguments(const QStringList& arguments) {
  for (int i = 0; i < std::min<int>(kMostArguments, arguments.size()); ++i) {
    const QString& argument = arguments[i];
    if (argument.isEmpty()) break;
    Append(Fmt("P %d: %s", i + 1, qUtf8Printable(argument)));
    if (!FileExists(argument)) continue;
    try {
      if (FileExtension(argument) == ".ini") {
        StartReferenceJob(*this, argument);
      } else if (LoadImageFile(argument, *Image1)) {
        NormalizeTo24Bit(*Image1);
        ResetMaskPane(*Image1, *Image2);
        ShowMainRate();
        FollowNewMainImage(QFileInfo(argument).fileName());
      }
    } catch (const SnipviewError& error) {
      Append(error.Message());
    }
  }
}

// ---------------------------------------------------------------- settings

void TForm_Main::Action_Load_styleExecute() {
  const IniFile ini(SettingsPath);
  CurrentStyleName = ini.ReadString(kStylesSection, "Style Name", QString());

  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize desktop = screen ? screen->virtualGeometry().size() : QSize(kMinWindowWidth, kMinWindowHeight);
  // A stored size wins; without one (the first start) the window opens at
  // its design size, as far as the screen allows.
  const bool sizeStored = !ini.ReadString(kStylesSection, "Width", QString()).trimmed().isEmpty() ||
                          !ini.ReadString(kStylesSection, "Height", QString()).trimmed().isEmpty();
  const WindowPlacement saved{ReadWindowValue(ini, "Left", 0, *this), ReadWindowValue(ini, "Top", 0, *this),
                              ReadWindowValue(ini, "Width", kMinWindowWidth, *this),
                              ReadWindowValue(ini, "Height", kMinWindowHeight, *this)};
  const WindowPlacement place =
      sizeStored || !screen ? PlaceMainWindow(saved, desktop) : FirstStartPlacement(screen->availableGeometry());
  // The size is the window's own, without the window manager's frame, and
  // the position the frame's, so that what is saved at close comes back
  // unchanged.
  resize(place.width, place.height);
  move(place.left, place.top);

  bool found = false;
  for (QAction* item : StyleMenu->actions()) {
    const bool chosen = !CurrentStyleName.isEmpty() && item->text().remove('&') == CurrentStyleName;
    item->setChecked(chosen);
    if (chosen && !found) {
      found = true;
      ApplyStyle(CurrentStyleName);
      StyleMenu->setTitle("Style: " + CurrentStyleName);
    }
  }
  if (!CurrentStyleName.isEmpty() && !found)
    Append(QStringLiteral("Style \"%1\" is not available; the current style stays.").arg(CurrentStyleName));
}

void TForm_Main::Action_Save_StyleExecute() {
  IniFile ini(SettingsPath);
  if (!CurrentStyleName.isEmpty()) ini.WriteString(kStylesSection, "Style Name", CurrentStyleName);
  ini.WriteInteger(kStylesSection, "Width", width());
  ini.WriteInteger(kStylesSection, "Height", height());
  ini.WriteInteger(kStylesSection, "Left", x());
  ini.WriteInteger(kStylesSection, "Top", y());
}

void TForm_Main::BuildStyleMenu() {
  for (QAction* item : StyleMenu->actions()) {
    StyleMenu->removeAction(item);
    item->deleteLater();
  }
  QStringList names = StyleNames();
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  const QString active = ActiveStyleName();
  for (const QString& name : names) {
    QAction* item = StyleMenu->addAction(name);
    item->setObjectName("Style " + name);
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, item] { RunCommand([this, item] { StyleMenuClick(item); }); });
    if (name == active) {
      item->setChecked(true);
      StyleMenu->setTitle("Style: " + name);
    }
  }
}

void TForm_Main::StyleMenuClick(QAction* item) {
  // Menus may add "&" to captions for access keys.
  const QString name = item->text().remove('&');
  CurrentStyleName = name;
  StyleMenu->setTitle("Style: " + name);
  ApplyStyle(name);
  for (QAction* other : StyleMenu->actions()) other->setChecked(other == item);
}

// ---------------------------------------------------------------- recent files

void TForm_Main::AddRecentFile(const QString& path) {
  RecentFiles = WithRecentFile(RecentFiles, path);
  SaveRecentFiles();
  RebuildRecentMenu();
}

void TForm_Main::SaveRecentFiles() {
  RecentFiles = TrimmedRecentFiles(RecentFiles);
  try {
    WriteRecentFiles(RecentFilesPath, RecentFiles);
  } catch (const SnipviewError& error) {
    Append(error.Message());
  }
}

void TForm_Main::RebuildRecentMenu() {
  // An item may be rebuilt away while its own click runs: free it later.
  for (QAction* item : RecentMenu->actions()) {
    RecentMenu->removeAction(item);
    item->deleteLater();
  }
  // The list as this session knows it, also when its file cannot be
  // written.
  for (int i = 0; i < RecentFiles.size(); ++i) {
    const QString& path = RecentFiles[i];
    auto* item = new QAction(QString::number(i + 1) + " " + QString(path).replace('&', "&&"), RecentMenu);
    item->setStatusTip(path);
    item->setToolTip(path);
    connect(item, &QAction::triggered, this, [this, item] { RunCommand([this, item] { RecentFileClick(item); }); });
    RecentMenu->addAction(item);
  }
}

void TForm_Main::RecentFileClick(QAction* item) {
  const QString path = item->statusTip();
  if (FileExists(path)) {
    OpenDialogFolder = QFileInfo(path).absolutePath();
    LoadImageFileLogged(path, *Image1, *this);
    ShowLoadedImage(path);
    AddRecentFile(path);
    return;
  }
  prompts_->ShowError("File not exist.");
  RecentFiles.erase(std::remove_if(RecentFiles.begin(), RecentFiles.end(),
                                   [](const QString& entry) { return !FileExists(entry); }),
                    RecentFiles.end());
  SaveRecentFiles();
  RebuildRecentMenu();
}

// ---------------------------------------------------------------- loading

void TForm_Main::ShowLoadedImage(const QString& path) {
  CurrentFileName = path;
  setWindowTitle("Snipview (" + path + ")");
  NormalizeTo24Bit(*Image1);
  Image1->SetAutoSize(false);
  ResetMaskPane(*Image1, *Image2);
  FitPaneInBox(*Image1);
  FitPaneInBox(*Image2);
  FollowNewMainImage(QFileInfo(path).fileName());
  ShowImageSize();
  ShowMainRate();
}

void TForm_Main::FollowNewMainImage(const QString& name) {
  Append(name);
  Append(Fmt("Size: %4d*%4d", Image1->BufferWidth(), Image1->BufferHeight()));
  if (!RecutCropArea()) staleCropKey_ = Snipview->Buffer().cacheKey();
}

void TForm_Main::Action_load_fileExecute() {
  const QString path = prompts_->OpenPictureFile(OpenDialogFolder, QString());
  if (!path.isEmpty()) {
    OpenDialogFolder = QFileInfo(path).absolutePath();
    CurrentFileName = path;
    if (FileExists(path)) {
      // A file the codecs cannot read stops here with the panes unchanged.
      LoadImageFileLogged(path, *Image1, *this);
      Image1->SetAutoSize(true);
      AddRecentFile(path);
      NormalizeTo24Bit(*Image1);
      ShowImageSize();
      Image1->SetAutoSize(false);
      setWindowTitle("Snipview (" + path + ")");
      ShowActualSize(*Image1);
      ResetMaskPane(*Image1, *Image2);
      FollowNewMainImage(QFileInfo(path).fileName());
      return;
    }
  }
  ShowActualSize(*Image1);
  ResetMaskPane(*Image1, *Image2);
}

void TForm_Main::loadfiletoImage22Click() {
  const QString path = prompts_->OpenPictureFile(OpenDialogFolder, QString());
  if (path.isEmpty()) return;
  OpenDialogFolder = QFileInfo(path).absolutePath();
  Image1->SetAutoSize(true);
  if (!FileExists(path)) return;
  // The mask pane keeps white transparent, so the file shows over the main
  // image.
  LoadImageFileLogged(path, *Image2, *this);
  AddRecentFile(path);
  NormalizeTo24Bit(*Image1);
}

void TForm_Main::LoadSVGfile1Click() {
  const QString path = prompts_->OpenPictureFile(OpenDialogFolder, "*.svg");
  if (!path.isEmpty()) {
    OpenDialogFolder = QFileInfo(path).absolutePath();
    Image1->SetAutoSize(true);
    if (FileExists(path)) LoadSvgToImage(path, *Image1, *this);
  }
  ShowActualSize(*Image1);
  ResetMaskPane(*Image1, *Image2);
}

void LoadSvgToImage(const QString& fileName, ImagePane& pane, ResultLog& log) {
  const QByteArray document = ReadSvgDocument(fileName);
  const QSize intrinsic = SvgDrawingSize(fileName, document);
  const double ratio = static_cast<double>(intrinsic.width()) / intrinsic.height();
  const int h = pane.BufferHeight();
  const int w = static_cast<int>(Round(ratio * h));
  log.Append(Fmt("image ratio:%f, w:%d, h:%d", ratio, w, h));
  if (w <= 0 || h <= 0) {
    pane.SetBuffer(PixelBuffer());
    return;
  }
  // Drawn on white: the transparent parts of the drawing come out white.
  pane.SetBuffer(RenderSvgDrawing(fileName, document, QSize(w, h), Qt::white));
}

// ---------------------------------------------------------------- saving

void TForm_Main::SavePane(ImagePane& pane) {
  const QString path = prompts_->SavePictureFile(kSavePictureFilter, "*.bmp", QString());
  if (path.isEmpty()) return;
  if (KindOfFile(path) != FileKind::Missing && !prompts_->ConfirmYesCancel("Overwrite file?")) return;
  SaveImageFile(path, pane, 95);
}

void TForm_Main::saveimage1astest1bmp1Click() { SavePane(*Image1); }

void TForm_Main::saveImage2astest2bmp1Click() { SavePane(*Image2); }

void TForm_Main::saveSnipviewassnipviewbmp1Click() { SavePane(*Snipview); }

void TForm_Main::saveimage1astestbmp1Click() {
  // The client area: the window below its menu bar, status bar included.
  const QWidget* menu = menuWidget();
  const int top = menu && menu->isVisible() ? menu->geometry().bottom() + 1 : 0;
  const QImage shot = grab(QRect(0, top, width(), height() - top)).toImage();
  const QString path = prompts_->SavePictureFile(kSavePictureFilter, "bmp", "filename");
  if (path.isEmpty()) return;
  WriteFileAtomically(path, EncodeScreenshot(path, ToPixelBuffer(shot)));
}

// ---------------------------------------------------------------- desktop

void TForm_Main::ShowfileinExplorer1Click() {
  const QList<QAction*> recent = RecentMenu->actions();
  if (recent.isEmpty()) return;
  const QString path = recent.first()->statusTip();
  ShowInFileManager(path, this, [this](const QString& line) { Append(line); });
}

// The page opens in the desktop's browser; what keeps it from opening goes
// into the result log, also when the launcher fails after it started.
void TForm_Main::Action_Help_FileExecute() {
  const QString page = ProgramDataFile(QCoreApplication::applicationDirPath(), "help/page_7.html");
  if (!QFileInfo(page).isFile()) {
    Append(QStringLiteral("Help: the help page \"%1\" is missing.").arg(page));
    return;
  }
  if (HelpLauncher.isEmpty()) {
    Append(QDesktopServices::openUrl(QUrl::fromLocalFile(page))
               ? "Help: " + page
               : QStringLiteral("Help: no program was found to show the help page \"%1\".").arg(page));
    return;
  }
  auto* launcher = new QProcess(this);
  connect(launcher, &QProcess::finished, this, [this, launcher, page](int code, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || code != 0)
      Append(QStringLiteral("Help: %1 could not show \"%2\" (exit code %3); is a web browser installed?")
                 .arg(QFileInfo(HelpLauncher).fileName(), page)
                 .arg(code));
    launcher->deleteLater();
  });
  connect(launcher, &QProcess::errorOccurred, this, [this, launcher](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    Append("Help: " + HelpLauncher + " did not start: " + launcher->errorString());
    launcher->deleteLater();
  });
  Append("Help: " + page);
  launcher->start(HelpLauncher, {page});
}

// ---------------------------------------------------------------- clipboard

void TForm_Main::CopyMainImageToClipboard() {
  Append("Ctrl-C");
  if (Image1->Buffer().isNull()) {
    Append("Nothing copied: the main image is empty.");
    return;
  }
  QGuiApplication::clipboard()->setImage(Image1->Buffer());
}

void TForm_Main::PasteClipboardToMainImage() {
  Append("Ctrl-V");
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || (!data->hasImage() && !data->hasText() && !data->hasUrls())) {
    Append("Nothing pasted: the clipboard holds no image, file name or file list.");
    return;
  }
  // Each form the clipboard holds is taken, one after the other.
  if (data->hasImage()) {
    Image1->SetBuffer(qvariant_cast<QImage>(data->imageData()));
    SetAutoSizeMode(*Image1);
    NormalizeTo24Bit(*Image1);
    ResetMaskPane(*Image1, *Image2);
    FollowNewMainImage("clipboard image");
  }
  QStringList files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  // A file manager may put the names as text besides the list; the file is
  // then loaded once, from the list.
  const QString text = data->hasFormat("text/plain") ? data->text().trimmed() : QString();
  if (FileExists(text) && (files.isEmpty() || files.first() != text)) {
    LoadImageFileLogged(text, *Image1, *this);
    AddRecentFile(text);
    ShowActualSize(*Image1);
    ResetMaskPane(*Image1, *Image2);
    FollowNewMainImage(QFileInfo(text).fileName());
  }
  if (!files.isEmpty() && FileExists(files.first())) {
    LoadImageFileLogged(files.first(), *Image1, *this);
    AddRecentFile(files.first());
    ShowActualSize(*Image1);
    ResetMaskPane(*Image1, *Image2);
    FollowNewMainImage(QFileInfo(files.first()).fileName());
  }
  if (files.size() == 2 && FileExists(files[1])) {
    LoadImageFileLogged(files[1], *Snipview, *this);
    ShowActualSize(*Snipview);
  }
}

void TForm_Main::CopySnipviewImage1Click() {
  Append("Copy snipview image");
  QGuiApplication::clipboard()->setImage(Snipview->Buffer());
}

void TForm_Main::PasteImagehere1Click() {
  QImage picture = ClipboardImage();
  if (picture.isNull()) return;
  Snipview->SetBuffer(std::move(picture));
  SetAutoSizeMode(*Snipview);
  NormalizeTo24Bit(*Snipview);
}

// ---------------------------------------------------------------- exit, drops

void TForm_Main::Action_exitExecute() { close(); }

void TForm_Main::DropFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  const int n = static_cast<int>(paths.size());

  // Folders first: their files are listed, numbered across all folders, so
  // that a click on a line loads it.
  int number = 0;
  for (const QString& path : paths) {
    if (!QFileInfo(path).isDir()) continue;
    Append("folder:" + path);
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    if (entries.isEmpty()) {
      Append("No files found in the specified folder.");
      continue;
    }
    for (const QFileInfo& entry : entries)
      if (!entry.isDir()) Append(Fmt("%1d, %s", number++, qUtf8Printable(entry.filePath())));
  }

  if (n < 3) {
    // A name that is neither a file nor a folder (any more) is ignored.
    if (!QFileInfo::exists(paths[0])) return;
    const QString& first = paths[0];
    const bool firstIsJob = FileExtension(first) == ".ini";
    if (!firstIsJob) {
      // A folder loads nothing but still names the window and the recent
      // files.
      LoadImageFileLogged(first, *Image1, *this);
      AddRecentFile(first);
      ShowLoadedImage(first);
      RefreshLastMeasurementView(*this);
    }
    if (n == 2 && QFileInfo::exists(paths[1])) {
      const QString& second = paths[1];
      if (FileExtension(second) != ".ini") {
        // Named first, so that the crop area cut for the title's image does
        // not overwrite the dropped crop picture.
        ShowLoadedImage(second);
        LoadImageFileLogged(second, *Snipview, *this);
        AddRecentFile(second);
        RefreshLastMeasurementView(*this);
      } else {
        Image1->SetAutoSize(true);  // the job's images show at actual size
        StartReferenceJob(*this, second);
      }
    }
    if (firstIsJob) {
      Image1->SetAutoSize(true);
      StartReferenceJob(*this, first);
      Append(Fmt("processing ini file: %s", qUtf8Printable(first)));
    }
    return;
  }

  for (int i = 0; i < n; ++i) Append(Fmt("%1d, %s", i, qUtf8Printable(paths[i])));
  if (std::all_of(paths.begin(), paths.end(), [](const QString& path) { return FileExtension(path) == ".inf"; }))
    AnalyseResultFiles(*this, paths);
}
