/*
 * Encodes a picture as a single-frame GIF89a held in memory. The picture is first reduced to an
 * 8-bit palette; giflib then writes through a callback that appends to a QByteArray, taking the
 * palette, the screen and image descriptors and the rows in that order. Any giflib failure becomes
 * a SnipviewError carrying giflib's message.
 */
#include <gif_lib.h>

#include <QByteArray>
#include <memory>
#include <vector>

#include "base/error.h"
#include "imaging/image_file.h"

namespace {

// UserData is the QByteArray handed to EGifOpen; returning the full length tells giflib that every
// byte was taken.
int AppendToByteArray(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

[[noreturn]] void ThrowGifError(int code) {
  throw SnipviewError(QStringLiteral("GIF encoder: %1").arg(QString::fromUtf8(GifErrorString(code))));
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
  }
};

// The palette as giflib wants it: a power of two between 2 and 256 entries.
ColorMapObject* MakeColorMap(const QImage& indexed) {
  // The size doubles until it covers the palette: five colours, for example, give 8 entries, and
  // the three spare ones stay black.
  int size = 2;
  while (size < indexed.colorCount()) size *= 2;
  std::vector<GifColorType> colors(size, GifColorType{0, 0, 0});
  for (int i = 0; i < indexed.colorCount(); ++i) {
    const QRgb c = indexed.color(i);
    colors[i] = GifColorType{static_cast<GifByteType>(qRed(c)),
                             static_cast<GifByteType>(qGreen(c)),
                             static_cast<GifByteType>(qBlue(c))};
  }
  return GifMakeMapObject(size, colors.data());
}

}  // namespace

QByteArray EncodeGif(const QImage& picture) {
  const QImage indexed = picture.convertToFormat(
      QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
  QByteArray bytes;
  int error = 0;
  // The closer frees the handle if a later step throws.
  std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&bytes, AppendToByteArray, &error));
  if (!gif) ThrowGifError(error);

  ColorMapObject* map = MakeColorMap(indexed);
  EGifSetGifVersion(gif.get(), true);
  const int width = indexed.width();
  const int height = indexed.height();
  bool ok = EGifPutScreenDesc(gif.get(), width, height, map->BitsPerPixel, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < height; ++y) {
    // The cast is needed only because EGifPutLine's row parameter is not const.
    auto* line = const_cast<GifPixelType*>(indexed.constScanLine(y));
    ok = EGifPutLine(gif.get(), line, width) == GIF_OK;
  }
  // The map is freed before any throw below, so it is released on the error path as well.
  GifFreeMapObject(map);
  if (!ok) ThrowGifError(gif->Error);
  // Released from the unique_ptr so that this explicit close, whose error is reported, is the only
  // close.
  GifFileType* raw = gif.release();
  if (EGifCloseFile(raw, &error) != GIF_OK) ThrowGifError(error);
  return bytes;
}
