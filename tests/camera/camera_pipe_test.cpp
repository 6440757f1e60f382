/*
 * Checks the client that sends a JSON request to the webcam program over a local socket and reads
 * back its reply. The tests cover the text of each request, the reply's size limit and its cut at
 * a zero byte, replies that arrive in pieces, and the failure replies made up locally when no
 * server listens or none answers. They also cover the rule for an OK status, parsing of the COPY
 * reply and detection of a written file. Each test that talks to a server starts a FakePipeServer
 * with a fixed answer; CallCameraPipe then blocks the test thread until a reply, a timeout or a
 * failed connection.
 */
#include "camera/camera_pipe.h"

#include <gtest/gtest.h>

#include <QFile>
#include <thread>

#include "camera/pipe_requests.h"
#include "base/error.h"
#include "fake_pipe_server.h"
#include "test_support.h"

namespace {

// A reply object of exactly |size| bytes.
QByteArray ReplyOfSize(int size) {
  // The padding is size - 24 bytes (22 for the head, 2 for the tail), so the whole reply is
  // exactly |size| bytes; for example, ReplyOfSize(2047) holds 2023 x's.
  const QByteArray head = R"({"Status":"OK","Pad":")";
  const QByteArray tail = R"("})";
  return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// The reply is captured by value, so the answer stays valid after the argument is gone; the
// request is ignored and every connection gets the same bytes.
FakePipeServer::Answer Always(const QByteArray& reply) {
  return [reply](const QByteArray&) { return std::optional<QByteArray>(reply); };
}

TEST(CameraPipeTest, SendsTheRequestAndReturnsTheReplyObject) {
  FakePipeServer server(Always(R"({"Status":"OK","TickCount":1234})"));
  const std::optional<PipeJson> reply = CallCameraPipe(server.Name(), CopyRequest());
  // The request is compact, with no spaces, and the server keeps the last one it received.
  EXPECT_EQ(server.Request(), R"({"command":"COPY"})");
  ASSERT_TRUE(reply);
  // The reply is written back out byte for byte, so PipeJson keeps its members in their order of
  // arrival.
  EXPECT_EQ(PipeJsonText(*reply), R"({"Status":"OK","TickCount":1234})");
  EXPECT_TRUE(IsOkReply(reply));
}

TEST(CameraPipeTest, RequestsHoldTheirMembersInOrderAsPlainAscii) {
  const struct {
    PipeJson request;
    const char* text;
  } cases[] = {
      {BatchProcessRequest("/opt/cam/image1.jpg"),
       R"({"command":"BATCH_PROCESS","Exposure":-5,"Focus":10,"Brightness":128,"delay_seconds":1,)"
       R"("save_path":"/opt/cam/image1.jpg","save file":true})"},
      {SaveImageRequest("/opt/cam/image1.jpg"),
       R"({"command":"BATCH_PROCESS","save_path":"/opt/cam/image1.jpg","save file":true})"},
      {ResolutionRequest("1920x1080"), R"({"command":"BATCH_PROCESS","Resolution":"1920x1080","delay_seconds":5})"},
      {ResolutionRequest("3840x2160"), R"({"command":"BATCH_PROCESS","Resolution":"3840x2160"})"},
      {CopyRequest(), R"({"command":"COPY"})"},
      // Non-ASCII and control characters travel as \u escapes.
      {SaveImageRequest(QString::fromUtf8("/home/j\u00f6rg/\u76f8\u6a5f/image1.jpg")),
       R"({"command":"BATCH_PROCESS","save_path":"/home/j\u00f6rg/\u76f8\u6a5f/image1.jpg","save file":true})"},
      {SaveImageRequest("a\nb\tc\x01\"\\"),
       R"({"command":"BATCH_PROCESS","save_path":"a\u000Ab\u0009c\u0001\"\\","save file":true})"},
  };
  for (const auto& c : cases) EXPECT_EQ(PipeJsonText(c.request), c.text);
}

// The same request is sent each time; only the reply changes, and only a JSON object that arrives
// whole is accepted.
TEST(CameraPipeTest, ReplyIsReadUpToItsLimitAndFirstZeroByte) {
  const struct {
    QByteArray reply;
    bool accepted;
  } cases[] = {
      {ReplyOfSize(2047), true},
      {ReplyOfSize(2048), false},  // cut at 2047 bytes: not JSON any more
      {QByteArray(R"({"Status":"OK"})") + '\0' + "trailing garbage", true},
      {"this is not JSON", false},
      {R"(["OK"])", false},  // JSON, but not an object
      {"", false},           // the server closed without a word
  };
  for (const auto& c : cases) {
    FakePipeServer server(Always(c.reply));
    const std::optional<PipeJson> reply = CallCameraPipe(server.Name(), CopyRequest());
    // Only the first 40 bytes of the reply go into the failure message, to keep it short.
    EXPECT_EQ(reply.has_value(), c.accepted) << c.reply.left(40).toStdString();
    if (reply) {
      EXPECT_EQ(ReplyStatus(*reply), "OK");
    }
  }
}

