#pragma once

#include <QFont>
#include <QString>
#include <optional>
#include <vector>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"

// The reference comparison job: a job file names the image of the device
// under test (DUT), a reference image and a reference INI listing the
// positions of items in the picture, and holds one result value per item.
// The DUT image is laid over the reference image and each item's value is
// written onto it at the item's position.

// The most items a reference INI lists.
constexpr int kMostJobItems = 255;

struct ReferenceJobFiles {
  QString dutImage;
  QString referenceImage;
  QString referenceIni;
};

// One item of the reference INI with the job's value for it.
struct ReferenceJobItem {
  int x = 0;  // centre, in pixels of the DUT image
  int y = 0;
  int w = 0;
  int h = 0;
  double value = -1;  // -1 when the job file lacks it or it is no number
};

// True for a name whose extension is ".ini" (lower case): "job.ini", not
// "shot.initial.png".
bool IsJobFileName(const QString& fileName);

// The checks before the job runs: the three files must exist (each missing
// one logs its line and ends the job), and the job file must have a section
// "result" (ends silently otherwise). Logs "ini process start" when the job
// can run.
bool CheckReferenceJob(const QString& jobFile, ReferenceJobFiles& files, ResultLog& log);

// The items of the reference INI, 1, 2, ... up to the first without X or Y,
// at most 255, with the job's value of each. Logs "x: %3d y: %3d" for every
// item read (also the one that ends the list) and a warning for each value
// that is missing or not a number.
std::vector<ReferenceJobItem> ReadReferenceJobItems(const QString& jobFile, const QString& referenceIni,
                                                    ResultLog& log);

// The text style of the values: the colours of a mask pane just reset (red
// text on a white box, white being the mask's transparent colour) and the
// default font, whose point size becomes each item's width div 10.
struct JobTextStyle {
  QFont font;
  PackedColor colour = clRed;
  std::optional<PackedColor> background = clWhite;
};

// Writes every item's value "%5.3f" at (X - W div 4, Y - H div 2).
void DrawReferenceJobValues(PixelBuffer& dut, const std::vector<ReferenceJobItem>& items,
                            const JobTextStyle& style = {});

// The pictures of a job that ran.
struct ReferenceJobPictures {
  PixelBuffer reference;
  PixelBuffer dut;  // with the values drawn
};

// The whole job on pictures: the checks, both images read (a file that
// cannot be decoded logs the codec's message and ends the job), a note when
// their sizes differ, the items and their values drawn. False when the job
// ended early.
bool RunReferenceJob(const QString& jobFile, ReferenceJobPictures& pictures, ResultLog& log,
                     const JobTextStyle& style = {});

// The picture as the window shows it: the DUT image stretched over the
// reference image's size, its white pixels letting the reference through.
PixelBuffer ComposeReferenceJob(const ReferenceJobPictures& pictures);
