// The reference comparison job: the input is the job file's sections after
// its "information" (which names two small pictures and the reference INI)
// and, after a line "----", the reference INI with the item positions. The
// job runs whole: items read, values drawn, pictures composed.
#include "colourchart/reference_job.h"
#include "fuzz_support.h"
#include "imaging/image_file.h"

namespace {

QByteArray InformationSection() {
  static const QByteArray section = [] {
    PixelBuffer picture = NewPixelBuffer(48, 32);
    picture.fill(Qt::white);
    const QString reference = ScratchFolder() + "/reference.png";
    const QString dut = ScratchFolder() + "/dut.png";
    WritePixelBuffer(reference, picture, 90);
    WritePixelBuffer(dut, picture.scaled(40, 30), 90);
    return ("[information]\ndut_img=" + dut + "\nreference_img=" + reference + "\nreference_ini=" + ScratchFolder() +
            "/reference.ini\n")
        .toUtf8();
  }();
  return section;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartToolkit();
  InformationSection();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QList<QByteArray> parts = SplitParts(InputBytes(data, size), 2);
  const QString job = WriteScratchFile("job.ini", InformationSection() + parts.front());
  WriteScratchFile("reference.ini", parts.size() > 1 ? parts.back() : QByteArray());
  ReferenceJobPictures pictures;
  StringListLog log;
  if (RunReferenceJob(job, pictures, log)) ComposeReferenceJob(pictures);
  return 0;
}
