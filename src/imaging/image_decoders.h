#pragma once

#include <QIODevice>
#include <QString>

#include "base/error.h"
#include "imaging/pixel_buffer.h"

// Decoders that write straight into a 24-bit pixel buffer, with no picture
// of another format in between: the peak memory of a load is the buffer
// itself. Each refuses a damaged file (premature end, corrupt data) with the
// codec's message instead of showing what it decoded so far.

// A file that cannot be decoded; the message is the reason.
class DecodeError : public SnipviewError {
 public:
  using SnipviewError::SnipviewError;
  const QString& Reason() const { return Message(); }
};

// Throws DecodeError naming the size and the limit when W x H is above the
// pixel limit.
void CheckPixelLimit(qint64 width, qint64 height);

bool IsPngData(const QByteArray& head);
bool IsJpegData(const QByteArray& head);
bool IsBmpData(const QByteArray& head);
bool IsGifData(const QByteArray& head);

// Every PNG (palette, grey, 16-bit, interlaced); transparent pixels come out
// as drawn over black.
PixelBuffer DecodePng(QIODevice& device);
// Baseline and progressive JPEG in YCbCr, RGB or grey. A null buffer (and
// nothing read that matters) for CMYK files, which the toolkit decodes.
PixelBuffer DecodeJpeg(QIODevice& device);
// Uncompressed 24-bit bitmaps are read row by row into the buffer; any
// other bitmap gives a null buffer (for the toolkit's decoder) after its
// pixel data has been checked to be all there.
PixelBuffer DecodeBmp(QIODevice& device);
// Reads a GIF file through to its end, so that a cut or corrupt file is
// refused before the toolkit decodes it (which would show the missing part
// black); the device is left at the start.
void CheckGifComplete(QIODevice& device);
