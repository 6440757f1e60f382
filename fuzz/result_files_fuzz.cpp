// ColorChecker result files (".inf"): two to four files, separated in the
// input by a line "----", read and compared as the result-file statistics
// do. Whatever they hold, a run that succeeds shows no "nan" or "inf".
#include <QRegularExpression>

#include "colourchart/result_statistics.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QList<QByteArray> parts = SplitParts(InputBytes(data, size), 4);
  if (parts.size() == 1) parts << parts.front();
  QStringList paths;
  for (const QByteArray& part : parts)
    paths << WriteScratchFile(QStringLiteral("cam%1.bmp.inf").arg(paths.size()), part);
  StringListLog log;
  KeyReadError error;
  if (!RunResultFileStatistics(paths, {}, log, error)) return 0;
  static const QRegularExpression notANumber(QStringLiteral("(?<![\\w.])[-+]?(nan|inf)(?![\\w.])"),
                                             QRegularExpression::CaseInsensitiveOption);
  for (const QString& line : log.Lines()) Require(!line.contains(notANumber), "no line shows nan or inf");
  return 0;
}
