/*
 * Runs snipview-cli's image commands on a generated 64x48 picture and checks the written file
 * pixel for pixel. The reference is the same operation applied in process to a fresh copy, and the
 * printed lines are checked too. The CliImaging fixture writes the input picture into a temporary
 * folder before each test, so a test may overwrite it without affecting the others. Further tests
 * cover output file names, two-image commands, mismatched sizes, usage errors that must leave no
 * file, and the text-only commands size-name, hex-to-float and float-to-hex.
 */
#include <gtest/gtest.h>

#include "cli_test_support.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <nlohmann/json.hpp>

#include "cli/cli.h"
#include "imaging/buffer_ops.h"
#include "imaging/image_file.h"
#include "imaging/image_ops.h"
#include "test_support.h"

namespace {

// Each pixel gets PackColor((7x) mod 256, (5y) mod 256, xy mod 256). No two rows or columns are
// alike, so every rotation and flip changes the buffer. At x=10, y=20 the values are 70, 100 and
// 200.
PixelBuffer Picture(int width, int height) {
  PixelBuffer buffer = NewPixelBuffer(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      Row(buffer, y)[x] = UnpackTriple(PackColor((7 * x) % 256, (5 * y) % 256, (x * y) % 256));
  return buffer;
}

class CliImaging : public ::testing::Test {
 protected:
  void SetUp() override {
    in = folder.Path("in.png");
    out = folder.Path("out.png");
    WritePixelBuffer(in, Picture(64, 48), 95);
  }
  TempFolder folder;
  QString in;
  QString out;
};

// The pattern is anchored at both ends, so the whole output must match. An empty pattern accepts
// only empty output.
bool Matches(const QString& text, const QString& pattern) {
  return QRegularExpression("^" + pattern + "$").match(text).hasMatch();
}

TEST_F(CliImaging, ImageCommandsWriteWhatTheOperationGivesAndPrintItsLines) {
  // Collects the lines the in-process gamma and roll write. The test never compares them.
  StringListLog ignored;
  const struct {
    QStringList arguments;
    std::function<void(PixelBuffer&)> operation;
    const char* printed;  // a pattern
  } cases[] = {
      {{"rotate", "left"}, RotateBufferLeft90, ""},
      {{"rotate", "right"}, RotateBufferRight90, ""},
      {{"rotate", "180"}, RotateBuffer180, ""},
      {{"flip", "rows"}, FlipBufferRows, ""},
      {{"flip", "columns"}, MirrorBufferColumns, ""},
      {{"invert"}, InvertImage, ""},
      {{"grey"}, [](PixelBuffer& b) { int max, min, ms; GrayScaleBuffer(b, max, min, ms); },
       "gray min:  0 max:232 dT: *\\d+\\n"},
      {{"gamma", "0.8"}, [&](PixelBuffer& b) { GammaImage(b, b, 0.8f, ignored); }, "\\d+ mS\\n"},
      {{"threshold", "100"}, [](PixelBuffer& b) { ThresholdImage(b, b, 100); }, ""},
      {{"roll", "-45"}, [&](PixelBuffer& b) { RollImage(b, -45, ignored); },
       "shift dot: 56\\nRolling Time: \\d+ ms\\n"},
  };
  for (const auto& c : cases) {
    const QString name = c.arguments.join(' ');
    // Removing the previous case's output keeps a command that writes nothing from passing on an
    // old file.
    QFile::remove(out);
    const CliRun run = RunTool(c.arguments + QStringList{in, out});
    EXPECT_EQ(run.status, 0) << name.toStdString() << run.err.toStdString();
    EXPECT_TRUE(Matches(run.out, c.printed)) << name.toStdString() << ": " << run.out.toStdString();
    // The reference is rebuilt for each case because every operation changes its buffer in place.
    PixelBuffer expected = Picture(64, 48);
    c.operation(expected);
    EXPECT_EQ(ReadPixelBuffer(out), expected) << name.toStdString();
  }
}

// A name that names no image format is written as a bitmap, and stderr
// says so; a known one is written without a word.
TEST_F(CliImaging, AnUnknownOutputExtensionIsWrittenAsBitmapWithANote) {
  const struct {
    QStringList arguments;
    QString output;
    bool noted;
  } cases[] = {
      {{"invert", in}, folder.Path("out.xyz"), true},
      {{"invert", in}, folder.Path("noextension"), true},
      {{"draw", "star", "--size", "64x48"}, folder.Path("star.pgn"), true},
      {{"invert", in}, folder.Path("out.BMP"), false},
      {{"invert", in}, folder.Path("out.webp"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output.toStdString());
    const CliRun run = RunTool(c.arguments + QStringList{c.output});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // A note must name the output path in quotes and mention BMP. An upper-case known extension
    // such as ".BMP" still counts as known.
    EXPECT_EQ(run.err.contains("\"" + c.output + "\" names no image format") &&
                  run.err.contains("written as a Windows bitmap (BMP)"),
              c.noted)
        << run.err.toStdString();
    // stderr must be empty exactly when no note is expected.
    EXPECT_EQ(run.err.isEmpty(), !c.noted);
    if (c.noted) {
      // "BM" is the bitmap file signature, which shows the unknown name really got a bitmap.
      EXPECT_TRUE(ReadFileBytes(c.output).startsWith("BM"));
    }
  }
}

TEST_F(CliImaging, CombineAndDifferenceOfTwoImages) {
  const QString b = folder.Path("b.png");
  PixelBuffer second = Picture(64, 48);
  MirrorBufferColumns(second);
  WritePixelBuffer(b, second, 95);

  // Each command word is paired with the operator character CombineImages takes. "diff" maps to
  // '-' and "max" to '>', while "*", "+", "x" and "<" pass as themselves.
  for (const auto& [word, op] : {std::pair{"*", '*'}, {"diff", '-'}, {"+", '+'}, {"x", 'x'}, {"max", '>'}, {"<", '<'}}) {
    const CliRun run = RunTool({"combine", word, in, b, out});
    EXPECT_EQ(run.status, 0) << word;
    EXPECT_EQ(run.out, "");
    // CombineImages writes its result into this fresh 64x48 buffer, from the original picture and
    // the mirrored one.
    PixelBuffer expected = NewPixelBuffer(64, 48);
    StringListLog log;
    CombineImages(Picture(64, 48), expected, second, op, log);
    EXPECT_EQ(ReadPixelBuffer(out), expected) << word;
  }

  // With --json the output is one record holding the printed lines and the named values.
  const CliRun run = RunTool({"--json", "difference", in, b, out});
  EXPECT_EQ(run.status, 0);
  const auto record = nlohmann::json::parse(run.out.toStdString());
  EXPECT_EQ(record["lines"], nlohmann::json({"compare", "max colro= 252", "min colro= 0"}));
  EXPECT_EQ(record["values"]["max"], 252);
  EXPECT_EQ(record["values"]["min"], 0);
  PixelBuffer expected;
  StringListLog log;
  DifferenceImage(Picture(64, 48), second, expected, 255, 0, log);
  EXPECT_EQ(ReadPixelBuffer(out), expected);
}

// Size mismatches exit with 1 and print on stdout, and only difference adds "error: ". No output
// file may exist afterwards.
TEST_F(CliImaging, ImagesOfDifferentSizesFailWithTheWindowsLineAndWriteNothing) {
  const QString small = folder.Path("small.png");
  WritePixelBuffer(small, Picture(10, 10), 95);
  const struct {
    QStringList arguments;
    const char* printed;
  } cases[] = {
      {{"combine", "+", in, small, out}, "Different image size\n"},
      {{"difference", in, small, out}, "error: Different image size\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.out, c.printed);
    EXPECT_FALSE(QFileInfo::exists(out));
  }
}

// A one-pixel-wide picture comes back unchanged, and the roll prints none of the lines the 64-wide
// case prints.
TEST_F(CliImaging, RollingAOnePixelWideImageChangesNothing) {
  WritePixelBuffer(in, Picture(1, 5), 95);
  const CliRun run = RunTool({"roll", "45", in, out});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadPixelBuffer(out), Picture(1, 5));
}

// Every list here must be a usage error: status 2, nothing on stdout, a message on stderr and no
// output file. A missing input file is also status 2, not 1.
TEST_F(CliImaging, BadArgumentsAreUsageErrorsAndWriteNothing) {
  const QStringList cases[] = {
      {"gamma", "0", in, out},           {"gamma", "-1", in, out},       {"gamma", "abc", in, out},
      {"gamma", "nan", in, out},         {"threshold", "256", in, out},  {"threshold", "-1", in, out},
      {"rotate", "sideways", in, out},   {"flip", "both", in, out},      {"combine", "/", in, in, out},
      {"roll", "inf", in, out},          {"invert", folder.Path("missing.png"), out},
      {"size-name", "A4", "--dpi", "0"}, {"hex-to-float", "xyz"},        {"float-to-hex", "3,1"},
  };
  for (const QStringList& arguments : cases) {
    const CliRun run = RunTool(arguments);
    EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
    EXPECT_EQ(run.out, "") << arguments.join(' ').toStdString();
    EXPECT_FALSE(run.err.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(out)) << arguments.join(' ').toStdString();
  }
  EXPECT_TRUE(RunTool({"hex-to-float", "xyz"}).err.contains("'xyz' is not a valid integer value"));
  EXPECT_TRUE(RunTool({"gamma", "0", in, out}).err.contains("G must be above 0"));
}

// size-name accepts a listed name, a "WxH" text or a line containing a size. An unknown name gives
// 1920 1080. --dpi works both before and after the name, in both the "--dpi 300" and "--dpi=300"
// forms.
TEST(CliImagingTexts, SizeNamesAndNumberPatterns) {
  const struct {
    QStringList arguments;
    const char* out;
  } cases[] = {
      {{"size-name", "6: A5 600 DPI (4961x3425)"}, "4961 3496\n"},
      {{"size-name", "1280x720"}, "1280 720\n"},
      {{"size-name", "b4", "--dpi", "300"}, "4299 3035\n"},
      {{"size-name", "--dpi=300", "b4"}, "4299 3035\n"},
      {{"size-name", "16K"}, "15360 8640\n"},
      {{"size-name", "unknown"}, "1920 1080\n"},
      {{"hex-to-float", "41F3D968"}, "30.4811553955078\n"},
      {{"float-to-hex", "30.4812"}, "30.4812  to hex:=0x41F3D97F\n"},
      {{"float-to-hex", "30.1"}, "30.1  to hex:=0x41F0CCCD\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments.join(' ').toStdString() << run.err.toStdString();
    EXPECT_EQ(run.out, c.out) << c.arguments.join(' ').toStdString();
  }
  const auto sizes = nlohmann::json::parse(RunTool({"--json", "size-name", "A0"}).out.toStdString());
  EXPECT_EQ(sizes["values"], nlohmann::json({{"width", 28087}, {"height", 19866}}));
  const auto hex = nlohmann::json::parse(RunTool({"--json", "float-to-hex", "30.1"}).out.toStdString());
  EXPECT_EQ(hex["values"]["hex"], "41F0CCCD");
  // When the printed line is "NAN", the JSON value is null, since JSON numbers cannot hold NaN.
  const auto nan = nlohmann::json::parse(RunTool({"--json", "hex-to-float", "7FC00000"}).out.toStdString());
  EXPECT_EQ(nan["lines"], nlohmann::json({"NAN"}));
  EXPECT_TRUE(nan["values"]["value"].is_null());
}

}  // namespace
