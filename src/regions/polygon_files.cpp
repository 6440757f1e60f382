/*
 * Derives output file names from one base path, turns the sorted group table into INI entries and
 * their JSON copy, and keeps the output folder in step with a run: the result pair is written
 * together, region images are replaced and stale files are removed. Write failures become
 * SnipviewError with the native path and the reason.
 */
#include "regions/polygon_files.h"

#include <QDir>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/file_access.h"
#include "geometry/polygon_crop.h"
#include "imaging/image_file.h"
#include "regions/polygon_grouping.h"

// Indexed by table column, so the order must match the row layout kPolyOrg .. kPolyY1 that
// GroupResultEntries walks.
const char* const kGroupKeys[15] = {"Org_#",    "Cent_X",     "Cent_Y", "Weight_X", "Weight_Y",
                                    "Weight_SUM", "Area",     "Avg_R",  "Avg_G",    "Avg_B",
                                    "Avg_L",    "X0",         "Y0",     "X1",       "Y1"};

namespace {

// The quality of the region images (JPEG).
constexpr int kRegionImageQuality = 90;
// Region images are JPEG files.
const QString kRegionImageExtension = QStringLiteral(".jpg");

[[noreturn]] void ThrowWriteError(const QString& path, const QString& reason) {
  throw SnipviewError(QStringLiteral("Cannot write the file \"%1\": %2").arg(QDir::toNativeSeparators(path), reason));
}

}  // namespace

PolygonOutputNames PolygonOutputNames::FromBase(const QString& base) {
  const QFileInfo info(base);
  PolygonOutputNames names;
  const QString suffix = info.suffix();
  // A base of "out/app.jpg" gives E ".jpg", N "app", F "out" and P "out/"; with no suffix E stays
  // empty, and then no region images are written.
  names.E = suffix.isEmpty() ? QString() : "." + suffix;
  names.N = info.completeBaseName();
  names.F = info.path();
  names.P = names.F + "/";
  return names;
}

QString PolygonBaseName(const QString& executablePath, bool saveImages, bool saveInf) {
  if (!saveImages && !saveInf) return {};
  const QFileInfo exe(executablePath);
  const QString base = exe.path() + "/output/" + exe.completeBaseName();
  // The ".jpg" suffix is what makes FromBase set E, so it alone decides whether region images are
  // written.
  return saveImages ? base + kRegionImageExtension : base;
}

std::vector<IniEntry> GroupResultEntries(const TColor_group_Array& table) {
  std::vector<IniEntry> entries;
  for (size_t k = 0; k < table.size(); ++k) {
    const QString section = "Group_" + QString::number(k);
    entries.push_back({section, "File_name", GroupFigureLine(int(k), table[k])});
    for (int c = 0; c < kPolyColumns; ++c) entries.push_back({section, kGroupKeys[c], QString::number(table[k][c])});
  }
  return entries;
}

QByteArray GroupJsonText(const std::vector<IniEntry>& entries) {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  // ordered_json keeps insertion order, so sections and keys appear as in |entries|; a repeated
  // section and key overwrites the earlier value in its first place.
  for (const IniEntry& e : entries) root[e.section.toStdString()][e.key.toStdString()] = e.value.toStdString();
  return QByteArray::fromStdString(root.dump());
}

void ConvertInfToJson(const QString& resultFile, const QString& jsonFile) {
  const IniSnapshot ini(resultFile);
  std::vector<IniEntry> entries;
  for (const QString& section : ini.ReadSections())
    for (const QString& key : ini.ReadSection(section)) entries.push_back({section, key, ini.ReadString(section, key, {})});
  QString reason;
  if (!WriteWholeFile(jsonFile, GroupJsonText(entries), reason)) ThrowWriteError(jsonFile, reason);
}

void MakeOutputFolder(const PolygonOutputNames& names) {
  if (!QDir().mkpath(names.F)) throw SnipviewError("Failed to create directory");
}

void WriteGroupResultFiles(const PolygonOutputNames& names, const std::vector<IniEntry>& entries) {
  QString reason;
  // A failure of either file is reported under the result file's path.
  if (!WriteWholeFiles({{names.ResultFile(), IniFile::NewFileText(entries)}, {names.JsonFile(), GroupJsonText(entries)}},
                       reason))
    ThrowWriteError(names.ResultFile(), reason);
}

void RemoveGroupFiles(const PolygonOutputNames& names) {
  QFile::remove(names.ResultFile());
  QFile::remove(names.JsonFile());
  PolygonOutputNames images = names;
  // Images are looked up as ".jpg" even when this run's E is empty, so turning image saving off
  // still clears the old ones.
  images.E = kRegionImageExtension;
  // Stops at the first missing number; images beyond a gap stay.
  for (int k = 0; IsRegularFile(images.RegionImage(k)); ++k) QFile::remove(images.RegionImage(k));
}

void ReplaceRegionImages(const PolygonOutputNames& names, const PixelBuffer& source,
                         const TArrayOfArrayOfTPoint& polygons) {
  // Counted before writing, since the new images would otherwise be counted among the old ones.
  int oldCount = 0;
  while (IsRegularFile(names.RegionImage(oldCount))) ++oldCount;
  for (int k = 0; k < polygons.size(); ++k)
    WritePixelBuffer(names.RegionImage(k), CropPolygon(source, polygons[k], true).picture, kRegionImageQuality);
  // Example: 5 old images and 3 polygons remove images 3 and 4; with 5 polygons nothing is
  // removed.
  for (int k = polygons.size(); k < oldCount; ++k) QFile::remove(names.RegionImage(k));
}
