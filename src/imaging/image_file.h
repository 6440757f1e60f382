#pragma once

#include <QString>

#include "imaging/pixel_buffer.h"

// True for the extensions the program treats as image files: ".jpg",
// ".jpeg", ".png", ".gif", ".bmp", ".tif", ".tiff" (any letter case).
bool IsImageFileName(const QString& fileName);

// Reads a picture through the image codecs, in the format the file holds.
// Throws SnipviewError with the codec's message when the file cannot be
// decoded (unreadable, truncated, not an image, unknown format).
QImage ReadPicture(const QString& fileName);

// Reads a picture and converts it to a 24-bit pixel buffer.
PixelBuffer ReadPixelBuffer(const QString& fileName);

// Converts a picture of any format to a 24-bit pixel buffer of the same
// size (transparent pixels come out as drawn over black).
PixelBuffer ToPixelBuffer(const QImage& picture);

// Writes a buffer in the format chosen by the lower-case extension: ".jpg"
// JPEG with |jpegQuality|, ".png" PNG, ".gif" GIF, ".tiff" TIFF, anything
// else (".bmp", ".jpeg", ".tif", ...) a Windows bitmap file. An existing file
// is replaced only when the new one is complete; on failure SnipviewError is
// thrown and the old file stays as it was.
void WritePixelBuffer(const QString& fileName, const PixelBuffer& buffer, int jpegQuality);

// Encodes a picture with one of the toolkit's codecs ("jpeg", "png",
// "tiff", "bmp"); a quality below 0 leaves the codec's default. Throws
// SnipviewError naming |fileName| when the codec fails.
QByteArray EncodeWithCodec(const QString& fileName, const QImage& picture, const char* format,
                           int quality);

// Replaces a file with the given bytes only once they are all written;
// throws SnipviewError naming the file otherwise.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes);

// Encodes a picture as a GIF file (giflib), with a palette of at most 256
// colours; exact for pictures of at most 256 colours.
QByteArray EncodeGif(const QImage& picture);
