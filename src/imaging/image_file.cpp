#include "imaging/image_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QStringList>

#include "base/error.h"
#include "base/file_write.h"

bool IsImageFileName(const QString& fileName) {
  static const QStringList kExtensions = {"jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff"};
  return kExtensions.contains(QFileInfo(fileName).suffix().toLower());
}

QImage ReadPicture(const QString& fileName) {
  QImageReader reader(fileName);
  QImage picture = reader.read();
  if (picture.isNull())
    throw SnipviewError(QStringLiteral("Cannot load image \"%1\": %2")
                            .arg(fileName, reader.errorString()));
  return picture;
}

PixelBuffer ToPixelBuffer(const QImage& picture) {
  if (IsPixelBuffer(picture)) return picture;
  if (!picture.hasAlphaChannel()) return picture.convertToFormat(kPixelFormat);
  // A picture with transparency is drawn onto a black 24-bit buffer.
  QImage opaque(picture.size(), QImage::Format_RGB32);
  opaque.fill(Qt::black);
  opaque.setDotsPerMeterX(picture.dotsPerMeterX());
  opaque.setDotsPerMeterY(picture.dotsPerMeterY());
  {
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
  if (extension == "jpg") return EncodeWithCodec(fileName, buffer, "jpeg", jpegQuality);
  if (extension == "png") return EncodeWithCodec(fileName, buffer, "png", -1);
  if (extension == "gif") return EncodeGif(buffer);
  if (extension == "tiff") return EncodeWithCodec(fileName, buffer, "tiff", -1);
  return EncodeWithCodec(fileName, buffer, "bmp", -1);
}

}  // namespace

QByteArray EncodeWithCodec(const QString& fileName, const QImage& picture, const char* format,
                           int quality) {
  QByteArray bytes;
  QBuffer device(&bytes);
  device.open(QIODevice::WriteOnly);
  QImageWriter writer(&device, format);
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(picture)) ThrowWriteError(fileName, writer.errorString());
  return bytes;
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes) {
  const QString reason = WriteWholeFile(fileName, bytes);
  if (!reason.isEmpty()) ThrowWriteError(fileName, reason);
}

void WritePixelBuffer(const QString& fileName, const PixelBuffer& buffer, int jpegQuality) {
  if (buffer.isNull()) ThrowWriteError(fileName, QStringLiteral("the image is empty"));
  WriteFileAtomically(fileName, Encode(fileName, buffer, jpegQuality));
}
