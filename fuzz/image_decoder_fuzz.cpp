// The decoders that write straight into a 24-bit buffer, one per target:
// FUZZ_DECODER names it (png, jpeg, bmp, gif).
#include <QBuffer>

#include "fuzz_support.h"
#include "imaging/image_decoders.h"
#include "imaging/image_file.h"

namespace {

void Decode(QIODevice& device) {
  const QByteArray head = device.peek(16);
#if FUZZ_DECODER_png
  if (IsPngData(head)) DecodePng(device);
#elif FUZZ_DECODER_jpeg
  if (IsJpegData(head)) DecodeJpeg(device);
#elif FUZZ_DECODER_bmp
  if (IsBmpData(head)) DecodeBmp(device);
#elif FUZZ_DECODER_gif
  if (IsGifData(head)) CheckGifComplete(device);
#else
#error "FUZZ_DECODER_png, _jpeg, _bmp or _gif must be 1"
#endif
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartToolkitForPictures();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes = InputBytes(data, size);
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  try {
    Decode(device);
  } catch (const DecodeError&) {
  }
  return 0;
}
