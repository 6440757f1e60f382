// Any picture file as the program reads it: the own decoders by content,
// every other format (TIFF, WebP, GIF, ...) through the toolkit's codecs,
// then the conversion to the 24-bit buffer.
#include "base/error.h"
#include "fuzz_support.h"
#include "imaging/image_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartToolkitForPictures();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = WriteScratchFile("picture.img", InputBytes(data, size));
  try {
    ReadPixelBuffer(path);
  } catch (const SnipviewError&) {
  }
  return 0;
}
