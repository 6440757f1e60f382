/*
 * Tests the About box and its menu commands against a local fake web server. The box reads an
 * index.json in the background, tells whether a newer version is published, and, if the user
 * confirms, downloads the named file into its download folder. URL opening and file showing are
 * replaced by lambdas that record their arguments, and prompts are scripted, so the tests observe
 * effects without a browser or dialogs. The signals checkFinished and downloadFinished mark the
 * end of background work, and the tests wait on them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include "app/misc/about_box.h"
#include "app/misc/about_commands.h"
#include "app/app_test_support.h"
#include "base/result_log.h"
#include "update/fake_web_server.h"

namespace {

// The box, whose web folder is the server's "/dl", must fetch its index at this path.
const QString kIndexPath = "/dl/NAS_file_Share/snipview/index.json";

// Note the order: %1 takes fileName, %2 version and %3 website, which differs from the parameter
// order.
QByteArray IndexJson(const QString& version, const QString& fileName, const QString& website) {
  return QStringLiteral(R"({"file_name":"%1","version":"%2","website":"%3"})").arg(fileName, version, website).toUtf8();
}

class AboutBoxTest : public ::testing::Test {
 protected:
  // A box for the program "/opt/snipview/snipview" whose web folder is the
  // test server's "/dl/", downloading into a folder of its own.
  std::unique_ptr<TAboutBox> OpenBox(bool configured = true) {
    TAboutBox::Options options;
    options.executablePath = "/opt/snipview/snipview";
    // Without a web folder, the box reports that no location is configured and starts no check.
    if (configured) options.settings.webFolder = server.Address() + "/dl";
    options.settings.defaultPage = "https://example.org/default";
    options.settings.downloadFolder = downloads.Path("");
    options.timeoutMs = 3000;
    auto box = std::make_unique<TAboutBox>(options, prompts, &log);
    // Records each URL instead of opening it; true reports a successful open.
    box->OpenUrl = [this](const QUrl& url) {
      opened << url.toString();
      return true;
    };
    box->ShowFile = [this](const QString& path) { shown << path; };
    return box;
  }
  // Waits for the check (or download) to report.
  static bool Finished(TAboutBox& box, const char* signal) {
    // False when the signal does not arrive within five seconds.
    QSignalSpy spy(&box, signal);
    return spy.wait(5000);
  }
  QStringList DownloadedFiles() const {
    // Hidden entries are listed too, so stray temporary files would also show.
    return QDir(downloads.Path("")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  QString Caption(const TAboutBox& box) const { return box.SpeedButton_download->text(); }

  FakeWebServer server;
  TempFolder downloads;
  ScriptedPrompts prompts;
  StringListLog log;
  QStringList opened;
  QStringList shown;
};

TEST_F(AboutBoxTest, ShowsNameVersionAndDateAndChecksNothingWithoutALocation) {
  auto box = OpenBox(false);
  EXPECT_EQ(box->windowTitle(), "About snipview");
  EXPECT_EQ(box->Label_application_short_name->text(), "snipview");
  EXPECT_EQ(box->Label_application_short_name->toolTip(), "/opt/snipview/snipview");
  EXPECT_EQ(box->label_version_UpdateDate->text(),
            "Ver: " + LocalVersion() + ", Released on " + BuildDate().toString("yyyy/MM/dd"));
  EXPECT_EQ(box->SpeedButton_web->text(), "More Online information ");
  EXPECT_EQ(Caption(*box), "No update location configured.");
  EXPECT_FALSE(box->SpeedButton_download->isEnabled());
  EXPECT_FALSE(box->Busy());
  QApplication::processEvents();
  // processEvents lets any queued request start; none may reach the server.
  EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(AboutBoxTest, CheckRunsInTheBackgroundAndFillsTheBox) {
  server.Serve(kIndexPath, {200, IndexJson("99.00.00.00", "snipview-99.tar.gz", "https://example.org/news"), 300});
  auto box = OpenBox();
  // The window is back at once, still checking.
  EXPECT_EQ(Caption(*box), "Checking for updates...");
  EXPECT_FALSE(box->SpeedButton_download->isEnabled());
  ASSERT_TRUE(Finished(*box, SIGNAL(checkFinished())));
  EXPECT_EQ(Caption(*box), "Newer 99.00.00.00");
  EXPECT_TRUE(box->SpeedButton_download->isEnabled());
  EXPECT_EQ(box->SpeedButton_download->toolTip(), "Version: 99.00.00.00\r\navailable online");
  EXPECT_EQ(box->SpeedButton_web->text(), "https://example.org/news");
  EXPECT_EQ(box->DownloadFileName, "snipview-99.tar.gz");
  // Nothing is written next to the program or anywhere else.
  EXPECT_TRUE(DownloadedFiles().isEmpty());
}

// Bad JSON, a missing file name and a 404 all give the same caption. Only the last log line tells
// them apart.
TEST_F(AboutBoxTest, UnusableIndexSaysUpgradeNotAvailableAndLogsWhy) {
  const struct {
    FakeWebServer::Answer answer;
    const char* why;
  } cases[] = {{{200, "{not json"}, "index.json is not JSON"},
               {{200, R"({"version":"01.00.00.00"})"}, "has no text \"file_name\""},
               {{404, "gone"}, "could not be read"}};
  for (const auto& c : cases) {
    server.Serve(kIndexPath, c.answer);
    auto box = OpenBox();
    ASSERT_TRUE(Finished(*box, SIGNAL(checkFinished())));
    EXPECT_EQ(Caption(*box), "Web site upgrade not available.");
    EXPECT_FALSE(box->SpeedButton_download->isEnabled());
    ASSERT_FALSE(log.Lines().isEmpty());
    EXPECT_TRUE(log.Lines().last().contains(c.why)) << log.Lines().last().toStdString();
  }
}

TEST_F(AboutBoxTest, BoxFreedDuringTheCheckIsNeverTouched) {
  server.Serve(kIndexPath, {200, IndexJson("99.00.00.00", "a.zip", ""), 400});
  for (int i = 0; i < 3; ++i) {
    auto box = OpenBox();
    QApplication::processEvents();
    box.reset();  // cancels the running check and waits for its worker
  }
  // Whatever the workers queued reaches no box.
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(AboutBoxTest, DownloadSavesThePublishedFileAndShowsIt) {
  server.Serve(kIndexPath, {200, IndexJson("99.00.00.00", "snipview-99.tar.gz", "")});
  server.Serve("/dl/NAS_file_Share/snipview/snipview-99.tar.gz", {200, QByteArray(50000, 'u')});
  auto box = OpenBox();
  ASSERT_TRUE(Finished(*box, SIGNAL(checkFinished())));

  // Answering No must start nothing, so the box is not busy afterwards.
  prompts.confirmAnswers = {false};  // No: nothing happens
  box->Action_check_for_update->trigger();
  EXPECT_EQ(prompts.questions.last(), "File: snipview-99.tar.gz\r\nVersion: 99.00.00.00\r\ndownload online?");
  EXPECT_FALSE(box->Busy());

  prompts.confirmAnswers = {true};
  box->Action_check_for_update->trigger();
  // The progress bar shows while the download runs and is hidden again when it ends.
  EXPECT_TRUE(box->ProgressBar_download->isVisibleTo(box.get()));
  ASSERT_TRUE(Finished(*box, SIGNAL(downloadFinished(bool))));
  const QString saved = QDir(downloads.Path("")).filePath("snipview-99.tar.gz");
  EXPECT_EQ(DownloadedFiles(), QStringList{"snipview-99.tar.gz"});
  EXPECT_EQ(ReadFileBytes(saved), QByteArray(50000, 'u'));
  EXPECT_EQ(shown, QStringList{saved});
  EXPECT_TRUE(opened.isEmpty());  // never opened
  EXPECT_FALSE(box->ProgressBar_download->isVisibleTo(box.get()));
  // The published file was requested exactly once.
  EXPECT_EQ(server.Requests().filter("snipview-99").size(), 1);
}

TEST_F(AboutBoxTest, HostileFileNameIsRefusedAndFailedDownloadSaysSo) {
  server.Serve(kIndexPath, {200, IndexJson("99.00.00.00", "../../.config/autostart/x.desktop", "")});
  auto box = OpenBox();
  ASSERT_TRUE(Finished(*box, SIGNAL(checkFinished())));
  prompts.confirmAnswers = {true};
  box->Action_check_for_update->trigger();
  // A name with path steps is refused before any request, and only an error prompt appears.
  EXPECT_EQ(prompts.errors, QStringList{"Error while downloading ../../.config/autostart/x.desktop"});
  EXPECT_EQ(server.Requests().filter("desktop").size(), 0);
  EXPECT_TRUE(DownloadedFiles().isEmpty());

  // A file the server does not serve fails the download. It leaves nothing in the folder and shows
  // nothing.
  server.Serve(kIndexPath, {200, IndexJson("99.00.00.00", "missing.zip", "")});
  auto second = OpenBox();
  ASSERT_TRUE(Finished(*second, SIGNAL(checkFinished())));
  prompts.confirmAnswers = {true};
  second->Action_check_for_update->trigger();
  ASSERT_TRUE(Finished(*second, SIGNAL(downloadFinished(bool))));
  EXPECT_EQ(prompts.errors.last(), "Error while downloading missing.zip");
  EXPECT_TRUE(DownloadedFiles().isEmpty());
  EXPECT_TRUE(shown.isEmpty());
}

// Only web addresses are opened. An empty website falls back to the default page, while
// javascript: and file: addresses open nothing.
TEST_F(AboutBoxTest, WebButtonOpensOnlyWebAddresses) {
  const struct {
    const char* website;
    QStringList opened;
  } cases[] = {{"https://example.org/news", {"https://example.org/news"}},
               {"", {"https://example.org/default"}},
               {"javascript:alert(1)", {}},
               {"file:///etc/passwd", {}}};
  for (const auto& c : cases) {
    server.Serve(kIndexPath, {200, IndexJson("01.00.00.00", "a.zip", c.website)});
    auto box = OpenBox();
    ASSERT_TRUE(Finished(*box, SIGNAL(checkFinished())));
    opened.clear();
    box->SpeedButton_web->click();
    EXPECT_EQ(opened, c.opened) << c.website;
  }
}

TEST(AboutCommandsTest, AboutBoxIsKeptAndTheDocumentationPageComesFromTheSettings) {
  MainWindowFixture f;
  AboutCommands& about = CommandsOf<AboutCommands>(*f.window);
  QStringList opened;
  about.OpenUrl = [&opened](const QUrl& url) {
    opened << url.toString();
    return true;
  };
  // The modal box opens from the menu and is kept for the next time.
  QTimer::singleShot(50, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  f.window->Command("Action_About")->trigger();
  TAboutBox* first = &about.AboutBox();
  // AboutBox() hands back the same box each time.
  EXPECT_EQ(first, &about.AboutBox());
  EXPECT_EQ(first->SpeedButton_download->text(), "No update location configured.");

  f.window->Command("Action_online_infomatioon")->trigger();
  EXPECT_EQ(f.window->LogLines().last(), "No online documentation page configured.");
  // The setting is appended after the window opened. The second trigger opening it shows that the
  // page is read when the command runs.
  QFile settings(f.settingsPath);
  ASSERT_TRUE(settings.open(QIODevice::Append));
  settings.write("\n[Update]\ndocumentation_page=https://example.org/doc\n");
  settings.close();
  f.window->Command("Action_online_infomatioon")->trigger();
  EXPECT_EQ(opened, QStringList{"https://example.org/doc"});
  EXPECT_EQ(f.window->Command("Action_online_infomatioon")->text(), "Online Infomatioon");
}

}  // namespace
