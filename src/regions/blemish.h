#pragma once

#include <QPoint>
#include <QString>
#include <optional>
#include <vector>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"

// Blemish tests on the image of an evenly lit target: a symmetry scan of
// every row against its mirror image, a band-pass view of one grey band, a
// 2 x 2 block-step test, a smoothing test and a colour-variation view. The
// mask buffers they mark take the main image's size and start blank (white).

// The row centres and the off-centering sample every 20th row.
constexpr int kCentreRowStep = 20;

// The column of row y's centre of brightness: over the red values R above
// the row's mean m, sum((R - m) x) div sum(R - m); W div 2 when no value
// lies above the mean. 64-bit sums.
int RowCentreOfWeight(const PixelBuffer& buffer, int y);

// Marks red on a blank mask of the main image's size every crop pixel whose
// grey (306 R + 601 G + 117 B) >> 10 lies in lo..hi; logs "Point cnt = %d"
// when a log is given. A crop of another size than the main image logs
// "Image size mismatch" and marks nothing. Returns the count.
int BandPassView(const PixelBuffer& main, const PixelBuffer& crop, PixelBuffer& mask, ResultLog* log, int lo,
                 int hi);

// Turns the main image grey, logs its off-centering, writes the mirror
// difference of every row into the crop buffer (clamped to 255 there; the
// logged average keeps the full value) and returns the band-pass view of
// it. An image less than 2 pixels wide or high is refused with a log line
// and left as it is (nothing returned).
std::optional<int> SymmetryBlemishScan(PixelBuffer& main, PixelBuffer& crop, PixelBuffer& mask, ResultLog& log,
                                       int lo, int hi);

// The symmetry scan followed by the grey stretch of the crop buffer, with
// its "expand_Grayscale" line.
std::optional<int> BlemishProcess(PixelBuffer& main, PixelBuffer& crop, PixelBuffer& mask, ResultLog& log, int lo,
                                  int hi);

// The places where the mean of a 2 x 2 block differs from its right
// neighbour's by more than lo and less than hi (top-left corners; each mark
// is |markSize| pixels square).
struct BlockStepResult {
  int count = 0;
  int markSize = 4;
  std::vector<QPoint> marks;
};

// Turns the main image grey and stretches it, then scans its 2 x 2 blocks.
BlockStepResult BlockStepTest(PixelBuffer& main, ResultLog& log, int lo, int hi);

// |passes| box filters of the main image into |smoothed|, then the stretched
// difference of the two into |crop|.
void SmoothingBlemishTest(const PixelBuffer& main, PixelBuffer& smoothed, PixelBuffer& crop, int passes,
                          ResultLog& log);

// The colour spread of every pixel after the channels are balanced to a
// common mean, scaled so that the largest spread is 255, into the mask (the
// main image's size). An image with a channel mean of 0 or without any
// spread logs why and leaves the mask blank; false then.
bool ColourVariation(const PixelBuffer& main, PixelBuffer& mask, ResultLog& log);

// The band of the track bar: position +/- step, clamped to 0..255.
struct BandSelection {
  int start = 0;
  int position = 0;
  int end = 0;
};
BandSelection SelectBand(int position, int step);
// "%3d~%3d~%3d" of start, position and end.
QString BandLabel(const BandSelection& band);
