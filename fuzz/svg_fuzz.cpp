// SVG drawings, plain or gzip-packed: reading (with the removal of outside
// references), the drawing's size, and rendering at a small size.
#include <QSize>

#include "base/error.h"
#include "fuzz_support.h"
#include "imaging/image_file.h"
#include "imaging/svg_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartToolkitForPictures();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = WriteScratchFile("drawing.svgz", InputBytes(data, size));
  try {
    const QByteArray document = ReadSvgDocument(path);
    const QSize own = SvgDrawingSize(path, document);
    // Rendered at most 64 x 64: every element is drawn, at a fraction of
    // the time of a large canvas.
    RenderSvgDrawing(path, document, own.boundedTo(QSize(64, 64)));
  } catch (const SnipviewError&) {
  }
  return 0;
}
