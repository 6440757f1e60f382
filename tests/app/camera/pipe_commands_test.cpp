/*
 * Checks the main window's named-pipe camera commands by triggering each menu action by its object
 * name and comparing the log lines it adds. A FakePipeServer listening on the pipe name answers
 * from a scripted function and keeps the request it received. The fixture points the commands at
 * an unused pipe and a save path in the test folder, and gives the main pane a 20 x 10 picture. A
 * test can then tell from the pane size whether a command loaded a new image.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <nlohmann/json.hpp>

#include "app/camera/pipe_commands.h"
#include "app/app_test_support.h"
#include "camera/fake_pipe_server.h"
#include "panes/image_pane.h"

namespace {

// The reply is captured by value, so the answer ignores whatever request arrives and stays valid
// after the caller's array goes away.
FakePipeServer::Answer Always(const QByteArray& reply) {
  return [reply](const QByteArray&) { return std::optional<QByteArray>(reply); };
}

// Saves a 64 x 48 picture where the request asks, then answers OK.
std::optional<QByteArray> SaveFrameAndAnswerOk(const QByteArray& request) {
  // The request must be JSON with a save_path string; the frame is written there before the reply
  // goes back, so the command finds a file written after its request.
  const auto json = nlohmann::json::parse(request.constBegin(), request.constEnd());
  QImage frame(64, 48, QImage::Format_RGB888);
  frame.fill(Qt::blue);
  frame.save(QString::fromStdString(json["save_path"].get<std::string>()), "JPG");
  return QByteArray(R"({"Status":"OK","TickCount":1})");
}

class PipeCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Pipe().SavePath = f.folder.Path("image1.jpg");
    Pipe().PipeName = "snipview_test_pipe_nobody_listens";
    W().Image1->SetBuffer(NewPixelBuffer(20, 10));
  }
  TForm_Main& W() { return *f.window; }
  PipeCommands& Pipe() { return CommandsOf<PipeCommands>(W()); }
  // EXPECT_NE rather than ASSERT_NE because gtest's ASSERT macros only work in functions returning
  // void; a missing action then yields an empty list.
  QStringList LinesOf(const char* command) {
    const qsizetype before = W().LogLines().size();
    QAction* action = W().Command(command);
    EXPECT_NE(action, nullptr) << command;
    if (action) action->trigger();
    return W().LogLines().mid(before);
  }
  QSize MainImageSize() { return W().Image1->Buffer().size(); }

  MainWindowFixture f;
};

TEST_F(PipeCommandsTest, MenuHoldsTheFiveCommands) {
  const struct {
    const char* name;
    const char* caption;
  } commands[] = {{"Send_IPC_Call", "Batch_Process"},
                  {"SaveImagetoFile1", "Save Image to File"},
                  {"SetResolution1920", "Set Resolution(1920x1080)"},
                  {"SetResolution3840x21601", "Set Resolution(3840x2160)"},
                  {"CopyImagetoClipboard1", "Copy Image to Clipboard"}};
  for (const auto& c : commands) {
    QAction* action = W().Command(c.name);
    ASSERT_NE(action, nullptr) << c.name;
    EXPECT_EQ(action->text(), c.caption);
  }
  EXPECT_EQ(W().Command("Send_IPC_Call")->toolTip(), "Ask webcam app send image to clipboard");
}

// No server listens on the fixture's pipe name, so the failure reply is made locally and logged as
// is, with Send_IPC_Call adding its [Client] Result: prefix.
TEST_F(PipeCommandsTest, WithoutServerTheLocalFailureReplyIsLogged) {
  EXPECT_EQ(LinesOf("SetResolution3840x21601"),
            QStringList{R"({"Status":"Fail,PipeName not exist,Error code:2"})"});
  EXPECT_EQ(LinesOf("Send_IPC_Call"),
            QStringList{R"([Client] Result: {"Status":"Fail,PipeName not exist,Error code:2"})"});
}

TEST_F(PipeCommandsTest, ResolutionRequestsGoOutAndTheirRepliesAreLogged) {
  FakePipeServer server(Always(R"({"Status":"OK","TickCount":77})"));
  Pipe().PipeName = server.Name();
  EXPECT_EQ(LinesOf("SetResolution1920"), QStringList{R"({"Status":"OK","TickCount":77})"});
  EXPECT_EQ(server.Request(), R"({"command":"BATCH_PROCESS","Resolution":"1920x1080","delay_seconds":5})");
  // The resolution command logs the reply but loads no picture, so the pane keeps its 20 x 10
  // size.
  EXPECT_EQ(MainImageSize(), QSize(20, 10));
}

TEST_F(PipeCommandsTest, CopyPastesTheClipboardAfterAnOkReply) {
  FakePipeServer server(Always(R"({"Status":"OK","TickCount":1034})"));
  Pipe().PipeName = server.Name();
  // With the clock fixed at 1000 and the reply's TickCount 1034, the last logged line is their
  // difference, 34.
  Pipe().TickCount = [] { return qint64(1000); };
  QImage picture(33, 22, QImage::Format_RGB888);
  picture.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(picture);
  EXPECT_EQ(LinesOf("CopyImagetoClipboard1"),
            (QStringList{R"({"Status":"OK","TickCount":1034})", "OK", "Ctrl-V", "clipboard image", "Size:   33*  22",
                         "34"}));
  EXPECT_EQ(server.Request(), R"({"command":"COPY"})");
  EXPECT_EQ(MainImageSize(), QSize(33, 22));
}

TEST_F(PipeCommandsTest, CopyFailureTextWithOkInsideDoesNotPaste) {
  QImage stale(33, 22, QImage::Format_RGB888);
  stale.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(stale);
  // TOKEN contains OK, so this checks that the status is not matched as a substring and the red
  // clipboard image stays unpasted.
  FakePipeServer server(Always(R"({"Status":"Fail: TOKEN expired"})"));
  Pipe().PipeName = server.Name();
  EXPECT_EQ(LinesOf("CopyImagetoClipboard1"), (QStringList{R"({"Status":"Fail: TOKEN expired"})", "Fail: TOKEN expired"}));
  EXPECT_EQ(MainImageSize(), QSize(20, 10));
}

TEST_F(PipeCommandsTest, BatchLoadsTheFrameSavedForTheRequest) {
  FakePipeServer server(SaveFrameAndAnswerOk);
  Pipe().PipeName = server.Name();
  EXPECT_EQ(LinesOf("Send_IPC_Call"), QStringList{R"([Client] Result: {"Status":"OK","TickCount":1})"});
  // The batch request carries fixed exposure, focus, brightness and delay values and the
  // configured save path, where the server writes its 64 x 48 frame.
  EXPECT_EQ(server.Request(),
            QStringLiteral(R"({"command":"BATCH_PROCESS","Exposure":-5,"Focus":10,"Brightness":128,)"
                           R"("delay_seconds":1,"save_path":"%1","save file":true})")
                .arg(Pipe().SavePath)
                .toUtf8());
  EXPECT_EQ(MainImageSize(), QSize(64, 48));

  // Shrinking the pane again shows that SaveImagetoFile1 loads the saved frame too.
  W().Image1->SetBuffer(NewPixelBuffer(20, 10));
  EXPECT_EQ(LinesOf("SaveImagetoFile1"), QStringList{R"({"Status":"OK","TickCount":1})"});
  EXPECT_EQ(MainImageSize(), QSize(64, 48));
}

TEST_F(PipeCommandsTest, BatchLeavesAnOlderFrameAloneWhenNothingNewWasSaved) {
  QImage older(50, 40, QImage::Format_RGB888);
  older.fill(Qt::green);
  // The older file already exists at the save path, so neither command may take its presence as
  // proof of a new picture.
  ASSERT_TRUE(older.save(Pipe().SavePath, "JPG"));
  {
    FakePipeServer failing(Always(R"({"Status":"Fail,camera busy"})"));
    Pipe().PipeName = failing.Name();
    EXPECT_EQ(LinesOf("Send_IPC_Call"), QStringList{R"([Client] Result: {"Status":"Fail,camera busy"})"});
    EXPECT_EQ(MainImageSize(), QSize(20, 10));
  }
  FakePipeServer silent(Always(R"({"Status":"OK"})"));  // says OK but saves nothing
  Pipe().PipeName = silent.Name();
  EXPECT_EQ(LinesOf("SaveImagetoFile1"),
            (QStringList{R"({"Status":"OK"})", "No new picture: " + Pipe().SavePath + " was not written after the request."}));
  EXPECT_EQ(MainImageSize(), QSize(20, 10));
}

TEST_F(PipeCommandsTest, ServerThatNeverAnswersTimesOutAfterTheConfiguredTime) {
  QFile settings(f.settingsPath);
  ASSERT_TRUE(settings.open(QIODevice::Append));
  settings.write("\n[IPC pipe]\nreply_timeout_ms=250\n");
  settings.close();
  // An answer returning no value keeps the server silent, so the timeout from the [IPC pipe]
  // section appended to the settings ends the wait, and the logged failure names 250 ms.
  FakePipeServer server([](const QByteArray&) { return std::optional<QByteArray>(); });
  Pipe().PipeName = server.Name();
  EXPECT_EQ(LinesOf("CopyImagetoClipboard1"),
            (QStringList{R"({"Status":"Fail,No reply in 250 ms,Error code:110"})", "Fail,No reply in 250 ms,Error code:110"}));
}

}  // namespace
