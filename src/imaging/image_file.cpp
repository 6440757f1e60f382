/*
 * Loads and saves pictures. ReadPicture sends SVG names to the SVG renderer and opens everything
 * else only as a regular file. Decode then picks a decoder from the first 16 bytes: PNG goes
 * straight into a pixel buffer, and so do JPEG and BMP whenever their decoder returns a non-null
 * buffer; every other case ends in the toolkit's reader, with the device back at the start.
 * Writing encodes the whole file into memory by extension first, so a failed encode never touches
 * the file on disk.
 */
#include "imaging/image_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QStringList>

#include "base/error.h"
#include "base/file_access.h"
#include "imaging/image_decoders.h"
#include "imaging/svg_file.h"

bool IsImageFileName(const QString& fileName) {
  static const QStringList kExtensions = {"jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff"};
  return kExtensions.contains(QFileInfo(fileName).suffix().toLower());
}

namespace {

[[noreturn]] void ThrowReadError(const QString& fileName, const QString& reason) {
  throw SnipviewError(QStringLiteral("Cannot load image \"%1\": %2").arg(fileName, reason));
}

bool IsSvgFileName(const QString& fileName) {
  const QString extension = QFileInfo(fileName).suffix().toLower();
  return extension == "svg" || extension == "svgz";
}

// Formats without an own decoder here, through the toolkit's codecs, with
// an allocation limit that lets every picture within the pixel limit
// through (up to 8 bytes a pixel).
QImage DecodeWithToolkit(QIODevice& device) {
  QImageReader reader(&device);
  // The limit is in whole mebibytes. For the default 16384 x 16384 pixels, 268435456 x 8 bytes /
  // 1048576 = 2048, and the + 1 covers what the integer division drops.
  reader.setAllocationLimit(static_cast<int>(ImagePixelLimit() * 8 / (1 << 20)) + 1);
  const QSize size = reader.size();
  // The header size is known before any pixels are read, so an oversized picture is refused
  // without allocation; when the reader cannot tell the size, only the allocation limit applies.
  if (size.isValid()) CheckPixelLimit(size.width(), size.height());
  QImage picture = reader.read();
  if (picture.isNull()) throw DecodeError(reader.errorString());
  return picture;
}

QImage Decode(QFile& file) {
  // peek leaves the position at 0, so each decoder reads the file from its first byte.
  const QByteArray head = file.peek(16);
  if (IsPngData(head)) return DecodePng(file);
  if (IsJpegData(head)) {
    PixelBuffer picture = DecodeJpeg(file);
    if (!picture.isNull()) return picture;
    // DecodeJpeg may have read part of the file before declining it, so the toolkit must start
    // over at byte 0.
    file.seek(0);
  } else if (IsBmpData(head)) {
    PixelBuffer picture = DecodeBmp(file);
    if (!picture.isNull()) return picture;
    file.seek(0);
  } else if (IsGifData(head)) {
    // CheckGifComplete leaves the device at the start itself, so no seek follows.
    CheckGifComplete(file);
  }
  return DecodeWithToolkit(file);
}

}  // namespace

QImage ReadPicture(const QString& fileName) {
  if (IsSvgFileName(fileName)) {
    const QByteArray document = ReadSvgDocument(fileName);
    return RenderSvgDrawing(fileName, document, SvgDrawingSize(fileName, document));
  }
  QFile file;
  QString reason;
  if (!OpenRegularFileForReading(fileName, file, reason)) ThrowReadError(fileName, reason);
  try {
    return Decode(file);
  } catch (const DecodeError& error) {
    // Only DecodeError is caught here, so its reason gains the file name; ThrowReadError never
    // returns, so the function cannot fall off its end.
    ThrowReadError(fileName, error.Reason());
  }
}

PixelBuffer ToPixelBuffer(const QImage& picture) {
  if (IsPixelBuffer(picture)) return picture;
  if (!picture.hasAlphaChannel()) return picture.convertToFormat(kPixelFormat);
  // A picture with transparency is drawn onto a black 24-bit buffer.
  QImage opaque(picture.size(), QImage::Format_RGB32);
  opaque.fill(Qt::black);
  // The new image is built by hand, so the resolution has to be copied over.
  opaque.setDotsPerMeterX(picture.dotsPerMeterX());
  opaque.setDotsPerMeterY(picture.dotsPerMeterY());
  {
    // The painter must be destroyed, finishing its drawing, before the image is converted.
    QPainter painter(&opaque);
    painter.drawImage(0, 0, picture);
  }
  return opaque.convertToFormat(kPixelFormat);
}

PixelBuffer ReadPixelBuffer(const QString& fileName) {
  return ToPixelBuffer(ReadPicture(fileName));
}

namespace {

[[noreturn]] void ThrowWriteError(const QString& fileName, const QString& reason) {
  throw SnipviewError(QStringLiteral("Cannot write image \"%1\": %2").arg(fileName, reason));
}

QByteArray Encode(const QString& fileName, const PixelBuffer& buffer, int jpegQuality) {
  const QString extension = QFileInfo(fileName).suffix().toLower();
  if (extension == "jpg" || extension == "jpeg")
    return EncodeWithCodec(fileName, buffer, "jpeg", jpegQuality);
  if (extension == "png") return EncodeWithCodec(fileName, buffer, "png", -1);
  if (extension == "gif") return EncodeGif(buffer);
  if (extension == "tif" || extension == "tiff") return EncodeWithCodec(fileName, buffer, "tiff", -1);
  if (extension == "webp") return EncodeWithCodec(fileName, buffer, "webp", -1);
  // Any unlisted extension becomes a bitmap, matching NamesImageFormat returning false.
  return EncodeWithCodec(fileName, buffer, "bmp", -1);
}

}  // namespace

bool NamesImageFormat(const QString& fileName) {
  static const QStringList kWritten = {"jpg", "jpeg", "png", "gif", "tif", "tiff", "webp", "bmp"};
  return kWritten.contains(QFileInfo(fileName).suffix().toLower());
}

QByteArray EncodeWithCodec(const QString& fileName, const QImage& picture, const char* format,
                           int quality) {
  QByteArray bytes;
  QBuffer device(&bytes);
  device.open(QIODevice::WriteOnly);
  QImageWriter writer(&device, format);
  // Callers pass -1 for every format but JPEG, keeping the codec's default quality.
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(picture)) ThrowWriteError(fileName, writer.errorString());
  return bytes;
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes) {
  QString reason;
  if (!WriteWholeFile(fileName, bytes, reason)) ThrowWriteError(fileName, reason);
}

void WritePixelBuffer(const QString& fileName, const PixelBuffer& buffer, int jpegQuality) {
  // An empty buffer is refused before encoding, so it never replaces an existing file.
  if (buffer.isNull()) ThrowWriteError(fileName, QStringLiteral("the image is empty"));
  WriteFileAtomically(fileName, Encode(fileName, buffer, jpegQuality));
}
