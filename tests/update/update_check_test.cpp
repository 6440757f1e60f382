/*
 * Tests the update check end to end. The pure helpers come first: padding and comparing versions,
 * the program name and the base address, reading the Update settings, parsing the index and
 * filtering download names and addresses. Then CheckForUpdate and DownloadToFile run against a
 * FakeWebServer on loopback. Those tests cover timeouts, size limits, endless answers and
 * cancelling, and check that a failed download leaves no file behind.
 */
#include "update/update_check.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "fake_web_server.h"
#include "test_support.h"

namespace {

// An index with the three text members the parser requires. The file name has a default, so most
// tests pass only the version.
QByteArray IndexJson(const char* version, const char* fileName = "snipview-2.0.tar.gz") {
  return QStringLiteral(R"({"file_name":"%1","version":"%2","website":"https://example.org/snipview"})")
      .arg(fileName, version)
      .toUtf8();
}

// Each number is padded to two digits and longer ones are kept, so 100 stays 100. Missing numbers
// become 00 up to four, and an empty value, a non-number or more than four numbers give "?.?.?.?".
TEST(UpdateCheckTest, VersionsArePaddedToFourNumbers) {
  const struct {
    const char* version;
    const char* padded;
  } cases[] = {
      {"0.1.0", "00.01.00.00"}, {"1.2.3.4", "01.02.03.04"}, {"1.2.100.0", "01.02.100.00"},
      {"7", "07.00.00.00"},     {"", "?.?.?.?"},            {"1.x", "?.?.?.?"},
      {"1.2.3.4.5", "?.?.?.?"},
  };
  for (const auto& c : cases) EXPECT_EQ(PaddedVersion(c.version), c.padded) << c.version;
  // The local version must have the padded shape, and the build date must be valid and not in the
  // future.
  EXPECT_TRUE(QRegularExpression("^\\d{2,}(\\.\\d{2,}){3}$").match(LocalVersion()).hasMatch()) << LocalVersion().toStdString();
  EXPECT_TRUE(BuildDate().isValid());
  EXPECT_LE(BuildDate(), QDate::currentDate());
}

// "Newer" means the online version is higher, "Older" that it is lower. A local version with three
// numbers compares below the same version with a fourth.
TEST(UpdateCheckTest, CaptionComparesNumberByNumber) {
  const struct {
    const char* local;
    const char* online;
    const char* caption;
  } cases[] = {
      {"01.00.03.07", "01.00.03.07", "Up-to-date (01.00.03.07)"},
      {"01.00.03.07", "01.00.04.00", "Newer 01.00.04.00"},
      {"01.00.04.00", "01.00.03.07", "Older 01.00.03.07"},
      // As text "01.02.99.00" would sort after "01.02.100.00".
      {"01.02.99.00", "01.02.100.00", "Newer 01.02.100.00"},
      {"01.02.100.00", "01.02.99.00", "Older 01.02.99.00"},
      {"01.02.03", "01.02.03.01", "Newer 01.02.03.01"},
      // An unknown local version sorts after the digits.
      {"?.?.?.?", "01.00.00.00", "Older 01.00.00.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(UpdateCaption(c.local, c.online), c.caption) << c.local << " " << c.online;
}

// Only the directory and the last extension are cut, so "my.tool.bin" keeps "my.tool". The folder
// gets exactly one slash before the fixed path, and a blank folder gives no address.
TEST(UpdateCheckTest, ProgramNameAndBaseAddress) {
  EXPECT_EQ(ProgramName("/usr/bin/snipview"), "snipview");  // no extension: nothing cut
  EXPECT_EQ(ProgramName("C:/tools/snipview.exe"), "snipview");
  EXPECT_EQ(ProgramName("/opt/my.tool.bin"), "my.tool");
  EXPECT_EQ(UpdateBaseAddress("https://example.org/dl", "snipview"), "https://example.org/dl/NAS_file_Share/snipview/");
  EXPECT_EQ(UpdateBaseAddress("https://example.org/dl/", "snipview"), "https://example.org/dl/NAS_file_Share/snipview/");
  EXPECT_EQ(UpdateBaseAddress("  ", "snipview"), "");
}

TEST(UpdateCheckTest, SettingsAreReadFromTheUpdateSection) {
  TempFolder folder;
  const QString path = folder.WriteFile("s.ini",
                                        "[Update]\nweb_folder=https://example.org/dl/\ndefault_page=https://example.org\n"
                                        "documentation_page=https://example.org/doc\ndownload_folder=/tmp/dl\n");
  const UpdateSettings settings = ReadUpdateSettings(path);
  EXPECT_EQ(settings.webFolder, "https://example.org/dl/");
  EXPECT_EQ(settings.defaultPage, "https://example.org");
  EXPECT_EQ(settings.documentationPage, "https://example.org/doc");
  EXPECT_EQ(settings.downloadFolder, "/tmp/dl");
  // A missing settings file yields empty settings instead of an error.
  EXPECT_TRUE(ReadUpdateSettings(folder.Path("missing.ini")).webFolder.isEmpty());
}

// The problem text is empty exactly when an index was parsed. A numeric version counts as having
// no text version.
TEST(UpdateCheckTest, IndexNeedsItsThreeTextMembers) {
  const struct {
    const char* json;
    const char* problem;
  } cases[] = {
      {R"({"file_name":"a.zip","version":"01.00.00.00","website":""})", ""},
      {R"({"file_name":"a.zip","version":)", "index.json is not JSON"},
      {R"(["a.zip"])", "index.json is not a JSON object"},
      {R"({"file_name":"a.zip","website":""})", "index.json has no text \"version\""},
      {R"({"file_name":"a.zip","version":1,"website":""})", "index.json has no text \"version\""},
      {R"({"version":"1","website":""})", "index.json has no text \"file_name\""},
  };
  for (const auto& c : cases) {
    const IndexParse parse = ParseUpdateIndex(c.json);
    EXPECT_EQ(parse.problem, c.problem) << c.json;
    EXPECT_EQ(parse.index.has_value(), QString(c.problem).isEmpty());
  }
  EXPECT_EQ(ParseUpdateIndex(IndexJson("02.00.00.00")).index->fileName, "snipview-2.0.tar.gz");
}

TEST(UpdateCheckTest, OnlyPlainFileNamesAndWebAddressesAreUsed) {
  // Surrounding spaces are trimmed. Names with either kind of separator, a leading dot, "..",
  // nothing but blanks, or a line break are refused.
  EXPECT_EQ(SafeDownloadName(" snipview-2.0.tar.gz "), "snipview-2.0.tar.gz");
  for (const char* hostile : {"../../.config/autostart/x.desktop", "/etc/passwd", "sub/x.zip", "..\\x.exe", ".bashrc",
                              "..", "", "   ", "a\nb"})
    EXPECT_FALSE(SafeDownloadName(hostile)) << hostile;
  for (const char* address : {"http://example.org", "https://example.org/x?y=1"}) EXPECT_TRUE(IsWebAddress(address));
  // Only http and https addresses with a host count: another scheme, a bare path, a missing scheme
  // or an empty host is refused.
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org", "", "https://",
                              "/usr/bin/xterm", "example.org"})
    EXPECT_FALSE(IsWebAddress(address)) << address;
}

TEST(UpdateCheckTest, CheckReadsTheIndexOfTheWebFolder) {
  FakeWebServer server;
  const QString base = server.Address() + "/dl/NAS_file_Share/snipview/";
  const struct {
    FakeWebServer::Answer answer;
    const char* caption;
    const char* problem;  // part of the log line
  } cases[] = {
      {{200, IndexJson("02.00.00.00")}, "Newer 02.00.00.00", ""},
      {{200, IndexJson("01.00.00.00")}, "Older 01.00.00.00", ""},
      {{200, IndexJson("01.05.00.00")}, "Up-to-date (01.05.00.00)", ""},
      {{200, "<html>not json</html>"}, "Web site upgrade not available.", "is unusable: index.json is not JSON"},
      {{200, R"({"file_name":"a.zip"})"}, "Web site upgrade not available.", "has no text \"version\""},
      {{404, "gone"}, "Web site upgrade not available.", "could not be read"},
  };
  for (const auto& c : cases) {
    server.Serve("/dl/NAS_file_Share/snipview/index.json", c.answer);
    const UpdateCheck check = CheckForUpdate(base, "01.05.00.00");
    EXPECT_EQ(check.caption, c.caption);
    EXPECT_TRUE(check.problem.contains(c.problem)) << check.problem.toStdString();
    EXPECT_EQ(check.index.has_value(), QString(c.problem).isEmpty());
    EXPECT_EQ(check.hint, check.index ? "Version: " + check.index->version + "\r\navailable online"
                                      : QString("Web site upgrade not available."));
  }
  // Every request carries a time stamp so that no cache answers.
  for (const QString& request : server.Requests())
    EXPECT_TRUE(QRegularExpression("^/dl/NAS_file_Share/snipview/index.json\\?cb=\\d+$").match(request).hasMatch())
        << request.toStdString();
}

TEST(UpdateCheckTest, SlowServerTimesOutAndCheckLinesSayWhy) {
  FakeWebServer server;
  // The answer is delayed 800 ms against a 200 ms timeout, so the check must give up.
  server.Serve("/index.json", {200, IndexJson("02.00.00.00"), 800});
  const UpdateCheck check = CheckForUpdate(server.Address() + "/", "01.00.00.00", 200);
  EXPECT_FALSE(check.index);
  const QStringList lines = UpdateCheckLines(check);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("The update index " + server.Address() + "/index.json?cb=")) << lines[0].toStdString();
  EXPECT_EQ(lines[1], "Web site upgrade not available.");

  server.Serve("/index.json", {200, IndexJson("02.00.00.00")});
  // A successful check gives five lines: file, version, "available online", website and the
  // caption.
  EXPECT_EQ(UpdateCheckLines(CheckForUpdate(server.Address() + "/", "01.00.00.00")),
            (QStringList{"File: snipview-2.0.tar.gz", "Version: 02.00.00.00", "available online",
                         "Website: https://example.org/snipview", "Newer 02.00.00.00"}));
}

// An index that never ends, fast or slowly, or that is far too long fails
// the check with the limit it reached, within the deadline of the exchange.
TEST(UpdateCheckTest, EndlessOrOversizedIndexFailsWithTheLimitItReached) {
  FakeWebServer server;
  const struct {
    FakeWebServer::Answer answer;
    const char* problem;
  } cases[] = {
      {{200, "[", 0, true}, "the answer is longer than 16384 bytes"},
      {{200, "[", 0, true, 20}, "no complete answer within 600 ms"},
      {{200, QByteArray(20000, ' ')}, "the server announces 20000 bytes, more than the 16384 bytes allowed"},
  };
  for (const auto& c : cases) {
    server.Serve("/index.json", c.answer);
    const UpdateCheck check = CheckForUpdate(server.Address() + "/", "01.00.00.00", 300);
    EXPECT_FALSE(check.index);
    EXPECT_TRUE(check.problem.endsWith(c.problem)) << check.problem.toStdString();
    EXPECT_EQ(check.caption, "Web site upgrade not available.");
  }
}

TEST(UpdateCheckTest, EndlessDownloadStopsAtItsLimitAndLeavesNothing) {
  FakeWebServer server;
  // The server streams "z" without end, and the download is capped at 100000 bytes.
  server.Serve("/f/endless.zip", {200, "z", 0, true});
  TempFolder folder;
  const WebFetch failed = DownloadToFile(PublishedFileUrl(server.Address() + "/f/", "endless.zip"),
                                         folder.Path("endless.zip"), kWebTransferTimeoutMs, nullptr, {}, 100000);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "the answer is longer than 100000 bytes");
  // Hidden entries are listed too, so no partial or temporary file may remain.
  EXPECT_TRUE(QDir(folder.Path("")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST(UpdateCheckTest, DownloadLandsInItsFileAndNowhereElse) {
  FakeWebServer server;
  // The served path has the space as %20, so PublishedFileUrl must percent-encode the name to
  // reach it.
  server.Serve("/f/snipview%202.zip", {200, QByteArray(100000, 'z')});
  server.Serve("/f/slow.zip", {200, "late", 800});
  TempFolder folder;
  const QString target = folder.Path("snipview 2.zip");
  qint64 lastProgress = 0;
  const WebFetch done = DownloadToFile(PublishedFileUrl(server.Address() + "/f/", "snipview 2.zip"), target,
                                       kWebTransferTimeoutMs, nullptr,
                                       [&](qint64 received, qint64) { lastProgress = received; });
  EXPECT_TRUE(done.ok) << done.error.toStdString();
  EXPECT_EQ(ReadFileBytes(target), QByteArray(100000, 'z'));
  // The last progress call must report the whole body.
  EXPECT_EQ(lastProgress, 100000);
  const QDir dir(folder.Path(""));
  EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"snipview 2.zip"});

  // A failed, timed-out or cancelled download leaves the folder as it was.
  CancelFlag cancelled{true};
  const struct {
    QString name;
    int timeoutMs;
    const CancelFlag* cancel;
  } failures[] = {{"missing.zip", kWebTransferTimeoutMs, nullptr},
                  {"slow.zip", 200, nullptr},
                  {"slow.zip", kWebTransferTimeoutMs, &cancelled}};
  for (const auto& f : failures) {
    const WebFetch failed =
        DownloadToFile(PublishedFileUrl(server.Address() + "/f/", f.name), folder.Path(f.name), f.timeoutMs, f.cancel);
    EXPECT_FALSE(failed.ok) << f.name.toStdString();
    EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"snipview 2.zip"});
  }
  // A folder in the way is never replaced.
  QDir(folder.Path("")).mkdir("taken");
  // Downloading onto an existing folder must fail and leave the folder in place.
  EXPECT_FALSE(DownloadToFile(PublishedFileUrl(server.Address() + "/f/", "snipview 2.zip"), folder.Path("taken")).ok);
  EXPECT_TRUE(QFileInfo(folder.Path("taken")).isDir());
}

}  // namespace
