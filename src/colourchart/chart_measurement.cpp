#include "colourchart/chart_measurement.h"

#include <cstdint>

#include "base/error.h"
#include "base/ini_file.h"
#include "base/numbers.h"
#include "colour/colour_commands.h"
#include "colour/conversions.h"
#include "colour/differences.h"
#include "colour/patch_stats.h"
#include "imaging/image_pane.h"
#include "imaging/pane_ops.h"

namespace {

// ---- chart bounds

int64_t RowBrightness(const PixelBuffer& picture, int y, int x1, int x2) {
  const RGBTriple* row = Row(picture, y);
  int64_t sum = 0;
  for (int x = x1; x <= x2; ++x) sum += row[x].red + row[x].green + row[x].blue;
  return sum;
}

int64_t ColumnBrightness(const PixelBuffer& picture, int x, int y1, int y2) {
  int64_t sum = 0;
  for (int y = y1; y <= y2; ++y) {
    const RGBTriple& p = Row(picture, y)[x];
    sum += p.red + p.green + p.blue;
  }
  return sum;
}

// Walks the positions |first|, |first| + |step|, ... while |inside| holds and
// returns the first one whose brightness is below 1 / 1.3 of the one before,
// or |fallback|.
template <typename Inside, typename Brightness>
int FirstDrop(int first, int step, Inside inside, Brightness brightness, int fallback) {
  bool havePrevious = false;
  int64_t previous = 0;
  for (int position = first; inside(position); position += step) {
    const int64_t s = brightness(position);
    if (havePrevious && static_cast<double>(previous) > 1.3 * static_cast<double>(s)) return position;
    previous = s;
    havePrevious = true;
  }
  return fallback;
}

// ---- result file

QString PatchKey(const char* name, int n) { return QString::fromLatin1(name) + Fmt("(%2d)", n); }

void AddPatchKeys(std::vector<IniEntry>& entries, const ChartPatch& p) {
  const TRGBGray_double ref = LabToRgbGray(p.reference);
  const struct {
    const char* section;
    QString value;
  } keys[] = {
      {"ref CIE_L-a-b", Fmt("%3.3f, %3.3f, %3.3f", p.reference.L, p.reference.a, p.reference.B)},
      {"ref Color R G B Gray", Fmt("%3.3f,%3.3f,%3.3f,%3.3f", ref.R, ref.G, ref.B, ref.L)},
      {"Obj R G B Gray",
       Fmt("%3.3f, %3.3f, %3.3f, %3.3f", p.average.R, p.average.G, p.average.B, p.average.L)},
      {"Obj L-a-b", Fmt("%3.3f, %3.3f, %3.3f", p.lab.L, p.lab.a, p.lab.B)},
      {"Delta E00", Fmt("%3.3f", p.e00)},
      {"Delta C00", Fmt("%3.3f", p.c00)},
  };
  for (const auto& key : keys) entries.push_back({key.section, PatchKey(key.section, p.n), key.value});
}

void AddColorInfo(std::vector<IniEntry>& entries, const ColorCheckerMeasurement& m) {
  const QString section = QStringLiteral("Color Info");
  for (int n = 1; n <= kChartPatchCount; ++n)
    entries.push_back({section, "CIE_Lab_" + QString::number(n),
                       Fmt("%3.4f ,%3.4f ,%3.4f", m.lab[n].L, m.lab[n].a, m.lab[n].B)});
  for (int n = 1; n <= kChartPatchCount; ++n) {
    const TRGBGray_double& a = m.average[n];
    entries.push_back({section, "Color-R-G-B-L_" + QString::number(n),
                       Fmt("%3.4f ,%3.4f ,%3.4f,%3.4f", a.R, a.G, a.B, a.L)});
  }
  for (int n = 1; n <= kChartPatchCount; ++n) {
    const TRGBGray_double& s = m.snr[n];
    entries.push_back({section, "SNR_R-G-B-L_" + QString::number(n),
                       Fmt("%3.4f,%3.4f,%3.4f,%3.4f", s.R, s.G, s.B, s.L)});
  }
}

PackedColor Complement(PackedColor c) {
  return PackColor(255 - PackedRed(c), 255 - PackedGreen(c), 255 - PackedBlue(c));
}

}  // namespace

