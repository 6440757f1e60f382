/*
 * Tests the snipview-cli front end on a flat grey 640 x 48 PNG. It covers the info command's line,
 * the exact JSON record layout, the refusal of bad options and unreadable files with exit 2, and
 * the help text. Most runs call RunCli in process through RunTool. Two tests start the built
 * program, so that the real exit status, the output streams and raw file-name bytes are checked.
 * CropPaneOf is tested directly, including a crop dragged up and to the left.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include "cli_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <nlohmann/json.hpp>

#include "base/file_access.h"
#include "imaging/image_file.h"
#include "test_support.h"

namespace {

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PixelBuffer image = NewPixelBuffer(640, 48);
    image.fill(Qt::gray);
    imagePath_ = folder_.Path("frame.png");
    WritePixelBuffer(imagePath_, image, 95);
  }
  TempFolder folder_;
  QString imagePath_;
};

TEST_F(CliTest, InfoPrintsTheSizeLine) {
  const CliRun run = RunTool({"info", imagePath_});
  EXPECT_EQ(run.status, 0);
  // Width and height are right-aligned in four characters each.
  EXPECT_EQ(run.out, "Size:  640*  48\n");
  EXPECT_TRUE(run.err.isEmpty());
}

TEST_F(CliTest, JsonRecordHoldsLinesAndValuesInOrder) {
  for (const QStringList& arguments :
       {QStringList{"--json", "info", imagePath_}, QStringList{"info", imagePath_, "--json"}}) {
    const CliRun run = RunTool(arguments);
    ASSERT_EQ(run.status, 0);
    // The record is compared as one string, which fixes the key order (command, ok, lines, values)
    // and width before height in values. --json works before or after the command.
    EXPECT_EQ(run.out.trimmed(),
              R"({"command":"info","ok":true,"lines":["Size:  640*  48"],"values":{"width":640,"height":48}})");
  }
}

TEST_F(CliTest, BadUsageExitsTwoWithAMessage) {
  // The crop cases check that the far edges stay within 32 bits. 2147483647 + 10 passes the top of
  // the range, and -2147483648 + -1 falls below the bottom. A width of 0 is refused.
  const struct {
    QStringList arguments;
    const char* message;
  } cases[] = {
      {{}, "Usage:"},
      {{"frobnicate", "x.png"}, "unknown command \"frobnicate\""},
      {{"info"}, "usage: snipview-cli info IMAGE"},
      {{"info", "a.png", "b.png"}, "usage: snipview-cli info IMAGE"},
      {{"--json"}, "no command given"},
      {{"info", "--colour", "x.png"}, "unknown option \"--colour\""},
      {{"info", "x.png", "--crop", "1,2,3"}, "--crop needs four integers"},
      {{"info", "x.png", "--crop", "1,2,0,5"}, "other than 0"},
      // Far edges beyond the 32-bit range.
      {{"info", "x.png", "--crop", "2147483647,0,10,10"}, "the right edge lies beyond the 32-bit range"},
      {{"info", "x.png", "--crop", "0,2147483640,10,10"}, "the bottom edge lies beyond the 32-bit range"},
      {{"info", "x.png", "--crop", "-2147483648,0,-1,10"}, "the right edge lies beyond the 32-bit range"},
      {{"info", "x.png", "--crop", "5,0,-2147483648,10"}, "the right edge lies beyond the 32-bit range"},
      {{"info", "x.png", "--crop", "-2147483648,5,1,-2147483648"}, "the bottom edge lies beyond the 32-bit range"},
      {{"info", "x.png", "--settings"}, "--settings needs a value"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
  }
}

TEST_F(CliTest, UnreadableImagesExitTwoWithTheReason) {
  // The first 60 bytes of a valid PNG make a file that starts like a picture but ends early.
  const QString truncated = folder_.WriteFile("cut.png", ReadFileBytes(imagePath_).left(60));
  const struct {
    QString path;
    const char* message;
  } cases[] = {
      {folder_.Path("missing.png"), "file not found"},
      {folder_.WriteFile("empty.png", ""), "Cannot load image"},
      {folder_.WriteFile("text.png", "this is not a picture\n"), "Cannot load image"},
      {truncated, "Cannot load image"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunTool({"info", c.path});
    EXPECT_EQ(run.status, 2) << c.path.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    // Each message names the path that failed.
    EXPECT_TRUE(run.err.contains(c.path)) << run.err.toStdString();
  }
}

TEST_F(CliTest, HelpListsEveryCommand) {
  const CliRun run = RunTool({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.contains("--crop X,Y,W,H"));
  EXPECT_TRUE(run.out.contains("info IMAGE"));
  EXPECT_TRUE(run.out.contains("esfr [--channel luma|r|g|b] IMAGE"));
}

TEST_F(CliTest, CropPaneIsTheDraggedRectangle) {
  PixelBuffer image = NewPixelBuffer(20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) Row(image, y)[x] = UnpackTriple(PackColor(x, y, 0));
  CliRequest request;
  // With no crop set, the whole 20 x 10 image comes back.
  EXPECT_EQ(CropPaneOf(request, image).size(), QSize(20, 10));
  // From x 12 back by 5 and y 8 back by 4, the pane must be the 5 x 4 area over x 7..11 and y
  // 4..7. Its first pixel is therefore (7, 4, 0).
  request.crop = QRect(12, 8, -5, -4);  // dragged up and to the left
  const PixelBuffer crop = CropPaneOf(request, image);
  ASSERT_EQ(crop.size(), QSize(5, 4));
  EXPECT_EQ(PackTriple(Row(crop, 0)[0]), PackColor(7, 4, 0));
}

TEST_F(CliTest, ProgramExitStatusAndStreams) {
  QProcess process;
  process.start(SNIPVIEW_CLI_PATH, {"info", imagePath_});
  // Runs the built program as a separate process and waits up to 30 seconds for it to finish.
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(process.readAllStandardOutput(), "Size:  640*  48\n");

  process.start(SNIPVIEW_CLI_PATH, {"info", folder_.Path("missing.png")});
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 2);
  EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
  // A missing file exits 2 with only standard error written.
  EXPECT_TRUE(process.readAllStandardError().contains("file not found"));
}

// The program receives the name's bytes as they are, whether UTF-8 or not.
TEST_F(CliTest, ANameThatIsNotUtf8IsFound) {
  // A hard link to the PNG is made under a name that is not valid UTF-8, and execl hands the
  // program those raw bytes as its argument.
  const QByteArray name = QFile::encodeName(folder_.Path(".")) + "/bad\xff\xfename.png";
  ASSERT_EQ(::link(QFile::encodeName(imagePath_).constData(), name.constData()), 0);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  // In the child, standard output is redirected into the pipe before the exec. _exit(127) is
  // reached only if execl returns, which happens only when it fails.
  if (child == 0) {
    dup2(pipeEnds[1], 1);
    close(pipeEnds[0]);
    execl(SNIPVIEW_CLI_PATH, "snipview-cli", "info", name.constData(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes its write end, so read sees end of file once the child exits.
  close(pipeEnds[1]);
  QByteArray out;
  char chunk[256];
  // Reads until read returns 0 at end of file or a negative value on error.
  for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) out.append(chunk, n);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // WEXITSTATUS takes the child's exit code from the status filled in by waitpid.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(out, "Size:  640*  48\n");
}

}  // namespace
