/*
 * Tests the main window's file handling: where it opens, how it reads and repairs its settings,
 * styles, the recent files list, command-line arguments, dropped files, loading, saving, the
 * clipboard and opening help or folders on the desktop. Nearly every test builds a
 * MainWindowFixture and uses its window, temporary folder, settings and recent-file paths, and its
 * prompts object, whose answer lists feed the dialogs and whose errors and questions lists record
 * what was shown. The tests drive the window through click handlers, named commands, hooks or real
 * Qt events, then check the log lines, pane buffers, title and recent files. StyleKeeper and
 * UrlCatcher put back application-wide state, so tests do not leak into each other.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QTest>
#include <QStandardPaths>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <functional>
#include <ostream>

#include "app/shell/recent_files.h"
#include "app/shell/styles.h"
#include "app/shell/window_settings.h"
#include "base/file_access.h"
#include "base/settings_location.h"
#include "app/app_test_support.h"
#include "base/ini_file.h"
#include "imaging/buffer_ops.h"
#include "imaging/image_file.h"
#include "panes/pane_ops.h"

// Lets gtest print a WindowPlacement in failure messages, for example "(10, 280) 900 x 800",
// instead of raw bytes.
void PrintTo(const WindowPlacement& place, std::ostream* out) {
  *out << "(" << place.left << ", " << place.top << ") " << place.width << " x " << place.height;
}

namespace {

// Collects the menu's action texts in menu order; with checkedOnly set, only checked items count,
// so an empty result means no entry is checked.
QStringList ItemTexts(const QMenu* menu, bool checkedOnly = false) {
  QStringList texts;
  for (const QAction* item : menu->actions())
    if (!checkedOnly || item->isChecked()) texts << item->text();
  return texts;
}

// Returns the first style entry whose text matches exactly, or nullptr when there is none; callers
// that go on to use the result should assert on it first.
QAction* StyleItem(const TForm_Main& window, const QString& name) {
  for (QAction* item : window.StyleMenu->actions())
    if (item->text() == name) return item;
  return nullptr;
}

// Overwrites the file with the UTF-8 bytes of text. A failed ASSERT here only leaves this helper;
// the calling test keeps running.
void WriteText(const QString& path, const QString& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.toUtf8());
}

// The result log's lines from |from| on.
QStringList LinesFrom(const TForm_Main& window, int from) { return window.LogLines().mid(from); }

// Buffer size is the picture's pixel size; DisplayedSize is what the pane shows, and the two
// differ when the pane zooms the picture to fit.
QSize BufferSize(const ImagePane* pane) { return pane->Buffer().size(); }
QSize DisplayedSize(const ImagePane* pane) { return {pane->DisplayedWidth(), pane->DisplayedHeight()}; }

// Puts back the application's style and palette that a test changes.
class StyleKeeper {
 public:
  // Takes the active style name when built; declared before the fixture in a test, it is destroyed
  // after the window, so the style is put back last.
  StyleKeeper() : name_(ActiveStyleName()) {}
  ~StyleKeeper() { ApplyStyle(name_); }

 private:
  QString name_;
};

// Records what the program opens through the desktop instead of opening it.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Takes over the "file" scheme, so QDesktopServices::openUrl calls Open on this object by name
  // instead of starting a desktop program.
  UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "Open"); }
  // Gives the scheme back, so later tests open files normally again.
  ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
  // Must be invokable through the meta-object system, because the handler is registered by method
  // name; this also needs Q_OBJECT and the moc include at the end of the file.
  Q_INVOKABLE void Open(const QUrl& url) { urls << url; }
  // Every URL the window asked to open, in order.
  QList<QUrl> urls;
};

// ------------------------------------------------------------------ start

TEST(StartTest, FirstStartWithoutSettingsFile) {
  // The default fixture gives a first start with no settings file and no recent files.
  MainWindowFixture f;
  const TForm_Main& w = *f.window;

  // The design size as far as the screen allows, centred.
  const WindowPlacement first = FirstStartPlacement(QGuiApplication::primaryScreen()->availableGeometry());
  // Placement must equal FirstStartPlacement for the primary screen's available area, so this test
  // holds on any display size.
  EXPECT_EQ(w.pos(), QPoint(first.left, first.top));
  EXPECT_EQ(w.size(), QSize(first.width, first.height));
  EXPECT_TRUE(ItemTexts(w.StyleMenu, true).isEmpty());
  QStringList captions = ItemTexts(w.StyleMenu);
  // At least six styles are offered.
  EXPECT_GE(captions.size(), 6);
  QStringList sorted = captions;
  // Sorting a copy without regard to case and comparing it with the menu proves the entries are
  // listed alphabetically, ignoring case.
  std::sort(sorted.begin(), sorted.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  EXPECT_EQ(captions, sorted);
  EXPECT_EQ(w.windowTitle(), "Snipview");
  EXPECT_TRUE(w.RecentMenu->actions().isEmpty());
}

// The log must start with one empty line, then one line per screen in QGuiApplication::screens()
// order.
TEST(StartTest, LogStartsWithAnEmptyLineAndTheDisplaysAndTheCropPaneWithItsPicture) {
  MainWindowFixture f({}, false);
  const QStringList log = f.window->LogLines();
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_GE(log.size(), 1 + screens.size());
  EXPECT_EQ(log[0], "");
  for (int i = 0; i < screens.size(); ++i) {
    // For the primary screen the pattern ends in an escaped "(Primary)". For any other screen %2
    // is empty, so the line must end right after "ppi " and its trailing space.
    const QString primary = screens[i] == QGuiApplication::primaryScreen() ? "\\(Primary\\)" : "";
    const QRegularExpression line(QStringLiteral("^Display %1: \\d+x\\d+ +\\d+ ppi %2$").arg(i).arg(primary));
    EXPECT_TRUE(line.match(log[1 + i]).hasMatch()) << log[1 + i].toStdString();
  }
  // Before anything is loaded, the crop pane holds a 146 x 142 picture in the working pixel
  // format, at zoom 1.0.
  EXPECT_EQ(BufferSize(f.window->Snipview), QSize(146, 142));
  EXPECT_EQ(f.window->Snipview->Buffer().format(), kPixelFormat);
  EXPECT_DOUBLE_EQ(f.window->CropRate, 1.0);
}

// ------------------------------------------------------------------ window place

TEST(PlaceMainWindowTest, HoldsTheWindowOnTheDesktop) {
  // PlaceMainWindow is checked against a fixed 1920 x 1080 desktop so that the expected numbers do
  // not depend on the test machine.
  const QSize desktop(1920, 1080);
  const struct {
    const char* what;
    WindowPlacement saved, expected;
  } cases[] = {
      {"nothing saved", {0, 0, 0, 0}, {0, 0, 800, 750}},
      {"too small", {10, 10, 500, 300}, {10, 10, 800, 750}},
      {"left of the desktop", {-40, 10, 900, 800}, {0, 10, 900, 800}},
      {"above the desktop, fitting", {10, -40, 900, 800}, {10, -40, 900, 800}},
      {"above the desktop, reaching past its bottom", {10, -40, 900, 1200}, {10, 0, 900, 1200}},
      {"past the right edge", {1500, 10, 900, 800}, {1020, 10, 900, 800}},
      {"past the bottom edge", {10, 700, 900, 800}, {10, 280, 900, 800}},
      {"wider than the desktop", {100, 0, 2500, 800}, {0, 0, 2500, 800}},
      {"largest numbers", {INT_MAX, INT_MAX, 1000, 1000}, {920, 80, 1000, 1000}},
  };
  // The case text goes into the failure message, so a failing row names itself.
  for (const auto& c : cases) EXPECT_EQ(PlaceMainWindow(c.saved, desktop), c.expected) << c.what;
}

// The expected values fit this rule: width is the smaller of 1708 and 90% of the available width,
// height the smaller of 1119 and 90% of the available height, each raised to at least 800 x 750,
// then centred. For 1024 x 768, the width is 921 (90% of 1024) and the height is 750 (691 raised
// to 750). Centring then gives left (1024-921)/2 = 51 and top (768-750)/2 = 9.
TEST(PlaceMainWindowTest, FirstStartOpensAtTheDesignSizeAsFarAsTheScreenAllows) {
  const struct {
    const char* what;
    QRect available;
    WindowPlacement expected;
  } cases[] = {
      {"1920 x 1200 with a panel", {0, 0, 1920, 1160}, {106, 58, 1708, 1044}},
      {"large screen", {0, 0, 3840, 2160}, {1066, 520, 1708, 1119}},
      {"second screen", {1920, 0, 2560, 1440}, {1920 + 426, 160, 1708, 1119}},
      {"small screen", {0, 0, 1024, 768}, {51, 9, 921, 750}},
      {"smaller than the least size", {0, 20, 640, 480}, {0, 20, 800, 750}},
  };
  // The "second screen" case shows the centring is done within the given rectangle, so its x
  // offset of 1920 is added to the left edge.
  for (const auto& c : cases) EXPECT_EQ(FirstStartPlacement(c.available), c.expected) << c.what;
}

// A width that is not a number falls back to 800, and the height of 500 is raised to the least
// height of 750. A left edge of -40 is moved onto the desktop at 0. The bad value is named in the
// log rather than dropped silently.
TEST(SettingsTest, SavedPlaceIsHeldOnTheDesktopAndNonsenseIsReportedNotLost) {
  MainWindowFixture f({}, false);
  f.window.reset();  // gone without closing, so it saves nothing over the file
  WriteText(f.settingsPath,
            "[Styles]\nWidth=abc\nHeight=500\nLeft=-40\nTop=0\n"
            "[color checker0]\nrows=4\n");
  // Reopening makes the new window read the hand-written settings file.
  f.Open();
  const TForm_Main& w = *f.window;
  EXPECT_EQ(w.size(), QSize(800, 750));
  EXPECT_EQ(w.x(), 0);
  EXPECT_TRUE(w.LogLines().contains(
      "Settings: \"Width\" is \"abc\", which is no window position or size; 800 is used."));

  // Closing saves the corrected numbers over the bad ones. The section the window does not own,
  // [color checker0], must still be there afterwards.
  f.window->close();
  const IniFile ini(f.settingsPath);
  EXPECT_EQ(ini.ReadString("Styles", "Width", ""), "800");
  EXPECT_EQ(ini.ReadString("Styles", "Left", ""), "0");
  EXPECT_EQ(ini.ReadString("color checker0", "rows", ""), "4");
}

TEST(SettingsFilesTest, BesideTheProgramOrInTheUserConfiguration) {
  // With true, both files take the program's path plus ".ini" and ".ReOpen"; with false, the same
  // names are used in the configuration folder that is passed in.
  const SettingsFiles beside = LocateSettingsFiles("/opt/x/snipview", true, "/home/u/.config/Snipview");
  EXPECT_EQ(beside.settingsPath, "/opt/x/snipview.ini");
  EXPECT_EQ(beside.recentFilesPath, "/opt/x/snipview.ReOpen");
  const SettingsFiles installed = LocateSettingsFiles("/usr/bin/snipview", false, "/home/u/.config/Snipview");
  EXPECT_EQ(installed.settingsPath, "/home/u/.config/Snipview/snipview.ini");
  EXPECT_EQ(installed.recentFilesPath, "/home/u/.config/Snipview/snipview.ReOpen");

  TempFolder folder;
  // An existing temporary folder counts as writable, and a folder that does not exist does not.
  EXPECT_TRUE(FolderIsWritable(folder.Path("")));
  EXPECT_FALSE(FolderIsWritable(folder.Path("missing")));
}

TEST(SettingsFilesTest, ShippedDataBesideTheProgramOrInstalledUnderShare) {
  TempFolder folder;
  // Builds two layouts: a build folder with help beside the program, and an installed prefix where
  // the program sits in bin and the data sits under share/snipview.
  for (const char* sub : {"build/help", "prefix/share/snipview/help", "prefix/bin"}) QDir().mkpath(folder.Path(sub));
  folder.WriteFile("build/help/page_7.html", "beside");
  folder.WriteFile("prefix/share/snipview/help/page_7.html", "installed");
  // A file beside the program wins. For a program in prefix/bin, the lookup goes on to
  // ../share/snipview.
  EXPECT_EQ(ProgramDataFile(folder.Path("build"), "help/page_7.html"), folder.Path("build/help/page_7.html"));
  EXPECT_EQ(ProgramDataFile(folder.Path("prefix/bin"), "help/page_7.html"),
            folder.Path("prefix/share/snipview/help/page_7.html"));
  // Found nowhere: the place beside the program, which the message names.
  EXPECT_EQ(ProgramDataFile(folder.Path("prefix/bin"), "help/other.html"), folder.Path("prefix/bin/help/other.html"));
}

// ------------------------------------------------------------------ styles

TEST(StyleTest, ChosenStyleIsStoredAtCloseAndRestoredAtTheNextStart) {
  // Every style test keeps a StyleKeeper, because the style and palette belong to the whole
  // application.
  StyleKeeper keeper;
  MainWindowFixture f;
  QAction* dark = StyleItem(*f.window, "Fusion Dark");
  ASSERT_NE(dark, nullptr);
  // Calls the menu handler directly with the action, as a click would.
  f.window->StyleMenuClick(dark);
  EXPECT_EQ(ItemTexts(f.window->StyleMenu, true), QStringList{"Fusion Dark"});

  f.Open();  // closes the window, which saves the settings, and starts again
  EXPECT_EQ(IniFile(f.settingsPath).ReadString("Styles", "Style Name", ""), "Fusion Dark");
  EXPECT_EQ(ItemTexts(f.window->StyleMenu, true), QStringList{"Fusion Dark"});
  EXPECT_EQ(f.window->StyleMenu->title(), "Style: Fusion Dark");
  EXPECT_EQ(ActiveStyleName(), "Fusion Dark");
  // A window colour with lightness below 128 shows that the dark palette is really active, not
  // just named in the menu.
  EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
}

TEST(StyleTest, UnknownStoredStyleChecksNothingAndKeepsTheStyle) {
  StyleKeeper keeper;
  MainWindowFixture f({}, false);
  f.window.reset();  // gone without closing, so it saves nothing over the file
  // The stored style name matches no entry in the menu.
  WriteText(f.settingsPath, "[Styles]\nStyle Name=Chrome Glow\n");
  const QString before = ActiveStyleName();
  f.Open();
  // No entry is checked, the style stays as it was, and the log explains why.
  EXPECT_TRUE(ItemTexts(f.window->StyleMenu, true).isEmpty());
  EXPECT_EQ(ActiveStyleName(), before);
  EXPECT_TRUE(f.window->LogLines().contains("Style \"Chrome Glow\" is not available; the current style stays."));
}

// Choosing plain Fusion after Fusion Dark must bring back a light palette. The tooltip font and
// timings must be the same after the switch.
TEST(StyleTest, PlainStyleDropsThePaletteAndToolTipsKeepTheirLook) {
  StyleKeeper keeper;
  MainWindowFixture f;
  f.window->StyleMenuClick(StyleItem(*f.window, "Fusion Dark"));
  f.window->StyleMenuClick(StyleItem(*f.window, "Fusion"));
  EXPECT_EQ(f.window->StyleMenu->title(), "Style: Fusion");
  EXPECT_EQ(ItemTexts(f.window->StyleMenu, true), QStringList{"Fusion"});
  EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 128);

  // Tooltips use Consolas at 11 points, wake after 250 ms, and stay up for 5000 ms in the list
  // box.
  EXPECT_EQ(QToolTip::font().family(), "Consolas");
  EXPECT_EQ(QToolTip::font().pointSize(), 11);
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 250);
  EXPECT_EQ(f.window->ListBox1->toolTipDuration(), 5000);
}

// ------------------------------------------------------------------ recent files

TEST(RecentFilesListTest, SamePathAgainGoesToTheTopOnce) {
  // Adding "/a.png" three times leaves it once, at the top. "/A.png" is kept as a separate entry,
  // so paths are compared with case.
  QStringList list{"/b.png", "/a.png", "/A.png"};
  for (int i = 0; i < 3; ++i) list = WithRecentFile(list, "/a.png");
  EXPECT_EQ(list, (QStringList{"/a.png", "/b.png", "/A.png"}));
}

TEST(RecentFilesListTest, TheFortySixthPathPushesTheOldestOut) {
  QStringList list;
  // Each new path goes to the front, and the list is then cut to 45. Adding /p0 to /p45 (46 paths)
  // pushes /p0 out, leaving /p45 first and /p1 last.
  for (int i = 0; i < 46; ++i) list = TrimmedRecentFiles(WithRecentFile(list, QString("/p%1.png").arg(i)));
  ASSERT_EQ(list.size(), 45);
  EXPECT_EQ(list.first(), "/p45.png");
  EXPECT_EQ(list.last(), "/p1.png");
}

// An empty line ends the list, even when more entries follow. CRLF line ends are stripped, a last
// line without a newline still counts, and a leading empty line gives an empty list.
TEST(RecentFilesListTest, ReadingStopsAtTheFirstEmptyLine) {
  TempFolder folder;
  const struct {
    const char* content;
    QStringList expected;
  } cases[] = {
      {"/a\n/b\n\n/d\n", {"/a", "/b"}},
      {"/a\r\n/b\r\n", {"/a", "/b"}},
      {"/a", {"/a"}},
      {"\n/a\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const QString path = folder.WriteFile("list", c.content);
    EXPECT_EQ(ReadRecentFiles(path), c.expected) << c.content;
  }
  // A list file that does not exist reads as an empty list, not as an error.
  EXPECT_TRUE(ReadRecentFiles(folder.Path("missing")).isEmpty());

  const QStringList paths{"/tmp/Bild ä.png", "/tmp/b.png"};
  // The list is written as UTF-8, one path per line, each ending with a newline.
  WriteRecentFiles(folder.Path("written"), paths);
  EXPECT_EQ(ReadFileBytes(folder.Path("written")), QString("/tmp/Bild ä.png\n/tmp/b.png\n").toUtf8());
  // Writing into a folder that does not exist raises an error that ErrorMessageOf captures.
  EXPECT_TRUE(ErrorMessageOf([&] { WriteRecentFiles(folder.Path("no/such/folder"), paths); }).has_value());

  // A name that is not UTF-8 is kept as its bytes.
  const QByteArray raw = "/tmp/bad\xff\xfename.png\n";
  // The bytes that are not UTF-8 must survive reading and writing unchanged. PathBytes gives back
  // the original bytes, which are compared with raw minus its final newline.
  const QString list = folder.WriteFile("raw", raw);
  const QStringList read = ReadRecentFiles(list);
  ASSERT_EQ(read.size(), 1);
  EXPECT_EQ(PathBytes(read[0]), raw.chopped(1));
  WriteRecentFiles(folder.Path("raw again"), read);
  EXPECT_EQ(ReadFileBytes(folder.Path("raw again")), raw);
}

// Even when the list file cannot be saved, the new entry must still show in the menu.
TEST(RecentFilesTest, TheMenuShowsANewEntryAtOnceAlsoWhenTheListCannotBeWritten) {
  MainWindowFixture f;
  const QString a = f.WriteImage("a.png", 30, 20);
  f.window->RecentFilesPath = a + "/no/such/folder/list";  // under a file: never writable
  f.prompts->openAnswers = {a};
  f.window->Action_load_fileExecute();
  // Menu entries are numbered from 1 and followed by the full path.
  EXPECT_EQ(ItemTexts(f.window->RecentMenu), (QStringList{"1 " + a}));
}

TEST(RecentFilesTest, LoadingTheSameFileThreeTimesKeepsOneEntryAtTheTop) {
  MainWindowFixture f;
  const QString a = f.WriteImage("a.png", 30, 20);
  const QString b = f.WriteImage("b.png", 30, 20);
  // One answer is used for each load: b once, then a three times.
  f.prompts->openAnswers = {b, a, a, a};
  for (int i = 0; i < 4; ++i) f.window->Action_load_fileExecute();
  EXPECT_EQ(ItemTexts(f.window->RecentMenu), (QStringList{"1 " + a, "2 " + b}));
  // The saved list matches the menu order, with the newest path first.
  EXPECT_EQ(ReadFileBytes(f.recentFilesPath), (a + "\n" + b + "\n").toUtf8());
}

TEST(RecentFilesTest, StartShowsTheEntriesAboveAnEmptyLineAndLoadsTheFirst) {
  MainWindowFixture f({}, false);
  const QString a = f.WriteImage("a.png", 64, 48);
  const QString b = f.WriteImage("b.png", 30, 20);
  // c.png sits below the empty line, so it must appear neither in the menu nor as a loaded
  // picture.
  WriteText(f.recentFilesPath, a + "\n" + b + "\n\n" + f.WriteImage("c.png", 8, 8) + "\n");
  f.Open();
  const TForm_Main& w = *f.window;
  EXPECT_EQ(ItemTexts(w.RecentMenu), (QStringList{"1 " + a, "2 " + b}));
  // At start the first entry is loaded. The title shows its full path, while the log names only
  // the file.
  EXPECT_EQ(w.windowTitle(), "Snipview (" + a + ")");
  EXPECT_EQ(BufferSize(w.Image1), QSize(64, 48));
  EXPECT_TRUE(w.LogLines().contains("a.png"));
}

TEST(RecentFilesTest, StartSurvivesAMostRecentFileThatCannotBeLoaded) {
  MainWindowFixture f({}, false);
  const QString missing = f.folder.Path("gone.png");
  const QString broken = f.folder.WriteFile("broken.png", "not a picture");
  const struct {
    QString path;
    QString expectedLineStart;
  } cases[] = {
      {missing, "Most recent file not found: " + missing},
      {broken, "Cannot load image \"" + broken + "\""},
  };
  // The same fixture is reopened for each case, so the second case reads a list that the first
  // start may have rewritten.
  for (const auto& c : cases) {
    WriteText(f.recentFilesPath, c.path + "\n");
    f.Open();
    // Exactly one matching line shows the failure is reported once. After it, the title stays
    // plain and no main picture is loaded.
    EXPECT_TRUE(f.window->LogLines().filter(c.expectedLineStart).size() == 1) << c.path.toStdString();
    EXPECT_EQ(f.window->windowTitle(), "Snipview");
    EXPECT_TRUE(f.window->Image1->Buffer().isNull());
  }
}

TEST(RecentFilesTest, ChosenRecentFileLoadsAndMovesToTheTop) {
  MainWindowFixture f({}, false);
  const QString a = f.WriteImage("a.png", 64, 48);
  const QString b = f.WriteImage("b.png", 30, 20);
  WriteText(f.recentFilesPath, a + "\n" + b + "\n");
  f.Open();
  // Picks the second entry, b. Loading it moves it above a.
  f.window->RecentFileClick(f.window->RecentMenu->actions()[1]);
  EXPECT_EQ(BufferSize(f.window->Image1), QSize(30, 20));
  EXPECT_EQ(f.window->windowTitle(), "Snipview (" + b + ")");
  EXPECT_EQ(f.window->RecentFiles, (QStringList{b, a}));
  // The size line pads each number to four places, so 30 x 20 reads "Size:   30*  20".
  EXPECT_EQ(f.window->LogLines().mid(f.window->LogLines().size() - 2), (QStringList{"b.png", "Size:   30*  20"}));
}

TEST(RecentFilesTest, VanishedRecentFileIsReportedAndEveryMissingEntryPurged) {
  MainWindowFixture f({}, false);
  const QString kept = f.WriteImage("kept.png", 30, 20);
  const QString gone1 = f.folder.Path("gone1.png");
  const QString gone2 = f.folder.Path("gone2.png");
  WriteText(f.recentFilesPath, kept + "\n" + gone1 + "\n" + gone2 + "\n");
  f.Open();
  // Clicks the third entry, gone2. After the error, gone1 is removed too, even though it was not
  // clicked, and the list file is rewritten with only kept.png.
  f.window->RecentFileClick(f.window->RecentMenu->actions()[2]);
  EXPECT_EQ(f.prompts->errors, QStringList{"File not exist."});
  EXPECT_EQ(f.window->RecentFiles, QStringList{kept});
  EXPECT_EQ(ItemTexts(f.window->RecentMenu), QStringList{"1 " + kept});
  EXPECT_EQ(ReadFileBytes(f.recentFilesPath), (kept + "\n").toUtf8());
}

// ------------------------------------------------------------------ command line

TEST(CommandLineTest, MissingFileIsOnlyLoggedAndAJobFileStartsTheJob) {
  TempFolder files;
  const QString image = files.Path("a.png");
  const QString job = files.WriteFile("b.ini", "[information]\n");
  // The image path does not exist; the job file is an ini with an empty [information] section.
  MainWindowFixture f({image, job});
  const QStringList log = f.window->LogLines();
  const int first = log.indexOf("P 1: " + image);
  ASSERT_GE(first, 0);
  // Arguments are logged as "P n:", counted from 1. A missing image is only logged, and the job
  // still starts.
  EXPECT_EQ(log.mid(first, 3), (QStringList{"P 1: " + image, "P 2: " + job, "DUT image file not exist"}));
  EXPECT_TRUE(f.window->Image1->Buffer().isNull());
}

TEST(CommandLineTest, OnlyTheExtensionMakesAJobFile) {
  TempFolder files;
  // ".initial" is in the name but not the extension, so this file must load as a picture and not
  // be taken as a job file.
  const QString image = files.Path("shot.initial.png");
  WritePixelBuffer(image, NewPixelBuffer(30, 20), 95);
  MainWindowFixture f({image});
  EXPECT_EQ(BufferSize(f.window->Image1), QSize(30, 20));
  EXPECT_FALSE(f.window->LogLines().contains("DUT image file not exist"));
}

// A picture named on the command line fills the main pane and the mask pane, but leaves the title
// plain and adds nothing to the recent files.
TEST(CommandLineTest, ImageArgumentChangesNeitherTitleNorRecentFiles) {
  TempFolder files;
  const QString image = files.Path("arg.png");
  WritePixelBuffer(image, NewPixelBuffer(50, 40), 95);
  MainWindowFixture f({image});
  EXPECT_EQ(BufferSize(f.window->Image1), QSize(50, 40));
  EXPECT_EQ(BufferSize(f.window->Image2), QSize(50, 40));
  EXPECT_EQ(f.window->windowTitle(), "Snipview");
  EXPECT_FALSE(QFileInfo::exists(f.recentFilesPath));
  EXPECT_TRUE(f.window->RecentMenu->actions().isEmpty());
}

// More than five arguments are cut to five. An empty argument ends the list, so {"n1", "", "n3"}
// logs only n1.
TEST(CommandLineTest, AtMostFiveArgumentsUpToTheFirstEmptyOne) {
  const struct {
    QStringList arguments;
    int expectedLines;
  } cases[] = {
      {{"n1", "n2", "n3", "n4", "n5", "n6"}, 5},
      {{"n1", "", "n3"}, 1},
      {{}, 0},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh fixture built with those arguments.
    MainWindowFixture f(c.arguments, false);
    EXPECT_EQ(f.window->LogLines().filter(QRegularExpression("^P \\d: n\\d$")).size(), c.expectedLines)
        << c.arguments.join(' ').toStdString();
  }
}

// ------------------------------------------------------------------ drops

TEST(DropTest, ImageAndJobFile_TheImageLoadsThenTheJobStarts) {
  MainWindowFixture f;
  const QString image = f.WriteImage("shot.png", 64, 48);
  const QString job = f.folder.WriteFile("job.ini", "[information]\n");
  QStringList jobs;
  int mainWidthAtJobStart = -1;
  // The hook records the job and the main picture's width at the moment the job starts. A width of
  // 64 proves the picture was loaded before the job ran.
  f.window->Hooks().startReferenceJob = [&](const QString& path) {
    jobs << path;
    mainWidthAtJobStart = f.window->Image1->BufferWidth();
  };
  f.window->DropFiles({image, job});
  EXPECT_EQ(jobs, QStringList{job});
  EXPECT_EQ(mainWidthAtJobStart, 64);
  EXPECT_EQ(f.window->windowTitle(), "Snipview (" + image + ")");
  EXPECT_EQ(f.window->RecentFiles, QStringList{image});
}

TEST(DropTest, JobFileAloneStartsTheJobAndIsLogged) {
  MainWindowFixture f;
  const QString job = f.folder.WriteFile("job.ini", "[information]\n");
  const int before = f.window->LogLines().size();
  f.window->DropFiles({job});
  // With no picture loaded first, a dropped job still starts, after the "not exist" notice.
  EXPECT_EQ(LinesFrom(*f.window, before), (QStringList{"DUT image file not exist", "processing ini file: " + job}));
  EXPECT_EQ(f.window->windowTitle(), "Snipview");
}

TEST(DropTest, ThreeResultFilesAndAnImageAreOnlyListed) {
  MainWindowFixture f;
  QStringList paths;
  for (const char* name : {"a.inf", "b.inf", "c.inf"}) paths << f.folder.WriteFile(name, "[x]\n");
  paths << f.WriteImage("d.png", 10, 10);
  int analysed = 0;
  // Counts how often the analysis hook runs; it must not run here.
  f.window->Hooks().analyseResultFiles = [&](const QStringList&) { ++analysed; };
  const int before = f.window->LogLines().size();
  f.window->DropFiles(paths);
  // When a picture is mixed in with result files, every dropped path is just listed from index 0,
  // nothing is analysed and nothing is loaded.
  EXPECT_EQ(LinesFrom(*f.window, before),
            (QStringList{"0, " + paths[0], "1, " + paths[1], "2, " + paths[2], "3, " + paths[3]}));
  EXPECT_EQ(analysed, 0);
  EXPECT_TRUE(f.window->Image1->Buffer().isNull());
}

TEST(DropTest, ThreeResultFilesGoToTheStatisticsInTheDroppedOrder) {
  MainWindowFixture f;
  QStringList paths;
  for (const char* name : {"c.inf", "a.inf", "b.inf"}) paths << f.folder.WriteFile(name, "[x]\n");
  f.window->DropFiles(paths);
  // With the default hook, the files are read as result files. The first one lacks the expected
  // value, which the last log line reports.
  EXPECT_EQ(f.window->LogLines().last(), paths[0] + ": no value CIE_Lab_1 in section Color Info");

  QStringList analysed;
  f.window->Hooks().analyseResultFiles = [&](const QStringList& files) { analysed = files; };
  // Drops the files again with a recording hook. Its list must keep the dropped order c, a, b,
  // with no sorting.
  f.window->DropFiles(paths);
  EXPECT_EQ(analysed, paths);
}

TEST(DropTest, FoldersAreListedWithNumbersRunningAcrossThem) {
  MainWindowFixture f;
  const QString full = f.folder.Path("full");
  const QString empty = f.folder.Path("empty");
  // The subfolder and the two files written in b, a order test both the sorting and the skipping
  // of subfolders.
  QDir().mkpath(full + "/sub");
  QDir().mkpath(empty);
  WriteText(full + "/b.png", "x");
  WriteText(full + "/a.txt", "x");
  const int before = f.window->LogLines().size();
  f.window->DropFiles({full, empty});
  // Files are listed sorted by name (a.txt before b.png), the subfolder is left out, and an empty
  // folder gets its own notice. Only the first five new lines are checked.
  EXPECT_EQ(LinesFrom(*f.window, before).mid(0, 5),
            (QStringList{"folder:" + full, "0, " + full + "/a.txt", "1, " + full + "/b.png",
                         "folder:" + empty, "No files found in the specified folder."}));
  // A dropped folder loads nothing but names the window and the recent files.
  EXPECT_EQ(f.window->windowTitle(), "Snipview (" + empty + ")");
  // Each dropped folder goes into the recent files, so the last one dropped comes first.
  EXPECT_EQ(f.window->RecentFiles, (QStringList{empty, full}));
  EXPECT_TRUE(f.window->Image1->Buffer().isNull());
}

TEST(DropTest, TwoImagesGoToTheMainAndTheCropPane) {
  MainWindowFixture f;
  const QString a = f.WriteImage("a.png", 64, 48);
  const QString b = f.WriteImage("b.png", 30, 20);
  // With two pictures, the first goes to the main pane and the second to the crop pane. The second
  // also names the window and tops the recent list.
  f.window->DropFiles({a, b});
  EXPECT_EQ(BufferSize(f.window->Image1), QSize(64, 48));
  EXPECT_EQ(BufferSize(f.window->Snipview), QSize(30, 20));
  EXPECT_EQ(f.window->windowTitle(), "Snipview (" + b + ")");
  EXPECT_EQ(f.window->RecentFiles, (QStringList{b, a}));
}

TEST(DropTest, UnreadableFileIsReportedAndThePanesStayAsTheyWere) {
  MainWindowFixture f;
  const QString good = f.WriteImage("good.png", 64, 48);
  f.window->DropFiles({good});
  // A deep copy, so the comparison later holds the old pixels even if the pane's buffer changes.
  const PixelBuffer before = f.window->Image1->Buffer().copy();
  const QSize shownBefore = DisplayedSize(f.window->Image1);
  const QString broken = f.folder.WriteFile("broken.png", "not a picture");

  // Goes through real drag-enter and drop events rather than DropFiles, to test the event path as
  // well.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(broken)});
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f.window.get(), &enter);
  // Qt only delivers a drop to a widget that accepted the drag enter, so this check must pass
  // first.
  ASSERT_TRUE(enter.isAccepted());
  QCoreApplication::sendEvent(f.window.get(), &drop);

  ASSERT_EQ(f.prompts->errors.size(), 1);
  EXPECT_TRUE(f.prompts->errors[0].startsWith("Cannot load image \"" + broken + "\""))
      << f.prompts->errors[0].toStdString();
  // A failed load must leave the main buffer, its displayed size, the title and the recent files
  // as they were.
  EXPECT_EQ(f.window->Image1->Buffer(), before);
  EXPECT_EQ(DisplayedSize(f.window->Image1), shownBefore);
  EXPECT_EQ(f.window->windowTitle(), "Snipview (" + good + ")");
  EXPECT_EQ(f.window->RecentFiles, QStringList{good});
}

TEST(DropTest, OnlyTheLastMeasurementsViewIsComputedAgain) {
  const struct {
    MeasurementId lastMeasurement;
    int bandPassRefreshes;
    int sfrRefreshes;
  } cases[] = {{MeasurementId::BandPass, 1, 0}, {MeasurementId::Sfr, 0, 1}, {MeasurementId::None, 0, 0}};
  for (const auto& c : cases) {
    // A fresh fixture per case keeps the hook counters apart.
    MainWindowFixture f;
    int bandPassRefreshes = 0;
    int sfrRefreshes = 0;
    f.window->Hooks().measurements[MeasurementId::BandPass].refreshAfterLoad = [&] { ++bandPassRefreshes; };
    f.window->Hooks().measurements[MeasurementId::Sfr].refreshAfterLoad = [&] { ++sfrRefreshes; };
    f.window->LastMeasurement = c.lastMeasurement;
    f.window->DropFiles({f.WriteImage("a.png", 10, 10)});
    EXPECT_EQ(bandPassRefreshes, c.bandPassRefreshes) << static_cast<int>(c.lastMeasurement);
    EXPECT_EQ(sfrRefreshes, c.sfrRefreshes) << static_cast<int>(c.lastMeasurement);
  }
}

// ------------------------------------------------------------------ loading

TEST(ShowLoadedImageTest, NamesTheWindowLogsTheNameAndFitsAFreshWorkspace) {
  MainWindowFixture f;
  TForm_Main& w = *f.window;
  const QString path = f.WriteImage("loaded.png", 1280, 640);
  // Loads straight into the pane, then calls ShowLoadedImage on its own to test the steps after
  // loading.
  ASSERT_TRUE(LoadImageFile(path, *w.Image1));
  // Sets a non-zero crop size, so the test can show that the call resets it.
  w.CropWidth = 50;
  w.CropHeight = 40;
  w.ShowLoadedImage(path);
  EXPECT_EQ(w.windowTitle(), "Snipview (" + path + ")");
  EXPECT_EQ(w.LogLines().mid(w.LogLines().size() - 2), (QStringList{"loaded.png", "Size: 1280* 640"}));
  EXPECT_EQ(w.CurrentFileName, path);
  // A fresh workspace clears the crop size and copies the picture size to the mask pane.
  EXPECT_EQ(w.CropWidth, 0);
  EXPECT_EQ(w.CropHeight, 0);
  EXPECT_EQ(BufferSize(w.Image2), QSize(1280, 640));
  // A 1280-pixel-wide picture is zoomed down to fit within the scroll box, and the mask pane is
  // zoomed to match. MainRate records that zoom.
  EXPECT_FALSE(w.Image1->AutoSize());
  EXPECT_LE(w.Image1->DisplayedWidth(), w.ScrollBox1->width());
  EXPECT_EQ(DisplayedSize(w.Image2), DisplayedSize(w.Image1));
  EXPECT_DOUBLE_EQ(w.MainRate, w.Image1->ZoomRate());
}

TEST(LoadFileTest, ChosenFileShowsAtActualSizeAndLogsItsNameAndSize) {
  MainWindowFixture f;
  TForm_Main& w = *f.window;
  const QString path = f.WriteImage("big.png", 300, 200);
  const int lines = w.LogLines().size();
  f.prompts->openAnswers = {path};
  w.Action_load_fileExecute();
  EXPECT_EQ(BufferSize(w.Image1), QSize(300, 200));
  // A 300 x 200 picture fits, so it is shown at actual size, with displayed size equal to pixel
  // size.
  EXPECT_EQ(DisplayedSize(w.Image1), QSize(300, 200));
  EXPECT_EQ(BufferSize(w.Image2), QSize(300, 200));
  EXPECT_EQ(w.windowTitle(), "Snipview (" + path + ")");
  EXPECT_EQ(w.RecentFiles, QStringList{path});
  EXPECT_EQ(w.LogLines().mid(lines), (QStringList{"big.png", "Size:  300* 200"}));
}

// ------------------------------------------------------------------ the crop area across images

class CropAcrossImagesTest : public ::testing::Test {
 protected:
  TForm_Main& W() { return *f.window; }
  // Writes a picture of |width| x |height| whose pixels carry |blue|.
  QString Picture(const QString& name, int width, int height, int blue) {
    const QString path = f.folder.Path(name);
    WritePixelBuffer(path, PictureOf(width, height, [blue](int x, int y) { return PackColor(x % 256, y % 256, blue); }),
                     95);
    return path;
  }
  void Load(const QString& path) {
    f.prompts->openAnswers = {path};
    // Triggers the command's QAction, the same path a menu choice or shortcut takes.
    W().Command("Action_load_file")->trigger();
  }
  void Click(const char* button) {
    // Buttons are found by object name. A missing one fails here instead of crashing on a null
    // pointer.
    auto* b = W().findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
  }
  // Returns only the log lines that the action adds.
  QStringList LinesOf(const std::function<void()>& action) {
    const int before = W().LogLines().size();
    action();
    return W().LogLines().mid(before);
  }

  MainWindowFixture f;
};

TEST_F(CropAcrossImagesTest, BeforeAnyCropAreaAMeasurementAsksForOneAndLogsNoFigure) {
  // The start-up picture, and after loading a file without a crop area.
  for (bool loaded : {false, true}) {
    SCOPED_TRACE(loaded);
    if (loaded) Load(Picture("a.png", 300, 200, 10));
    for (const char* button : {"Button_ESFR", "Button_SFR_CALC", "Button_SNR_WIKI"})
      EXPECT_EQ(LinesOf([&] { Click(button); }), QStringList{"drag a crop area first"}) << button;
    // A refused measurement leaves LastMeasurement at None.
    EXPECT_EQ(W().LastMeasurement, MeasurementId::None);
  }
}

TEST_F(CropAcrossImagesTest, ANewImageIsCutAtTheSameCropAreaAndNamedInTheLog) {
  Load(Picture("a.png", 300, 200, 10));
  // Commits a crop area with origin (100, 50) and size 40 x 30.
  CommitCropArea(W(), 100, 50, 40, 30);
  const QString b = Picture("b.png", 320, 240, 200);
  EXPECT_EQ(LinesOf([&] { Load(b); }), (QStringList{"b.png", "Size:  320* 240"}));
  // CropBuffer takes edges, not a size: the right edge is 100+40 = 140 and the bottom edge is
  // 50+30 = 80.
  EXPECT_EQ(W().Snipview->Buffer(), CropBuffer(W().Image1->Buffer(), 100, 50, 140, 80));
  // Blue 200 shows the crop pane was cut from b.png, not a.png.
  EXPECT_EQ(PackedBlue(PixelAt(W().Snipview->Buffer(), 0, 0)), 200);
  EXPECT_EQ(W().CropOrigin, QPoint(100, 50));
  EXPECT_EQ(QSize(W().CropWidth, W().CropHeight), QSize(40, 30));
  // The frame is drawn again on the fresh mask.
  EXPECT_EQ(W().Image2->Canvas().Pixel(100, 50), clRed);
  const QStringList measured = LinesOf([&] { Click("Button_SNR_WIKI"); });
  EXPECT_FALSE(measured.contains("drag a crop area first"));
  EXPECT_FALSE(measured.isEmpty());
}

TEST_F(CropAcrossImagesTest, ASmallerImageCutsTheCropAreaToItsSizeOrLeavesNone) {
  Load(Picture("a.png", 300, 200, 10));
  // The area reaches to (290, 190).
  CommitCropArea(W(), 250, 150, 40, 40);
  Load(Picture("b.png", 270, 160, 20));
  EXPECT_EQ(W().CropOrigin, QPoint(250, 150));
  // On a 270 x 160 picture the area is cut to 270-250 = 20 wide and 160-150 = 10 high, and the
  // crop pane still counts as current.
  EXPECT_EQ(QSize(W().CropWidth, W().CropHeight), QSize(20, 10));
  EXPECT_EQ(W().Snipview->Buffer().size(), QSize(20, 10));
  EXPECT_TRUE(W().CropPaneCurrent());

  // At 100 x 100, the origin (250, 150) lies outside the picture, so no area is left and
  // measurements ask for one again.
  Load(Picture("c.png", 100, 100, 30));
  EXPECT_EQ(QSize(W().CropWidth, W().CropHeight), QSize(0, 0));
  EXPECT_FALSE(W().CropPaneCurrent());
  EXPECT_EQ(LinesOf([&] { Click("Button_SNR_WIKI"); }), QStringList{"drag a crop area first"});
}

TEST(LoadFileTest, UnreadableChoiceReachesTheUserAndLeavesTheMainImage) {
  MainWindowFixture f;
  TForm_Main& w = *f.window;
  // The first answer loads a good picture; the second is a file of junk with a .png name.
  f.prompts->openAnswers = {f.WriteImage("good.png", 30, 20), f.folder.WriteFile("bad.png", "junk")};
  w.Command("Action_load_file")->trigger();
  w.Command("Action_load_file")->trigger();
  ASSERT_EQ(f.prompts->errors.size(), 1);
  EXPECT_TRUE(f.prompts->errors[0].startsWith("Cannot load image"));
  EXPECT_EQ(BufferSize(w.Image1), QSize(30, 20));
  // The refused file is not added to the recent files.
  EXPECT_EQ(w.RecentFiles.size(), 1);
}

// A damaged file (here a PNG cut in half) is refused: the message is shown
// and logged, and the main image stays as it was.
TEST(LoadFileTest, DamagedFileIsLoggedAndLeavesTheMainImage) {
  MainWindowFixture f;
  TForm_Main& w = *f.window;
  const QString good = f.WriteImage("good.png", 30, 20);
  // A noisy picture keeps the PNG large, so cutting it in half cuts into the image data and not
  // only the header.
  QImage noise(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) noise.setPixel(x, y, qRgb(x * 37 % 256, y * 91 % 256, (x * y) % 256));
  const QString whole = f.folder.Path("whole.png");
  ASSERT_TRUE(noise.save(whole));
  const QByteArray bytes = ReadFileBytes(whole);
  const QString cut = f.folder.WriteFile("cut.png", bytes.left(bytes.size() / 2));
  f.prompts->openAnswers = {good, cut};
  w.Command("Action_load_file")->trigger();
  const PixelBuffer before = w.Image1->Buffer().copy();
  w.Command("Action_load_file")->trigger();
  ASSERT_EQ(f.prompts->errors.size(), 1);
  EXPECT_TRUE(f.prompts->errors[0].contains("premature end of the PNG file")) << f.prompts->errors[0].toStdString();
  // The message shown to the user is also the last log line.
  EXPECT_EQ(w.LogLines().last(), f.prompts->errors[0]);
  EXPECT_EQ(w.Image1->Buffer(), before);
}

TEST(LoadFileTest, FileToImage2LoadsTheMaskAndLeavesTheTitle) {
  MainWindowFixture f;
  TForm_Main& w = *f.window;
  const QString main = f.WriteImage("main.png", 64, 48);
  f.window->DropFiles({main});
  const QString path = f.WriteImage("mask.png", 40, 30);
  f.prompts->openAnswers = {path};
  // Loads the chosen file into the mask pane as a transparent layer.
  w.loadfiletoImage22Click();
  EXPECT_EQ(BufferSize(w.Image2), QSize(40, 30));
  EXPECT_TRUE(w.Image2->Transparent());
  EXPECT_EQ(BufferSize(w.Image1), QSize(64, 48));
  EXPECT_EQ(w.windowTitle(), "Snipview (" + main + ")");
  // The main picture and title stay, but the mask's path still goes to the top of the recent
  // files.
  EXPECT_EQ(w.RecentFiles, (QStringList{path, main}));
}

TEST(SvgTest, DrawingIsRenderedAtTheMainImageHeight) {
  const struct {
    int mainHeight;
    QString expectedLine;
    QSize expectedSize;
  } cases[] = {
      {300, "image ratio:2.000000, w:600, h:300", {600, 300}},
      {0, "image ratio:2.000000, w:0, h:0", {0, 0}},
  };
  for (const auto& c : cases) {
    MainWindowFixture f;
    TForm_Main& w = *f.window;
    const QString svg = f.folder.WriteFile(
        "wide.svg",
        "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100' viewBox='0 0 200 100'>"
        "<rect x='0' y='0' width='100' height='100' fill='#ff0000'/></svg>");
    // FillPane sets only the height used for rendering. The width of 90 does not matter, since the
    // drawing replaces the picture.
    if (c.mainHeight > 0) FillPane(*w.Image1, 90, c.mainHeight, clBlack);
    f.prompts->openAnswers = {svg};
    w.LoadSVGfile1Click();
    // A 200 x 100 drawing has ratio 2, so at height 300 it becomes 600 x 300. With no main picture
    // the height is 0, and so is the result.
    EXPECT_EQ(w.LogLines().last(), c.expectedLine);
    EXPECT_EQ(BufferSize(w.Image1), c.expectedSize);
    EXPECT_EQ(BufferSize(w.Image2), c.expectedSize);
    if (c.mainHeight > 0) {
      // The red square covers the left half of the drawing, x below 300 after scaling. Pixel 100
      // is red, and pixel 500 is the white background.
      EXPECT_EQ(PackTriple(Row(w.Image1->Buffer(), 150)[100]), clRed);  // left half drawn red
      EXPECT_EQ(PackTriple(Row(w.Image1->Buffer(), 150)[500]), clWhite);
      EXPECT_EQ(DisplayedSize(w.Image1), c.expectedSize);
    }
  }
}

// ------------------------------------------------------------------ saving

TEST(SavePaneTest, EachCommandWritesItsOwnPane) {
  MainWindowFixture f;
  TForm_Main& w = *f.window;
  FillPane(*w.Image1, 40, 30, clBlue);
  FillPane(*w.Image2, 20, 10, clWhite);
  const struct {
    // A pointer to each save command, so one loop can call each in turn.
    void (TForm_Main::*command)();
    QSize expected;
  } cases[] = {
      {&TForm_Main::saveimage1astest1bmp1Click, {40, 30}},
      {&TForm_Main::saveImage2astest2bmp1Click, {20, 10}},
      {&TForm_Main::saveSnipviewassnipviewbmp1Click, {146, 142}},
  };
  int i = 0;
  for (const auto& c : cases) {
    // A new file name for each command, so no overwrite question may come up.
    const QString path = f.folder.Path(QString("pane%1.png").arg(i++));
    f.prompts->saveAnswers = {path};
    (w.*c.command)();
    // The crop pane still holds its 146 x 142 start-up picture.
    EXPECT_EQ(ReadPicture(path).size(), c.expected) << path.toStdString();
  }
  EXPECT_TRUE(f.prompts->questions.isEmpty());
}

// The file holds the format its name claims.
TEST(SavePaneTest, CropPaneSavedUnderAJpegNameIsAJpegFile) {
  MainWindowFixture f;
  const QString path = f.folder.Path("x.jpeg");
  f.prompts->saveAnswers = {path};
  f.window->saveSnipviewassnipviewbmp1Click();
  // The file starts with the JPEG start-of-image marker, FF D8 FF.
  EXPECT_TRUE(ReadFileBytes(path).startsWith("\xFF\xD8\xFF"));
}

TEST(SavePaneTest, OverwriteOnlyWhenAnsweredYes) {
  MainWindowFixture f;
  const QString path = f.folder.WriteFile("keep.png", "old");
  f.prompts->saveAnswers = {path, path};
  // The first save is refused and the old bytes stay; the second is allowed and writes the
  // picture.
  f.prompts->confirmAnswers = {false, true};
  f.window->saveSnipviewassnipviewbmp1Click();
  EXPECT_EQ(ReadFileBytes(path), QByteArray("old"));
  f.window->saveSnipviewassnipviewbmp1Click();
  EXPECT_EQ(ReadPicture(path).size(), QSize(146, 142));
  // Both saves asked the overwrite question, since the file existed both times.
  EXPECT_EQ(f.prompts->questions, (QStringList{"Overwrite file?", "Overwrite file?"}));
}

TEST(ScreenshotTest, ClientAreaIsWrittenInTheFormatOfTheExtensionWithoutAsking) {
  MainWindowFixture f;
  TForm_Main& w = *f.window;
  // The client area is the window minus the menu bar height. Its size is what the pictures must
  // have.
  const QSize client(w.width(), w.height() - w.menuBar()->height());
  const struct {
    const char* name;
    QByteArray magic;
  } cases[] = {{"shot.png", "\x89PNG"}, {"shot.jpg", "\xff\xd8"}, {"shot.gif", "GIF8"}, {"shot.tif", "BM"}};
  for (const auto& c : cases) {
    // Each file already exists, yet no overwrite question may be asked.
    const QString path = f.folder.WriteFile(c.name, "old");
    f.prompts->saveAnswers = {path};
    w.saveimage1astestbmp1Click();
    EXPECT_TRUE(ReadFileBytes(path).startsWith(c.magic)) << c.name;
    if (QString(c.name) != "shot.tif") {
      EXPECT_EQ(ReadPicture(path).size(), client) << c.name;
    }
  }
  EXPECT_TRUE(f.prompts->questions.isEmpty());
}

// ------------------------------------------------------------------ clipboard

TEST(ClipboardTest, CtrlCCopiesTheMainImage) {
  MainWindowFixture f;
  FillPane(*f.window->Image1, 40, 30, clBlue);
  f.window->CopyMainImageToClipboard();
  EXPECT_EQ(f.window->LogLines().last(), "Ctrl-C");
  // Ctrl-C logs its name and puts the main pane's buffer on the clipboard unchanged.
  EXPECT_EQ(ToPixelBuffer(QGuiApplication::clipboard()->image()), f.window->Image1->Buffer());
}

TEST(ClipboardTest, CtrlVTakesABitmapATextPathOrAFileList) {
  TempFolder files;
  const QString a = files.Path("a.png");
  const QString b = files.Path("b.png");
  WritePixelBuffer(a, NewPixelBuffer(64, 48), 95);
  WritePixelBuffer(b, NewPixelBuffer(30, 20), 95);
  PixelBuffer bitmap = NewPixelBuffer(40, 30);
  bitmap.fill(Qt::red);
  // Each filler puts one kind of clipboard content on the mime data: a picture, a path as text,
  // file URLs, or text that names no file.
  const auto pictureOnly = [&](QMimeData* m) { m->setImageData(bitmap); };
  const auto textOnly = [&](QMimeData* m) { m->setText(a + "\n"); };
  const auto oneFile = [&](QMimeData* m) { m->setUrls({QUrl::fromLocalFile(a)}); };
  const auto twoFiles = [&](QMimeData* m) { m->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}); };
  const auto noFile = [&](QMimeData* m) { m->setText("no such file"); };
  const struct {
    const char* what;
    std::function<void(QMimeData*)> fill;
    QSize main, crop;
    QStringList recent;
    QStringList lines;  // the new main image's name and size follow "Ctrl-V"
  } cases[] = {
      {"bitmap", pictureOnly, {40, 30}, {146, 142}, {}, {"clipboard image", "Size:   40*  30"}},
      {"text path", textOnly, {64, 48}, {146, 142}, {a}, {"a.png", "Size:   64*  48"}},
      {"one file", oneFile, {64, 48}, {146, 142}, {a}, {"a.png", "Size:   64*  48"}},
      {"two files", twoFiles, {64, 48}, {30, 20}, {a}, {"a.png", "Size:   64*  48"}},
      {"text naming nothing", noFile, {0, 0}, {146, 142}, {}, {}},
  };
  for (const auto& c : cases) {
    MainWindowFixture f;
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto* data = new QMimeData;
    c.fill(data);
    QGuiApplication::clipboard()->setMimeData(data);
    const int before = f.window->LogLines().size();
    f.window->PasteClipboardToMainImage();
    // After "Ctrl-V", a loaded picture logs its name ("clipboard image" for a bitmap) and its
    // size. A text naming nothing logs nothing more.
    EXPECT_EQ(LinesFrom(*f.window, before), QStringList{"Ctrl-V"} + c.lines) << c.what;
    EXPECT_EQ(BufferSize(f.window->Image1), c.main) << c.what;
    EXPECT_EQ(DisplayedSize(f.window->Image1), c.main) << c.what;
    EXPECT_EQ(BufferSize(f.window->Image2), c.main) << c.what;
    // Only a second file goes to the crop pane; otherwise the crop pane keeps its 146 x 142
    // start-up picture.
    EXPECT_EQ(BufferSize(f.window->Snipview), c.crop) << c.what;
    EXPECT_EQ(f.window->RecentFiles, c.recent) << c.what;
    // Pasting never names the window, even when the paste came from a file that was added to the
    // recent files.
    EXPECT_EQ(f.window->windowTitle(), "Snipview") << c.what;
  }
}

TEST(ClipboardTest, EmptyClipboardIsReported) {
  MainWindowFixture f;
  QGuiApplication::clipboard()->clear();
  f.window->PasteClipboardToMainImage();
  // With nothing to use, the log explains this and the main pane stays empty.
  EXPECT_EQ(f.window->LogLines().last(), "Nothing pasted: the clipboard holds no image, file name or file list.");
  EXPECT_TRUE(f.window->Image1->Buffer().isNull());
}

TEST(ClipboardTest, CropPaneCopiesAndTakesOnlyBitmaps) {
  MainWindowFixture f;
  TForm_Main& w = *f.window;
  w.CopySnipviewImage1Click();
  EXPECT_EQ(w.LogLines().last(), "Copy snipview image");
  EXPECT_EQ(ToPixelBuffer(QGuiApplication::clipboard()->image()), w.Snipview->Buffer());

  // A path as text is ignored by the crop pane's paste; only a picture replaces its content.
  QGuiApplication::clipboard()->setText(f.WriteImage("a.png", 64, 48));
  w.PasteImagehere1Click();
  EXPECT_EQ(BufferSize(w.Snipview), QSize(146, 142));

  QGuiApplication::clipboard()->setImage(NewPixelBuffer(20, 10));
  w.PasteImagehere1Click();
  // The pasted picture is shown at actual size and converted to the working pixel format.
  EXPECT_EQ(BufferSize(w.Snipview), QSize(20, 10));
  EXPECT_EQ(DisplayedSize(w.Snipview), QSize(20, 10));
  EXPECT_EQ(w.Snipview->Buffer().format(), kPixelFormat);
}

TEST(ClipboardTest, MenuEntriesOnlyShowTheKeys) {
  MainWindowFixture f;
  for (const char* name : {"CopyMainimagetoClipboard1", "PasteImagetoMainImage1"}) {
    QAction* entry = f.window->Command(name);
    ASSERT_NE(entry, nullptr) << name;
    // The entries carry no shortcut of their own, and triggering them adds no log line. The keys
    // appear only as a hint in the text.
    EXPECT_TRUE(entry->shortcut().isEmpty()) << name;
    const int before = f.window->LogLines().size();
    entry->trigger();
    EXPECT_EQ(f.window->LogLines().size(), before) << name;
  }
  EXPECT_EQ(f.window->Command("CopyMainimagetoClipboard1")->text(), "Copy Main image to Clipboard\tCtrl+C");
}

// ------------------------------------------------------------------ desktop

TEST(HelpTest, OpensTheHelpPageBesideTheProgramOrLogsWhyNot) {
  MainWindowFixture f;
  f.window->HelpLauncher.clear();  // Qt's desktop services, which the catcher answers
  UrlCatcher opened;
  // The help page is looked up in a help folder beside the test program.
  const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("help");
  const QString page = folder + "/page_7.html";
  const RestoredFile restored(page);  // a page the build put there comes back
  QFile::remove(page);
  f.window->Command("Action_Help_File")->trigger();
  // A missing page is logged, without opening anything and without an error dialog.
  EXPECT_EQ(f.window->LogLines().last(), "Help: the help page \"" + page + "\" is missing.");
  EXPECT_TRUE(opened.urls.isEmpty());
  EXPECT_TRUE(f.prompts->errors.isEmpty());

  // madeFolder is true only when this test created the folder, so the cleanup removes nothing it
  // did not make.
  const bool madeFolder = !QDir(folder).exists() && QDir().mkpath(folder);
  WriteText(page, "<html></html>");
  f.window->Command("Action_Help_File")->trigger();
  EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(page)});
  EXPECT_EQ(f.window->LogLines().last(), "Help: " + page);
  // F1 is bound to the help command.
  EXPECT_EQ(f.window->Command("Action_Help_File")->shortcut(), QKeySequence(Qt::Key_F1));

  // A launcher that fails, or cannot start, is reported in the log.
  const struct {
    QString launcher;
    QString said;
  } cases[] = {
      {QStandardPaths::findExecutable("false"), "Help: false could not show \"" + page + "\" (exit code 1); is a web browser installed?"},
      {f.folder.Path("no-such-launcher"), "Help: " + f.folder.Path("no-such-launcher") + " did not start: "},
  };
  for (const auto& c : cases) {
    f.window->HelpLauncher = c.launcher;
    f.window->Command("Action_Help_File")->trigger();
    // The launcher runs on its own, so the test waits up to 5 seconds for the log line instead of
    // checking at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.window->LogLines().last().startsWith(c.said); }, 5000))
        << f.window->LogLines().last().toStdString();
  }
  if (madeFolder) {
    QFile::remove(page);
    QDir().rmdir(folder);
  }
}

TEST(ShowInFileManagerTest, OpensTheFolderOfTheMostRecentFileWithoutAFileManagerOnTheBus) {
  // No session bus: the window falls back to opening the folder.
  const RestoredEnvironment restored("DBUS_SESSION_BUS_ADDRESS");
  // An address that leads nowhere, so no file manager can be reached on the session bus.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/snipview-test-bus");
  MainWindowFixture f;
  UrlCatcher opened;
  f.window->ShowfileinExplorer1Click();
  // With no recent file, there is nothing to show and nothing is opened.
  EXPECT_TRUE(opened.urls.isEmpty());

  f.window->AddRecentFile(f.WriteImage("a.png", 10, 10));
  f.window->ShowfileinExplorer1Click();
  // The URL opened is the folder that holds the most recent file, not the file itself.
  EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(f.folder.Path("a.png")).absolutePath())});
}

}  // namespace

#include "main_window_files_test.moc"
