/*
 * Tests the pipe, update-check and camera commands by running the tool against in-process fakes
 * rather than real services. FakePipeServer answers a named pipe with a fixed reply and records
 * the request, and FakeWebServer serves index.json for the update check. Camera tests pass a test
 * video pipeline with --source instead of opening a device. Each test asserts the exit status (0,
 * 1 or 2) and the exact text the tool prints.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QFile>
#include <nlohmann/json.hpp>

#include "camera/fake_pipe_server.h"
#include "cli_test_support.h"
#include "update/fake_web_server.h"
#include "update/update_check.h"

namespace {

// Builds an answer that ignores the request and returns the same reply every time; the server
// still records the request for Request().
FakePipeServer::Answer Always(const QByteArray& reply) {
  return [reply](const QByteArray&) { return std::optional<QByteArray>(reply); };
}

TEST(CliCameraTest, PipeSendsTheRequestAndPrintsTheReply) {
  // The reply is made up when the server starts, a minute ahead of that
  // moment, so a slow start of the client still sees a positive delay.
  FakePipeServer server(Always(FakePipeServer::OkReply(60000)));
  // Only the command word is given, and it goes out uppercased as the request's "command".
  const CliRun run = RunTool({"pipe", "copy", "--pipe", server.Name()});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_EQ(server.Request(), R"({"command":"COPY"})");
  // Three lines are printed: the raw reply, its status and a whole-number delay.
  const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith(R"({"Status":"OK","TickCount":)"));
  EXPECT_EQ(lines[1], "OK");
  EXPECT_TRUE(QRegularExpression("^\\d+$").match(lines[2]).hasMatch()) << lines[2].toStdString();
  // The delay must lie between 50000 and 60000, which leaves ten seconds for the tool to start and
  // connect.
  EXPECT_LE(lines[2].toInt(), 60000);
  EXPECT_GT(lines[2].toInt(), 50000);

  const CliRun json = RunTool({"--json", "pipe", "resolution", "3840x2160", "--pipe", server.Name()});
  EXPECT_EQ(json.status, 0);
  // ordered_json keeps the key order, so the dumped request can be compared as text with "command"
  // first.
  const auto record = nlohmann::ordered_json::parse(json.out.toStdString());
  EXPECT_EQ(record["values"]["request"].dump(), R"({"command":"BATCH_PROCESS","Resolution":"3840x2160"})");
  EXPECT_EQ(record["values"]["reply"]["Status"], "OK");
}

TEST(CliCameraTest, FailureRepliesExitOne) {
  // Nothing listens on this pipe name; the failure is printed as a JSON status line and exits 1.
  const CliRun missing = RunTool({"pipe", "resolution", "1920x1080", "--pipe", "snipview_test_pipe_nobody_listens"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "{\"Status\":\"Fail,PipeName not exist,Error code:2\"}\n");

  // A reply whose Status is not OK also exits 1, echoed after a "[Client] Result:" prefix.
  FakePipeServer server(Always(R"({"Status":"Fail: TOKEN expired"})"));
  const CliRun refused = RunTool({"pipe", "batch", "--pipe", server.Name()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "[Client] Result: {\"Status\":\"Fail: TOKEN expired\"}\n");

  // A reply that is not JSON exits 1 as well.
  FakePipeServer garbled(Always("not json"));
  EXPECT_EQ(RunTool({"pipe", "save", "--pipe", garbled.Name()}).status, 1);
}

TEST(CliCameraTest, BadPipeUsageExitsTwo) {
  // An unknown subcommand, a missing or malformed resolution, and an extra argument are all usage
  // errors, with nothing on standard output.
  for (const QStringList& arguments : {QStringList{"pipe", "frobnicate"}, QStringList{"pipe", "resolution"},
                                       QStringList{"pipe", "resolution", "19x"}, QStringList{"pipe", "copy", "x"}}) {
    const CliRun run = RunTool(arguments);
    EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
    EXPECT_TRUE(run.out.isEmpty());
  }
}

TEST(CliCameraTest, UpdateCheckPrintsWhatTheAboutBoxShows) {
  FakeWebServer server;
  // The printed report must end with the served version marked as newer.
  server.Serve("/u/index.json",
               {200, R"({"file_name":"snipview-99.tar.gz","version":"99.00.00.00","website":"https://example.org"})"});
  const CliRun run = RunTool({"update-check", "--base", server.Address() + "/u/"});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, "snipview\nVer: " + LocalVersion() + ", Released on " + BuildDate().toString("yyyy/MM/dd") +
                         "\nFile: snipview-99.tar.gz\nVersion: 99.00.00.00\navailable online\n"
                         "Website: https://example.org\nNewer 99.00.00.00\n");

  server.Serve("/u/index.json", {200, "{broken"});
  // The base is given with a trailing slash above and without one here; both forms reach
  // /u/index.json.
  const CliRun broken = RunTool({"update-check", "--base", server.Address() + "/u"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_TRUE(broken.out.endsWith("Web site upgrade not available.\n"));
  EXPECT_TRUE(broken.err.contains("index.json is not JSON")) << broken.err.toStdString();

  // This reply is expected to exceed the 16384-byte limit the tool reads before giving up.
  server.Serve("/u/index.json", {200, "[", 0, true});
  const CliRun endless = RunTool({"update-check", "--base", server.Address() + "/u"});
  EXPECT_EQ(endless.status, 1);
  EXPECT_TRUE(endless.out.endsWith("Web site upgrade not available.\n"));
  EXPECT_TRUE(endless.err.contains("the answer is longer than 16384 bytes")) << endless.err.toStdString();

  TempFolder folder;
  // An empty web_folder leaves no location, so the tool fails before any request is made.
  const QString settings = folder.WriteFile("s.ini", "[Update]\nweb_folder=\n");
  const CliRun unconfigured = RunTool({"update-check", "--settings", settings});
  EXPECT_EQ(unconfigured.status, 1);
  EXPECT_TRUE(unconfigured.out.endsWith("No update location configured.\n"));
}

}  // namespace

namespace {

// A red 160 x 240 test pattern padded with 160 blue columns on the right gives a 320 x 240 frame:
// red on the left, blue on the right.
const QString kHalfRed = QStringLiteral(
    "videotestsrc is-live=true pattern=red ! video/x-raw,width=160,height=240 ! videobox right=-160 fill=blue");

TEST(CliCameraTest, CameraListPrintsTheDevicesAndFormatsAsTheWindowListsThem) {
  const CliRun run = RunTool({"camera", "list", "--source", "videotestsrc is-live=true"});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  // Widths are right-aligned to six characters before the × sign, each followed by the format code
  // in parentheses.
  EXPECT_EQ(run.out, QString::fromUtf8("Test Source\n   320× 240(IYUV)\n   640× 480(IYUV)\n  1280× 720(YUY2)\n"));

  const CliRun json = RunTool({"--json", "camera", "list", "--source", "videotestsrc is-live=true"});
  const auto record = nlohmann::ordered_json::parse(json.out.toStdString());
  // The third format listed is 1280 x 720 YUY2, reported at 30 frames per second.
  EXPECT_EQ(record["values"]["devices"][0]["formats"][2]["fourcc"], "YUY2");
  EXPECT_EQ(record["values"]["devices"][0]["formats"][2]["fps"], 30.0);
}

// No camera is attached to the machines the tests run on.
TEST(CliCameraTest, CameraListWithoutACameraSaysNothingWasFound) {
  const CliRun run = RunTool({"camera", "list"});
  // Any output means a real device was found, and the expected failure cannot be checked.
  if (!run.out.isEmpty()) GTEST_SKIP() << "a camera is attached: " << run.out.toStdString();
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.contains("no video capture device found")) << run.err.toStdString();
}

TEST(CliCameraTest, CameraSnapWritesOneUprightFrameInTheChosenFormat) {
  TempFolder folder;
  const QString out = folder.Path("frame.png");
  const CliRun run = RunTool({"camera", "snap", "--format", "320x240@IYUV", "--source", kHalfRed, out});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  // The format 320x240@IYUV is the first one the test source offers.
  EXPECT_EQ(run.out, "W:320 H:240\n");
  const PixelBuffer frame = ReadPixelBuffer(out);
  ASSERT_EQ(frame.size(), QSize(320, 240));
  // Row 120 is red at x=10 and has little red at x=300, so the frame is not mirrored left to
  // right.
  EXPECT_GT(Row(frame, 120)[10].red, 200);
  EXPECT_LT(Row(frame, 120)[300].red, 50);
}

// A stand-in is a test source with filters that reshape its frames: no
// branch, sink or file source, so that it cannot write or read a file.
TEST(CliCameraTest, AStandInOfOtherElementsIsRefused) {
  TempFolder folder;
  const QString out = folder.Path("frame.png");
  const QString written = folder.Path("written.raw");
  // Each source is paired with the error fragment it should produce; several element names are
  // listed quoted and sorted.
  const struct {
    QString source;
    const char* message;
  } cases[] = {
      {"videotestsrc is-live=true ! tee name=t ! queue ! videoconvert ! filesink location=" + written +
           " t. ! queue ! videoconvert",
       "uses \"filesink\", \"queue\", \"tee\";"},
      {"videotestsrc ! filesink location=" + written, "uses \"filesink\""},
      {"filesrc location=/etc/hostname", "uses \"filesrc\""},
      {"nosuchelement", "cannot be made"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.toStdString());
    const CliRun run = RunTool({"camera", "snap", "--source", c.source, out});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
  }
  // The file sink never ran, and no frame was written.
  EXPECT_FALSE(QFile::exists(written));
  EXPECT_FALSE(QFile::exists(out));
}

TEST(CliCameraTest, CameraSnapRefusesWhatItCannotDo) {
  TempFolder folder;
  const QString out = folder.Path("frame.png");
  // Each case gives the arguments, the expected status and a fragment of standard error; an empty
  // fragment matches any message.
  const struct {
    QStringList arguments;
    int status;
    const char* message;
  } cases[] = {
      {{"camera", "snap", "--format", "320by240", out}, 2, "--format needs WxH"},
      {{"camera", "snap", "--device", "-1", out}, 2, "--device needs"},
      {{"camera", "snap", "--device", "3", out}, 1, "no video device 3 (1 found)"},
      {{"camera", "snap", "--format", "800x600", out}, 1, "offers no format 800x600"},
      {{"camera", "snap", folder.Path("")}, 2, ""},
      {{"camera", "record", out}, 2, "usage"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    // --source is appended to every case, so no real device is touched.
    const CliRun run = RunTool(c.arguments + QStringList{"--source", "videotestsrc is-live=true"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
  }
  EXPECT_FALSE(QFile::exists(out));
}

}  // namespace
