#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

#include "cli/cli.h"
#include "imaging/image_file.h"
#include "sharpness/slanted_edge.h"
#include "test_support.h"

// What one in-process run of snipview-cli printed and returned.
struct CliRun {
  int status = -1;
  QString out;
  QString err;
};

inline CliRun RunTool(const QStringList& arguments) {
  CliRun run;
  QTextStream out(&run.out);
  QTextStream err(&run.err);
  run.status = RunCli(arguments, out, err);
  out.flush();
  err.flush();
  return run;
}

// A 300 x 200 grey picture with a blurred slanted edge, 7° from vertical,
// in the 100 x 100 square at (150, 60), saved as a PNG file. The SFR and MTF
// command tests measure it.
class EdgeImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = PictureWithEdge(300, 200, QPoint(150, 60), 7, 1.4);
    imagePath_ = folder_.Path("edge.png");
    WritePixelBuffer(imagePath_, image_, 95);
  }
  TempFolder folder_;
  PixelBuffer image_;
  QString imagePath_;
};
