#include <gtest/gtest.h>

#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "camera/fake_pipe_server.h"
#include "cli_test_support.h"
#include "update/fake_web_server.h"
#include "update/update_check.h"

namespace {

FakePipeServer::Answer Always(const QByteArray& reply) {
  return [reply](const QByteArray&) { return std::optional<QByteArray>(reply); };
}

TEST(CliCameraTest, PipeSendsTheRequestAndPrintsTheReply) {
  // The reply is made up when the server starts, a minute ahead of that
  // moment, so a slow start of the client still sees a positive delay.
  FakePipeServer server(Always(FakePipeServer::OkReply(60000)));
  const CliRun run = RunTool({"pipe", "copy", "--pipe", server.Name()});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_EQ(server.Request(), R"({"command":"COPY"})");
  const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith(R"({"Status":"OK","TickCount":)"));
  EXPECT_EQ(lines[1], "OK");
  EXPECT_TRUE(QRegularExpression("^\\d+$").match(lines[2]).hasMatch()) << lines[2].toStdString();
  EXPECT_LE(lines[2].toInt(), 60000);
  EXPECT_GT(lines[2].toInt(), 50000);

  const CliRun json = RunTool({"--json", "pipe", "resolution", "3840x2160", "--pipe", server.Name()});
  EXPECT_EQ(json.status, 0);
  const auto record = nlohmann::ordered_json::parse(json.out.toStdString());
  EXPECT_EQ(record["values"]["request"].dump(), R"({"command":"BATCH_PROCESS","Resolution":"3840x2160"})");
  EXPECT_EQ(record["values"]["reply"]["Status"], "OK");
}

TEST(CliCameraTest, FailureRepliesExitOne) {
  const CliRun missing = RunTool({"pipe", "resolution", "1920x1080", "--pipe", "snipview_test_pipe_nobody_listens"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "{\"Status\":\"Fail,PipeName not exist,Error code:2\"}\n");

  FakePipeServer server(Always(R"({"Status":"Fail: TOKEN expired"})"));
  const CliRun refused = RunTool({"pipe", "batch", "--pipe", server.Name()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "[Client] Result: {\"Status\":\"Fail: TOKEN expired\"}\n");

  FakePipeServer garbled(Always("not json"));
  EXPECT_EQ(RunTool({"pipe", "save", "--pipe", garbled.Name()}).status, 1);
}

TEST(CliCameraTest, BadPipeUsageExitsTwo) {
  for (const QStringList& arguments : {QStringList{"pipe", "frobnicate"}, QStringList{"pipe", "resolution"},
                                       QStringList{"pipe", "resolution", "19x"}, QStringList{"pipe", "copy", "x"}}) {
    const CliRun run = RunTool(arguments);
    EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
    EXPECT_TRUE(run.out.isEmpty());
  }
}

TEST(CliCameraTest, UpdateCheckPrintsWhatTheAboutBoxShows) {
  FakeWebServer server;
  server.Serve("/u/index.json",
               {200, R"({"file_name":"snipview-99.tar.gz","version":"99.00.00.00","website":"https://example.org"})"});
  const CliRun run = RunTool({"update-check", "--base", server.Address() + "/u/"});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, "snipview\nVer: " + LocalVersion() + ", Released on " + BuildDate().toString("yyyy/MM/dd") +
                         "\nFile: snipview-99.tar.gz\nVersion: 99.00.00.00\navailable online\n"
                         "Website: https://example.org\nNewer 99.00.00.00\n");

  server.Serve("/u/index.json", {200, "{broken"});
  const CliRun broken = RunTool({"update-check", "--base", server.Address() + "/u"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_TRUE(broken.out.endsWith("Web site upgrade not available.\n"));
  EXPECT_TRUE(broken.err.contains("index.json is not JSON")) << broken.err.toStdString();

  TempFolder folder;
  const QString settings = folder.WriteFile("s.ini", "[Update]\nweb_folder=\n");
  const CliRun unconfigured = RunTool({"update-check", "--settings", settings});
  EXPECT_EQ(unconfigured.status, 1);
  EXPECT_TRUE(unconfigured.out.endsWith("No update location configured.\n"));
}

}  // namespace