// ---------------------------------------------------------------- bounds

ChartBounds FindChartBounds(const PixelBuffer& picture) {
  const int W = picture.width();
  const int H = picture.height();
  ChartBounds bounds{0, 0, W - 1, H - 1};
  if (W <= 0 || H <= 0) return bounds;
  const PixelBuffer& p = picture;
  const int a = W / 5;
  const int hb = H / 5;
  auto row = [&](int y) { return RowBrightness(p, y, 2 * a, 3 * a); };
  auto column = [&](int x) { return ColumnBrightness(p, x, 2 * hb, 3 * hb); };
  bounds.top = FirstDrop(0, 1, [&](int y) { return y <= hb; }, row, bounds.top);
  bounds.bottom = FirstDrop(H - 1, -1, [&](int y) { return y >= 4 * hb; }, row, bounds.bottom);
  bounds.left = FirstDrop(0, 2, [&](int x) { return x <= a; }, column, bounds.left);
  bounds.right = FirstDrop(W - 1, -2, [&](int x) { return x >= 4 * a; }, column, bounds.right);
  return bounds;
}

ChartBounds FindChartBounds(ImagePane& pane) {
  NormalizeTo24Bit(pane);
  return FindChartBounds(pane.Buffer());
}

QString ChartPositionLine(const ChartBounds& b) {
  return Fmt("position:[%3d,%3d],[%3d,%3d]", b.left, b.top, b.right, b.bottom);
}

// ---------------------------------------------------------------- measurement

QString ColorCheckerResultFile(const QString& imageFileName) { return imageFileName + ".inf"; }

