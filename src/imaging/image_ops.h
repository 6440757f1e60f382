#pragma once

#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "base/result_log.h"
#include "imaging/pixel_buffer.h"

// Whole-image operations: each changes every pixel of a buffer at once and
// reports in the result log. A target buffer takes the source's size; it may
// be the source itself. A target that cannot be allocated throws
// SnipviewError (OutOfMemoryMessage) and is left as it was.

// A new W x H pixel buffer; SnipviewError with OutOfMemoryMessage when it
// cannot be allocated (0 x 0 gives an empty buffer).
PixelBuffer AllocatePixelBuffer(int width, int height);
QString OutOfMemoryMessage(int width, int height);

// "gray min:%3d max:%3d dT:%3d" of a grey conversion (min, max, milliseconds).
QString GrayScaleLine(int min, int max, int milliseconds);

// Every channel value v becomes 255 - v.
void InvertImage(PixelBuffer& buffer);

// The largest and the smallest channel difference of DifferenceImage.
struct DifferenceRange {
  int max = 0;
  int min = 255;
};

// |A - B| of every channel into |target| (A's size), stretched so that the
// differences span lo..hi: logs "compare", "max colro= g", "min colro= m"
// and returns g and m. Differently sized A and B log "error: Different image
// size" and return nothing, with the target unchanged. Equal differences
// (g = m) and a range hi - lo <= 10 are left unstretched.
std::optional<DifferenceRange> DifferenceImage(const PixelBuffer& a, const PixelBuffer& b, PixelBuffer& target, int hi, int lo,
                     ResultLog& log);

// The table of a gamma correction: Round((i / 255)^(1 / gamma) * 255), the
// exponent in single precision. Gamma must be above 0.
std::array<uint8_t, 256> GammaTable(float gamma);

// Every channel through GammaTable(gamma) into |target|; logs the elapsed
// whole milliseconds followed by " mS" and returns them. SnipviewError for a
// gamma that is not above 0.
int GammaImage(const PixelBuffer& source, PixelBuffer& target, float gamma, ResultLog& log);

// Black and white: white where (299 R + 587 G + 114 B) div 1000 > threshold,
// black elsewhere.
void ThresholdImage(const PixelBuffer& source, PixelBuffer& target, uint8_t threshold);

// The operators of CombineImages: '*' A*B div 255, '-' |A - B|,
// '+' min(255, A + B), '>' max, '<' min, 'x' A xor B.
bool IsCombineOperator(QChar op);

// Channel by channel A op B into |target|. A, B and the target must have
// one size, otherwise "Different image size" is logged and false returned
// with the target unchanged.
bool CombineImages(const PixelBuffer& a, PixelBuffer& target, const PixelBuffer& b, QChar op,
                   ResultLog& log);

// Copies every mask pixel that is not pure white into the main buffer at the
// same place. Differently sized buffers log "Different image size" and
// change nothing.
bool MergeMarks(PixelBuffer& main, const PixelBuffer& mask, ResultLog& log);

// The shift in pixels by which RollImage turns rows of |width| pixels by
// |degrees| (0 when nothing moves).
int RollShift(int width, float degrees);

// Turns the image like a 360-degree panorama: every row rotates right by
// RollShift pixels. Logs "shift dot: s" and "Rolling Time: t ms"; nothing
// when the shift is 0.
void RollImage(PixelBuffer& buffer, float degrees, ResultLog& log);

// The image size a text names: "WxH" (two plain integers around the first
// "x"), else the first video preset or paper size (at |dpi|) the text
// contains, else 1920 x 1080.
QSize ParseImageSizeName(const QString& text, int dpi);
