/*
 * Runs a reference job described by an INI file: its "information" section names a DUT image, a
 * reference image and a reference INI, and its "result" section holds one value per item as
 * "icon_n". The reference INI's "Coordinate" section gives each item's position and size as
 * "Item_n_X/Y/W/H". RunReferenceJob checks the named files, loads both pictures, reads the items
 * and writes each value as "%5.3f" text onto the DUT picture. ComposeReferenceJob then lays the
 * DUT picture over a copy of the reference picture, copying every pixel that is not white.
 * Failures are logged and reported as false.
 */
#include "colourchart/reference_job.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "base/error.h"
#include "base/file_access.h"
#include "base/ini_file.h"
#include "base/numbers.h"
#include "imaging/image_file.h"
#include "imaging/buffer_ops.h"

namespace {

const QString kInformation = QStringLiteral("information");
const QString kResult = QStringLiteral("result");
const QString kCoordinate = QStringLiteral("Coordinate");

// The job's value of item |n|; -1 with a warning when it is missing or no
// number, since -1 is also a value a job may hold.
double ReadItemValue(const IniSnapshot& job, const QString& jobFile, int n, ResultLog& log) {
  const QString key = QStringLiteral("icon_%1").arg(n);
  const QString text = job.ReadString(kResult, key, QString());
  double value = 0;
  if (!text.isEmpty() && ParseDouble(text, value)) return value;
  log.Append(text.isEmpty()
                 ? QStringLiteral("warning: %1 is missing in section result of %2; -1.000 is written")
                       .arg(key, jobFile)
                 : QStringLiteral("warning: %1 = \"%2\" in %3 is not a number; -1.000 is written")
                       .arg(key, text, jobFile));
  return -1;
}

int ReadCoordinate(const IniSnapshot& ini, int n, const char* which) {
  int value = 0;
  // The key reads as "Item_3_X"; a missing or non-integer value gives -1, which the item reader
  // takes as the end of the list.
  const QString text = ini.ReadString(kCoordinate, QStringLiteral("Item_%1_%2").arg(n).arg(which), QString());
  return ParseInt32(text, value) ? value : -1;
}

bool LoadJobPicture(const QString& path, PixelBuffer& picture, ResultLog& log) {
  // Only SnipviewError is caught, so a picture that cannot be read logs its message and stops the
  // job.
  try {
    picture = ReadPixelBuffer(path);
    return true;
  } catch (const SnipviewError& error) {
    log.Append(error.Message());
    return false;
  }
}

// Items further out than this are not drawn: no picture is that large, and
// the text box's corners would leave the 32-bit range.
constexpr qint64 kFarthestTextCorner = qint64{1} << 24;

// The top-left corner of an item's text: a quarter of its width left of its
// centre and half its height above; none far outside any picture.
std::optional<QPoint> TextCorner(const ReferenceJobItem& item) {
  // Worked in 64 bits so large coordinates cannot overflow: x = 100, w = 40, y = 50, h = 20 give
  // the corner (90, 40).
  const qint64 x = qint64{item.x} - item.w / 4;
  const qint64 y = qint64{item.y} - item.h / 2;
  if (std::max(std::abs(x), std::abs(y)) > kFarthestTextCorner) return std::nullopt;
  return QPoint(static_cast<int>(x), static_cast<int>(y));
}

}  // namespace

// The comparison is case-sensitive, so "JOB.INI" is not taken as a job file.
bool IsJobFileName(const QString& fileName) { return QFileInfo(fileName).fileName().endsWith(".ini"); }

