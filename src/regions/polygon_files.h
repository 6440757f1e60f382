#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "base/ini_file.h"
#include "imaging/pixel_buffer.h"
#include "regions/group_table.h"
#include "regions/polygons.h"

// The files of a polygon grouping: the result file (INI, one section
// "Group_k" per region), its JSON copy and one image per region.

// The names derived from one base name B: E its extension (".jpg" or
// empty), N its file name without extension, P its folder with a trailing
// separator, F that folder.
struct PolygonOutputNames {
  QString E, N, P, F;

  static PolygonOutputNames FromBase(const QString& base);
  QString ResultFile() const { return P + N + ".inf"; }
  QString JsonFile() const { return P + N + ".json"; }
  QString RegionImage(int k) const { return P + N + "_" + QString::number(k) + E; }
};

// The base name the window's check boxes choose: the folder "output" beside
// the executable and its name, with ".jpg" when the region images are
// saved; empty when neither box is checked.
QString PolygonBaseName(const QString& executablePath, bool saveImages, bool saveInf);

// The keys of every group section, in file order.
extern const char* const kGroupKeys[15];

// The sections "Group_0", "Group_1", ... of the sorted table, "File_name"
// holding the group's figure line.
std::vector<IniEntry> GroupResultEntries(const TColor_group_Array& table);

// The JSON copy: one member per section, each an object of its keys, every
// value a string; compact UTF-8 without a byte-order mark.
QByteArray GroupJsonText(const std::vector<IniEntry>& entries);

// Reads every section and key of the result file in file order and writes
// its JSON copy (replacing the file whole). Throws SnipviewError when the
// JSON file cannot be written.
void ConvertInfToJson(const QString& resultFile, const QString& jsonFile);

// Makes folder F with its parents; throws "Failed to create directory".
void MakeOutputFolder(const PolygonOutputNames& names);

// Replaces the result file and its JSON copy together: both are written to
// temporary files first and renamed only when both are complete, so a
// failure leaves the old pair as it was.
void WriteGroupResultFiles(const PolygonOutputNames& names, const std::vector<IniEntry>& entries);

// Removes the result file, its JSON copy and the region images numbered
// from 0 up to the first that does not exist (region images are always
// ".jpg", whether or not this run's names save them).
void RemoveGroupFiles(const PolygonOutputNames& names);

// Writes the cut-out of every polygon as region image k (JPEG quality 90),
// then removes the old region images numbered from |polygons|.size() up to
// the first number that did not exist before the run.
void ReplaceRegionImages(const PolygonOutputNames& names, const PixelBuffer& source,
                         const TArrayOfArrayOfTPoint& polygons);
