#pragma once

#include <QString>

#include "imaging/pixel_buffer.h"

// True for the extensions the program treats as image files: ".jpg",
// ".jpeg", ".png", ".gif", ".bmp", ".tif", ".tiff" (any letter case).
bool IsImageFileName(const QString& fileName);

// The most pixels a picture may have to be loaded: 16384 x 16384 (268 MP)
// unless raised. A larger one is refused before any pixel memory is taken.
constexpr qint64 kDefaultImagePixelLimit = qint64{16384} * 16384;
qint64 ImagePixelLimit();
// A limit of 0 or less restores the default.
void SetImagePixelLimit(qint64 pixels);

// Reads a picture from a regular file (a folder, FIFO, device or socket is
// refused without being read). PNG, JPEG and 24-bit BMP files are decoded
// straight into a 24-bit pixel buffer; other formats go through the
// toolkit's codecs, SVG drawings through ReadSvgDocument at their own size.
// Throws SnipviewError with the reason when the file cannot be read or
// decoded: not an image, above the pixel limit, or damaged (cut short,
// corrupt data), which is refused rather than shown in part.
QImage ReadPicture(const QString& fileName);

// Reads a picture and converts it to a 24-bit pixel buffer.
PixelBuffer ReadPixelBuffer(const QString& fileName);

// Converts a picture of any format to a 24-bit pixel buffer of the same
// size (transparent pixels come out as drawn over black).
PixelBuffer ToPixelBuffer(const QImage& picture);

// Writes a buffer in the format the lower-case extension names: ".jpg" and
// ".jpeg" JPEG with |jpegQuality|, ".png" PNG, ".gif" GIF, ".tif" and ".tiff"
// TIFF, ".webp" WebP; ".bmp" and every other extension a Windows bitmap
// file. An existing file is replaced only when the new one is complete, and
// only a regular file is ever replaced; on failure SnipviewError is thrown
// and the old file stays as it was.
void WritePixelBuffer(const QString& fileName, const PixelBuffer& buffer, int jpegQuality);

// True when the lower-case extension names a format WritePixelBuffer
// writes as such (every other name is written as a Windows bitmap).
bool NamesImageFormat(const QString& fileName);

// Encodes a picture with one of the toolkit's codecs ("jpeg", "png",
// "tiff", "bmp"); a quality below 0 leaves the codec's default. Throws
// SnipviewError naming |fileName| when the codec fails.
QByteArray EncodeWithCodec(const QString& fileName, const QImage& picture, const char* format,
                           int quality);

// Replaces a regular file (or creates a new one) with the given bytes only
// once they are all written (WriteWholeFile); throws SnipviewError naming
// the file otherwise.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes);

// Encodes a picture as a GIF file (giflib), with a palette of at most 256
// colours; exact for pictures of at most 256 colours.
QByteArray EncodeGif(const QImage& picture);
