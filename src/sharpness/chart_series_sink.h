#pragma once

#include <array>
#include <vector>

#include "imaging/pixel_buffer.h"

// One sample of an edge-spread function or of a curve: two 64-bit floats.
struct float_XY0 {
  double X = 0;
  double Y = 0;
};

// The series of the sharpness chart, by index. The measurements address
// them by these numbers.
enum ChartSeriesIndex : int {
  kSeriesRawData = 0,   // "RawData": raw edge-spread samples (line)
  kSeriesSmooth = 1,    // "Smooth": smoothed, normalised edge-spread function (line)
  kSeries1090 = 2,      // "10%~90%": the 10 % and 90 % points (points)
  kSeriesMtf = 3,       // "MTF": the MTF curve (line)
  kSeriesMtfPoints = 4, // "MTF50 & MTF30": MTF50, MTF30, MTF10 (points)
  kSeriesEsfr = 5,      // "e-SFR": the e-SFR curve (line)
};
constexpr int kChartSeriesCount = 6;

// Line series keep their points in ascending X, whatever order they are
// added in; point series keep the order of adding.
constexpr bool KeepsXAscending(int index) {
  return index == kSeriesRawData || index == kSeriesSmooth || index == kSeriesMtf || index == kSeriesEsfr;
}

// Adds |added| to |series|: appended for point series; merged in ascending X
// for line series (points of equal X keep the order in which they came).
void AddSeriesPoints(int index, std::vector<float_XY0>& series, const std::vector<float_XY0>& added);

// The sink through which the measurements fill the sharpness chart. The
// chart window implements it; the command-line tool and the tests record
// the series in a ChartSeriesRecord.
// Points added in this colour keep the series' own colour.
constexpr PackedColor clSeriesDefault = 0x20000000;

class ChartSeriesSink {
 public:
  virtual ~ChartSeriesSink() = default;
  virtual void ClearSeries(int index) = 0;
  // Adds points drawn in |color| (or the series' own, clSeriesDefault) to a
  // series.
  virtual void AddPoints(int index, const std::vector<float_XY0>& points, PackedColor color) = 0;
  // The fill colour of a point series' pointers.
  virtual void SetSeriesBrush(int index, PackedColor color) = 0;

  void AddPoint(int index, double x, double y, PackedColor color) {
    AddPoints(index, {float_XY0{x, y}}, color);
  }
};

// Keeps the series in memory, as the chart would hold them.
class ChartSeriesRecord : public ChartSeriesSink {
 public:
  struct Series {
    std::vector<float_XY0> points;
    PackedColor color = clBlack;  // colour of the last points added
    PackedColor brush = clWhite;
    int clears = 0;               // how often the series was cleared
  };

  void ClearSeries(int index) override;
  void AddPoints(int index, const std::vector<float_XY0>& points, PackedColor color) override;
  void SetSeriesBrush(int index, PackedColor color) override;

  const Series& At(int index) const { return series_.at(index); }

 private:
  std::array<Series, kChartSeriesCount> series_;
};