ColorCheckerMeasurement MeasureColorChecker(const PixelBuffer& picture, const PixelBuffer& cropPane,
                                            const QString& settingsFile, const QString& imageFileName,
                                            bool save, ResultLog& log, ChartMeasurementView& view) {
  ColorCheckerMeasurement m;
  if (save) {
    if (imageFileName.isEmpty()) {
      log.Append(kNoResultFileName);
    } else {
      m.resultFile = ColorCheckerResultFile(imageFileName);
      log.Append("file name: " + m.resultFile);
    }
  }
  m.layout = ReadChartLayout(settingsFile, log, true);
  const QString refusal = UnusableGridMessage(m.layout, true);
  if (!refusal.isEmpty()) throw SnipviewError(refusal);

  const int W = picture.width();
  const int H = picture.height();
  m.offsetX = static_cast<int>(Round(W * m.layout.offsetX));
  m.offsetY = static_cast<int>(Round(H * m.layout.offsetY));
  m.cellWidth = (W - 2 * m.offsetX) / m.layout.columns;
  m.cellHeight = (H - 2 * m.offsetY) / m.layout.rows;
  const int cw = m.cellWidth;
  const int ch = m.cellHeight;
  log.Append(QString());

  // The result file is built whole and written once at the end, so that it
  // changes completely or not at all.
  std::vector<IniEntry> resultEntries;
  PixelBuffer sample = cropPane;
  // The reference sRGB of a patch without colour keys is what the variable
  // last held: the frame colour of the patch before (white before the first).
  PackedColor colour = clWhite;
  float sumE00 = 0;
  float sumC00 = 0;
  for (int i = 0; i < m.layout.rows; ++i) {
    for (int j = 0; j < m.layout.columns; ++j) {
      log.Append(QString());
      ChartPatch p;
      p.n = 6 * i + j + 1;
      p.row = i;
      p.column = j;
      const int cx = cw / 2 + j * cw;
      const int cy = ch / 2 + i * ch;
      const double halfWidth = cw * static_cast<double>(m.layout.border);
      const double halfHeight = ch * static_cast<double>(m.layout.border);
      p.x1 = static_cast<int>(Round(cx - halfWidth)) + m.offsetX;
      p.y1 = static_cast<int>(Round(cy - halfHeight)) + m.offsetY;
      p.x2 = static_cast<int>(Round(cx + halfWidth)) + m.offsetX;
      p.y2 = static_cast<int>(Round(cy + halfHeight)) + m.offsetY;

      // An empty box leaves the crop pane, and so the sample, as it was.
      PixelBuffer crop = CropBuffer(picture, p.x1, p.y1, p.x2, p.y2);
      if (!crop.isNull()) {
        sample = std::move(crop);
        view.SampleTaken(sample);
      }
      p.measured = PatchSnrStdDev(sample, m.snr[p.n], m.average[p.n]);
      if (!p.measured) {
        ++m.samplesTooSmall;
        view.SampleTooSmall(kArrayTooSmall);
      }
      p.average = m.average[p.n];
      p.snr = m.snr[p.n];
      log.Append(Fmt("color_RGB_%d = %6.2f, %6.2f, %6.2f,  %6.2f ", p.n, p.average.R, p.average.G,
                     p.average.B, p.average.L));

      ReadRefRgb(settingsFile, kColorChecker0, log, p.n, colour);
      p.markColour = Complement(colour);

      m.lab[p.n] = RgbToLab(p.average);
      p.lab = m.lab[p.n];
      log.Append(Fmt("color_Lab_%d = %6.2f, %6.2f, %6.2f ", p.n, p.lab.L, p.lab.a, p.lab.B));

      p.reference = TCIE_Lab{-1, -1, -1};
      ReadRefLab(settingsFile, kReferenceLabSection, log, p.n, p.reference);
      p.frameColour = LabToColor(p.reference);
      colour = p.frameColour;

      p.e00 = DeltaE00(p.lab, p.reference);
      p.c00 = DeltaC00(p.lab, p.reference);
      log.Append(Fmt("Delat_E00_%d = %6.2f", p.n, p.e00));
      log.Append(Fmt("Delat_C00_%d = %6.2f", p.n, p.c00));

      AddPatchKeys(resultEntries, p);
      sumE00 += p.e00;
      sumC00 += p.c00;
      m.patches.push_back(p);
      view.PatchMeasured(p, m);
    }
  }
  m.averageE00 = static_cast<double>(sumE00) / kChartPatchCount;
  m.averageC00 = static_cast<double>(sumC00) / kChartPatchCount;
  log.Append(Fmt("delta_E00_avg = %3.2f  ", m.averageE00));
  log.Append(Fmt("delta_C00_avg = %3.2f  ", m.averageC00));
  if (!m.resultFile.isEmpty()) {
    AddColorInfo(resultEntries, m);
    try {
      IniFile(m.resultFile).WriteStrings(resultEntries);
    } catch (const SnipviewError& error) {
      m.saveError = error.Message();
    }
  }
  log.SelectLast();
  return m;
}

void DrawPatchMarks(ImagePane& maskPane, const ChartPatch& p, int cellWidth, int cellHeight) {
  DrawRect(maskPane, p.x1 - 10, p.y1 - 10, p.x2 + 10, p.y2 + 10, p.frameColour, cellWidth / 15);
  DrawRect(maskPane, p.x1, p.y1, p.x2, p.y2, p.markColour, 2);
  PaneCanvas& canvas = maskPane.Canvas();
  canvas.pen.color = p.markColour;
  canvas.brush.style = BrushStyle::Clear;
  if (cellWidth / 20 > 0) canvas.font.setPointSize(cellWidth / 20);
  canvas.TextOut(p.x1 + 5, p.y1, Fmt("E00 = %3.2f ", p.e00));
  canvas.TextOut(p.x1 + 5, p.y1 + cellHeight / 10, Fmt("C00 = %3.2f  ", p.c00));
}
