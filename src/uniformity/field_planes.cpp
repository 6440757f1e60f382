/*
 * Reads a flat field in one pass over its rows into three sets of planes: 2 x 2 luminance means,
 * per-channel means over a zoneColumns x zoneRows grid, and green and luminance means over whole
 * cellSize squares. Each row adds its lumas into half row y / 2 and its pixels into two bands of
 * column sums. A band is folded into its zone row or cell row once the next row belongs to
 * another, then cleared. Division into means happens only after the pass, and cell luminance is
 * built from the already averaged half plane.
 */
#include "uniformity/field_planes.h"

#include <cstdint>

namespace {

// Pixel column sums over a band of rows, one per channel, in exact integers.
struct ColumnSums {
  std::vector<int32_t> red, green, blue;
  explicit ColumnSums(int width) : red(width, 0), green(width, 0), blue(width, 0) {}
  void Add(const RGBTriple* row, int width) {
    for (int x = 0; x < width; ++x) {
      red[x] += row[x].red;
      green[x] += row[x].green;
      blue[x] += row[x].blue;
    }
  }
  void Clear() {
    std::fill(red.begin(), red.end(), 0);
    std::fill(green.begin(), green.end(), 0);
    std::fill(blue.begin(), blue.end(), 0);
  }
};

// Rows 2j and 2j + 1 both land in the same half row, and pixels 2i and 2i + 1 in the same cell, so
// each cell holds a sum of up to four lumas until AverageHalfLuma divides it.
void AddHalfLumaRow(const RGBTriple* row, int width, float* halfRow) {
  for (int x = 0; x < width; ++x) halfRow[x / 2] += static_cast<float>(Luma(row[x]));
}

// Divides every 2 x 2 sum by the number of pixels it holds.
void AverageHalfLuma(FloatPlane& half, int width, int height) {
  for (int j = 0; j < half.height; ++j) {
    // An odd edge leaves cells one pixel wide or high: for width 5 and height 3, cell (2, 1) holds
    // a single pixel and is divided by 1.
    const int rows = std::min(2, height - 2 * j);
    for (int i = 0; i < half.width; ++i) half.At(i, j) /= static_cast<float>(rows * std::min(2, width - 2 * i));
  }
}

// Adds a band's column sums into the zone row |zoneRow|.
void FoldZones(const ColumnSums& sums, int width, int zoneRow, FieldPlanes& planes) {
  for (int x = 0; x < width; ++x) {
    // x * zoneColumns / width spreads the columns over the zones in order; for width 10 and 3
    // zones, x = 0..3 go to zone 0, 4..6 to zone 1 and 7..9 to zone 2.
    const size_t zone = static_cast<size_t>(zoneRow) * planes.zoneColumns +
                        static_cast<size_t>(x) * planes.zoneColumns / width;
    planes.zoneRed[zone] += sums.red[x];
    planes.zoneGreen[zone] += sums.green[x];
    planes.zoneBlue[zone] += sums.blue[x];
  }
}

// Adds a band's green column sums into the cell row |cellRow|.
void FoldCells(const ColumnSums& sums, int cellRow, FieldPlanes& planes) {
  for (int c = 0; c < planes.cellColumns; ++c) {
    double green = 0;
    // Columns past cellColumns * cellSize are not counted; the sum is stored, not added, because
    // each cell row is folded exactly once.
    for (int x = c * planes.cellSize; x < (c + 1) * planes.cellSize; ++x) green += sums.green[x];
    planes.cellGreen[static_cast<size_t>(cellRow) * planes.cellColumns + c] = green;
  }
}

void AverageZones(FieldPlanes& planes, int width, int height) {
  for (int r = 0; r < planes.zoneRows; ++r)
    for (int c = 0; c < planes.zoneColumns; ++c) {
      const double columns = (c + 1) * width / planes.zoneColumns - c * width / planes.zoneColumns;
      const double rows = (r + 1) * height / planes.zoneRows - r * height / planes.zoneRows;
      const size_t zone = static_cast<size_t>(r) * planes.zoneColumns + c;
      planes.zoneRed[zone] /= columns * rows;
      planes.zoneGreen[zone] /= columns * rows;
      planes.zoneBlue[zone] /= columns * rows;
    }
}

// The luminance of each cell from the 2 x 2 means (cells are even).
void CellLumaFromHalf(FieldPlanes& planes) {
  // Assumes an even cellSize and that halfLuma already holds means, which is why ReadFieldPlanes
  // calls this last.
  const int halfCell = planes.cellSize / 2;
  for (int r = 0; r < planes.cellRows; ++r)
    for (int c = 0; c < planes.cellColumns; ++c) {
      double sum = 0;
      for (int j = r * halfCell; j < (r + 1) * halfCell; ++j)
        for (int i = c * halfCell; i < (c + 1) * halfCell; ++i) sum += planes.halfLuma.At(i, j);
      planes.cellLuma[static_cast<size_t>(r) * planes.cellColumns + c] = sum / (halfCell * halfCell);
    }
}

}  // namespace

FieldPlanes ReadFieldPlanes(const PixelBuffer& field, int zoneColumns, int zoneRows, int cellSize) {
  const int width = field.width();
  const int height = field.height();
  FieldPlanes planes;
  planes.halfLuma.width = (width + 1) / 2;
  planes.halfLuma.height = (height + 1) / 2;
  planes.halfLuma.values.assign(static_cast<size_t>(planes.halfLuma.width) * planes.halfLuma.height, 0.0f);
  planes.zoneColumns = zoneColumns;
  planes.zoneRows = zoneRows;
  const size_t zones = static_cast<size_t>(zoneColumns) * zoneRows;
  planes.zoneRed.assign(zones, 0);
  planes.zoneGreen.assign(zones, 0);
  planes.zoneBlue.assign(zones, 0);
  planes.cellSize = cellSize;
  planes.cellColumns = width / cellSize;
  planes.cellRows = height / cellSize;
  const size_t cells = static_cast<size_t>(planes.cellColumns) * planes.cellRows;
  planes.cellGreen.assign(cells, 0);
  planes.cellLuma.assign(cells, 0);

  ColumnSums zoneBand(width), cellBand(width);
  for (int y = 0; y < height; ++y) {
    const RGBTriple* row = Row(field, y);
    AddHalfLumaRow(row, width, &planes.halfLuma.values[static_cast<size_t>(y / 2) * planes.halfLuma.width]);
    zoneBand.Add(row, width);
    const int zoneRow = y * zoneRows / height;
    // For height 10 and 3 zone rows, rows 0..3 map to zone row 0, so the band is folded at y = 3,
    // where the next row maps to 1; the last row always folds what is left.
    if (y + 1 == height || (y + 1) * zoneRows / height != zoneRow) {
      FoldZones(zoneBand, width, zoneRow, planes);
      zoneBand.Clear();
    }
    // Rows below the last whole cell row are left out of the cells.
    if (y / cellSize < planes.cellRows) {
      cellBand.Add(row, width);
      if ((y + 1) % cellSize == 0) {
        FoldCells(cellBand, y / cellSize, planes);
        cellBand.Clear();
      }
    }
  }
  // Each cell sum covers cellSize x cellSize pixels, so this turns it into the mean green.
  for (double& green : planes.cellGreen) green /= static_cast<double>(cellSize) * cellSize;
  AverageHalfLuma(planes.halfLuma, width, height);
  AverageZones(planes, width, height);
  CellLumaFromHalf(planes);
  return planes;
}