bool CheckReferenceJob(const QString& jobFile, ReferenceJobFiles& files, ResultLog& log) {
  const IniSnapshot job(jobFile);
  files.dutImage = job.ReadString(kInformation, "dut_img", QString());
  files.referenceImage = job.ReadString(kInformation, "reference_img", QString());
  files.referenceIni = job.ReadString(kInformation, "reference_ini", QString());
  const std::pair<const QString*, const char*> checks[] = {
      {&files.dutImage, "DUT image file not exist"},
      {&files.referenceImage, "reference image not exist"},
      {&files.referenceIni, "reference_ini file not exist"},
  };
  // Checked in order; the first missing file is logged and ends the check, so later ones are not
  // reported.
  for (const auto& [path, missing] : checks) {
    if (!IsRegularFile(*path)) {
      log.Append(missing);
      return false;
    }
  }
  // A missing "result" section fails without a line; "ini process start" is logged only once every
  // check has passed.
  if (!job.SectionExists(kResult)) return false;
  log.Append(QStringLiteral("ini process start"));
  return true;
}

std::vector<ReferenceJobItem> ReadReferenceJobItems(const QString& jobFile, const QString& referenceIni,
                                                    ResultLog& log) {
  const IniSnapshot job(jobFile);
  const IniSnapshot reference(referenceIni);
  std::vector<ReferenceJobItem> items;
  for (int n = 1; n <= kMostJobItems; ++n) {
    ReferenceJobItem item;
    item.x = ReadCoordinate(reference, n, "X");
    item.y = ReadCoordinate(reference, n, "Y");
    item.w = ReadCoordinate(reference, n, "W");
    item.h = ReadCoordinate(reference, n, "H");
    // Logged before the stop test, so the item that ends the list is logged with its -1.
    log.Append(Fmt("x: %3d y: %3d", item.x, item.y));
    // Only a missing x or y ends the list; a -1 width or height is kept, and items after the first
    // gap are never read.
    if (item.x == -1 || item.y == -1) break;
    item.value = ReadItemValue(job, jobFile, n, log);
    items.push_back(item);
  }
  return items;
}

void DrawReferenceJobValues(PixelBuffer& dut, const std::vector<ReferenceJobItem>& items,
                            const JobTextStyle& style) {
  for (const ReferenceJobItem& item : items) {
    const std::optional<QPoint> corner = TextCorner(item);
    if (!corner) continue;
    QFont font = style.font;
    // The font is copied for each item so sizes do not carry over: w = 40 gives 4 points, while w
    // below 10 keeps the style's size.
    if (item.w / 10 > 0) font.setPointSize(item.w / 10);
    DrawTextOnBuffer(dut, corner->x(), corner->y(), Fmt("%5.3f", item.value), font, style.colour, style.background);
  }
}

bool RunReferenceJob(const QString& jobFile, ReferenceJobPictures& pictures, ResultLog& log,
                     const JobTextStyle& style) {
  ReferenceJobFiles files;
  if (!CheckReferenceJob(jobFile, files, log)) return false;
  // The reference picture is loaded first; when it fails, the DUT picture is not loaded.
  if (!LoadJobPicture(files.referenceImage, pictures.reference, log) || !LoadJobPicture(files.dutImage, pictures.dut, log))
    return false;
  if (pictures.reference.size() != pictures.dut.size()) {
    log.Append(Fmt("DUT image %dx%d and reference image %dx%d differ in size; the DUT image is stretched over it",
                   pictures.dut.width(), pictures.dut.height(), pictures.reference.width(),
                   pictures.reference.height()));
  }
  // The values are drawn on the DUT picture at its own size, before ComposeReferenceJob stretches
  // it.
  DrawReferenceJobValues(pictures.dut, ReadReferenceJobItems(jobFile, files.referenceIni, log), style);
  return true;
}

PixelBuffer ComposeReferenceJob(const ReferenceJobPictures& pictures) {
  // A copy, so the job's pictures stay unchanged and the composition can be redone.
  PixelBuffer shown = pictures.reference.copy();
  // A DUT picture of another size is stretched to the reference's size, aspect ratio ignored.
  const PixelBuffer over = pictures.dut.size() == shown.size()
                               ? pictures.dut
                               : pictures.dut.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  for (int y = 0; y < shown.height(); ++y) {
    const RGBTriple* from = Row(over, y);
    RGBTriple* to = Row(shown, y);
    for (int x = 0; x < shown.width(); ++x)
      if (PackTriple(from[x]) != clWhite) to[x] = from[x];
  }
  return shown;
}