TEST(CameraPipeTest, ReplyArrivingInPiecesIsReadWhole) {
  // With a split at 700, the server writes 700 bytes, pauses 50 ms and then writes the other 800,
  // so a client that stops at its first read gets only part of the reply.
  FakePipeServer server(Always(ReplyOfSize(1500)), 700);
  const std::optional<PipeJson> reply = CallCameraPipe(server.Name(), CopyRequest());
  ASSERT_TRUE(reply);
  EXPECT_EQ(PipeJsonText(*reply).size(), 1500u);
}

TEST(CameraPipeTest, NoServerGivesTheLocalFailureReplyWithErrnoTwo) {
  // No server listens on this name, so the connection fails before anything is sent.
  const std::optional<PipeJson> reply = CallCameraPipe("snipview_test_pipe_nobody_listens", CopyRequest());
  // Even then the result holds a value: a failure reply built locally, so has_value() alone does
  // not mean the server answered.
  ASSERT_TRUE(reply);
  EXPECT_EQ(PipeJsonText(*reply), R"({"Status":"Fail,PipeName not exist,Error code:2"})");
  EXPECT_FALSE(IsOkReply(reply));
}

TEST(CameraPipeTest, ServerThatNeverAnswersTimesOutWithAFailureReply) {
  // The answer gives no reply, so the server keeps the connection open until the client leaves or
  // the server is destroyed.
  FakePipeServer server([](const QByteArray&) { return std::optional<QByteArray>(); });
  // The third argument is the timeout in ms; its value of 300 appears in the failure text.
  const std::optional<PipeJson> reply = CallCameraPipe(server.Name(), CopyRequest(), 300);
  ASSERT_TRUE(reply);
  EXPECT_EQ(PipeJsonText(*reply), R"({"Status":"Fail,No reply in 300 ms,Error code:110"})");
  EXPECT_FALSE(IsOkReply(reply));
}

TEST(CameraPipeTest, OnlyAStatusStartingWithOkIsASuccess) {
  const struct {
    const char* status;
    bool ok;
  } cases[] = {
      {"OK", true},
      {"OK, saved", true},
      {"Fail: TOKEN expired", false},
      {"NOT OK", false},
      {"ok", false},
      {"", false},
  };
  // The check is a case-sensitive prefix test on "OK", so "ok" and "NOT OK" fail and an empty
  // status fails.
  for (const auto& c : cases) EXPECT_EQ(IsOkStatus(c.status), c.ok) << c.status;
  // A Status that is not a string, and a missing reply, both count as failure.
  EXPECT_FALSE(IsOkReply(PipeJson::parse(R"({"Status":1})")));
  EXPECT_FALSE(IsOkReply(std::nullopt));
}

TEST(CameraPipeTest, CopyReplyGivesItsLinesAndTheServerDelay) {
  const PipeJson reply = PipeJson::parse(R"({"Status":"OK","TickCount":1034})");
  EXPECT_EQ(CopyReplyLines(reply), (QStringList{R"({"Status":"OK","TickCount":1034})", "OK"}));
  // The delay is TickCount minus the time given: 1034 - 1000 = 34.
  EXPECT_EQ(ServerDelayMs(reply, 1000), 34);
  // A reply without a Status, and a TickCount that is missing or is a string, throw SnipviewError
  // rather than giving a default.
  EXPECT_THROW(CopyReplyLines(PipeJson::parse(R"({"TickCount":5})")), SnipviewError);
  EXPECT_THROW(ServerDelayMs(PipeJson::parse(R"({"Status":"OK","TickCount":"5"})"), 0), SnipviewError);
  EXPECT_THROW(ServerDelayMs(PipeJson::parse(R"({"Status":"OK"})"), 0), SnipviewError);
}

TEST(CameraPipeTest, FileCountsAsWrittenOnlyWhenNewOrChanged) {
  TempFolder folder;
  const QString path = folder.Path("image1.jpg");
  // This stamp is taken while the file does not exist yet.
  const FileStamp absent = StampOfFile(path);
  EXPECT_FALSE(WrittenSince(absent, path));
  folder.WriteFile("image1.jpg", "first");
  // The file appearing after an absent stamp counts as written.
  EXPECT_TRUE(WrittenSince(absent, path));
  const FileStamp written = StampOfFile(path);
  // A fresh stamp becomes the new baseline, so the unchanged file no longer counts.
  EXPECT_FALSE(WrittenSince(written, path));
  folder.WriteFile("image1.jpg", "second, longer");
  EXPECT_TRUE(WrittenSince(written, path));
}

}  // namespace
