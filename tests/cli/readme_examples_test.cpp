// The README's examples cannot go stale: every line of the form
// "build/snipview-cli ARGUMENTS  # expected text" runs against the built
// tool, whose output must hold the expected text.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "cli_test_support.h"
#include "geometry/fisheye_chart.h"

namespace {

struct ReadmeExample {
  QString arguments;
  QString expected;
};

std::vector<ReadmeExample> ReadmeExamples() {
  static const QRegularExpression example(QStringLiteral("^build/snipview-cli (.*\\S)\\s+# (.+)$"));
  std::vector<ReadmeExample> examples;
  const QString readme = QString::fromUtf8(ReadFileBytes(SNIPVIEW_SOURCE_DIR "/README.md"));
  for (const QString& line : readme.split('\n')) {
    const QRegularExpressionMatch match = example.match(line);
    if (match.hasMatch()) examples.push_back({match.captured(1), match.captured(2)});
  }
  return examples;
}

TEST(ReadmeExamples, PrintWhatTheReadmeSays) {
  // The examples run in a folder with the shipped resources and the
  // fish-eye chart they name.
  TempFolder folder;
  ASSERT_TRUE(QFile::link(SNIPVIEW_SOURCE_DIR "/resources", folder.Path("resources")));
  WritePixelBuffer(folder.Path("chart.png"), DotsChart({1920, 1080}, ThreeDots({960, 540}, 240, 320)), 100);
  const std::vector<ReadmeExample> examples = ReadmeExamples();
  ASSERT_FALSE(examples.empty()) << "no example with its expected output in the README";
  for (const ReadmeExample& example : examples) {
    SCOPED_TRACE(example.arguments.toStdString());
    QProcess tool;
    tool.setWorkingDirectory(folder.Path(""));
    tool.start(SNIPVIEW_CLI_PATH, QProcess::splitCommand(example.arguments));
    ASSERT_TRUE(tool.waitForFinished(120000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(example.expected)) << "expected \"" << example.expected.toStdString() << "\" in:\n"
                                                << out.toStdString();
  }
}

}  // namespace
