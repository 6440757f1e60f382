#include "colourchart/chart_measurement.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/error.h"
#include "base/ini_file.h"
#include "base/numbers.h"
#include "colour/colour_report.h"
#include "colour/conversions.h"
#include "colour/differences.h"
#include "colour/patch_stats.h"
#include "imaging/buffer_ops.h"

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
  const TCIE_Lab& reference = *p.reference;
  const TRGBGray_double ref = LabToRgbGray(reference);
  const struct {
    const char* section;
    QString value;
  } keys[] = {
      {"ref CIE_L-a-b", Fmt("%3.3f, %3.3f, %3.3f", reference.L, reference.a, reference.B)},
      {"ref Color R G B Gray", Fmt("%3.3f,%3.3f,%3.3f,%3.3f", ref.R, ref.G, ref.B, ref.L)},
      {"Obj R G B Gray",
       Fmt("%3.3f, %3.3f, %3.3f, %3.3f", p.average.R, p.average.G, p.average.B, p.average.L)},
      {"Obj L-a-b", Fmt("%3.3f, %3.3f, %3.3f", p.lab.L, p.lab.a, p.lab.B)},
      {"Delta E00", Fmt("%3.3f", *p.e00)},
      {"Delta C00", Fmt("%3.3f", *p.c00)},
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

// Writes the patch keys and "Color Info" into the result file in one go;
// when that fails the file stays as it was and |saveError| says why.
void WriteResultFile(ColorCheckerMeasurement& m, std::vector<IniEntry>& entries) {
  AddColorInfo(entries, m);
  try {
    IniFile(m.resultFile).WriteStrings(entries);
  } catch (const SnipviewError& error) {
    m.saveError = error.Message();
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

QString ChartPositionLine(const ChartBounds& b) {
  return Fmt("position:[%3d,%3d],[%3d,%3d]", b.left, b.top, b.right, b.bottom);
}

// ---------------------------------------------------------------- measurement

QString ColorCheckerResultFile(const QString& imageFileName) { return imageFileName + ".inf"; }

namespace {

// The sampling box of the patch in row i, column j: the middle of its cell,
// half a side of |border| cells each way, shifted by the margins.
ChartPatch PatchBox(const ColorCheckerMeasurement& m, int i, int j) {
  ChartPatch p;
  p.n = 6 * i + j + 1;
  p.row = i;
  p.column = j;
  const int cw = m.cellWidth;
  const int ch = m.cellHeight;
  const int cx = cw / 2 + j * cw;
  const int cy = ch / 2 + i * ch;
  const double halfWidth = cw * static_cast<double>(m.layout.border);
  const double halfHeight = ch * static_cast<double>(m.layout.border);
  p.x1 = static_cast<int>(Round(cx - halfWidth)) + m.offsetX;
  p.y1 = static_cast<int>(Round(cy - halfHeight)) + m.offsetY;
  p.x2 = static_cast<int>(Round(cx + halfWidth)) + m.offsetX;
  p.y2 = static_cast<int>(Round(cy + halfHeight)) + m.offsetY;
  return p;
}

// Samples the patch's box. An empty box or one below the statistics' limit
// leaves the patch unmeasured: it is never given the figures of another box.
void SamplePatch(const PixelBuffer& picture, ChartPatch& p, ColorCheckerMeasurement& m,
                 ChartMeasurementView& view, ResultLog& log) {
  const PixelBuffer sample = CropBuffer(picture, p.x1, p.y1, p.x2, p.y2);
  if (!sample.isNull()) view.SampleTaken(sample);
  p.measured = !sample.isNull() && PatchSnrStdDev(sample, m.snr[p.n], m.average[p.n]);
  if (!p.measured) {
    ++m.samplesTooSmall;
    view.SampleTooSmall(kArrayTooSmall);
    log.Append(Fmt("color_RGB_%d: not measured, the sampling box (%d, %d)-(%d, %d) is too small", p.n, p.x1,
                   p.y1, p.x2, p.y2));
    return;
  }
  p.average = m.average[p.n];
  p.snr = m.snr[p.n];
  log.Append(Fmt("color_RGB_%d = %6.2f, %6.2f, %6.2f,  %6.2f ", p.n, p.average.R, p.average.G, p.average.B,
                 p.average.L));
}

// Why a measurement with unmeasured patches or patches without a reference
// has no result.
QString ChartFailure(const ColorCheckerMeasurement& m) {
  return Fmt("delta_E00_avg, delta_C00_avg: not measured, %d patch(es) without a valid reference in [%s], "
             "%d sampling box(es) too small",
             m.patchesWithoutReference, qUtf8Printable(kReferenceLabSection), m.samplesTooSmall);
}

}  // namespace

ColorCheckerMeasurement MeasureColorChecker(const PixelBuffer& picture, const QString& settingsFile,
                                            const QString& imageFileName, bool save, ResultLog& log,
                                            ChartMeasurementView& view) {
  ColorCheckerMeasurement m;
  if (save) {
    if (imageFileName.isEmpty()) {
      log.Append(kNoResultFileName);
    } else {
      m.resultFile = ColorCheckerResultFile(imageFileName);
      log.Append("file name: " + m.resultFile);
    }
  }
  m.layout = ReadChartLayout(settingsFile, log, ChartLayoutUse::Measurement);

  const int W = picture.width();
  const int H = picture.height();
  m.offsetX = static_cast<int>(Round(W * m.layout.offsetX));
  m.offsetY = static_cast<int>(Round(H * m.layout.offsetY));
  m.cellWidth = (W - 2 * m.offsetX) / m.layout.columns;
  m.cellHeight = (H - 2 * m.offsetY) / m.layout.rows;
  log.Append(QString());

  // The result file is built whole and written once at the end, so that it
  // changes completely or not at all.
  std::vector<IniEntry> resultEntries;
  // The reference sRGB of a patch without colour keys is what the variable
  // last held: the frame colour of the patch before (white before the first).
  PackedColor colour = clWhite;
  float sumE00 = 0;
  float sumC00 = 0;
  for (int i = 0; i < m.layout.rows; ++i) {
    for (int j = 0; j < m.layout.columns; ++j) {
      log.Append(QString());
      ChartPatch p = PatchBox(m, i, j);
      SamplePatch(picture, p, m, view, log);

      ReadRefRgb(settingsFile, kColorChecker0, log, p.n, colour);
      p.markColour = Complement(colour);

      if (p.measured) {
        m.lab[p.n] = RgbToLab(p.average);
        p.lab = m.lab[p.n];
        log.Append(Fmt("color_Lab_%d = %6.2f, %6.2f, %6.2f ", p.n, p.lab.L, p.lab.a, p.lab.B));
      }

      TCIE_Lab reference;
      if (ReadRefLab(settingsFile, kReferenceLabSection, log, p.n, reference)) {
        p.reference = reference;
        p.frameColour = LabToColor(reference);
      } else {
        ++m.patchesWithoutReference;
        p.frameColour = colour;
        log.Append(Fmt("ref_Lab_%d: no reference (L%d, a%d, b%d missing or not valid)", p.n, p.n, p.n, p.n));
      }
      colour = p.frameColour;

      if (p.measured && p.reference) {
        p.e00 = DeltaE00(p.lab, *p.reference);
        p.c00 = DeltaC00(p.lab, *p.reference);
        log.Append(Fmt("Delat_E00_%d = %6.2f", p.n, *p.e00));
        log.Append(Fmt("Delat_C00_%d = %6.2f", p.n, *p.c00));
        AddPatchKeys(resultEntries, p);
        sumE00 += *p.e00;
        sumC00 += *p.c00;
      }
      m.patches.push_back(p);
      view.PatchMeasured(p, m);
    }
  }
  if (m.samplesTooSmall > 0 || m.patchesWithoutReference > 0) {
    // A failed measurement leaves the result file as it was: keys of some
    // patches beside the old figures of others would read as one result.
    m.failure = ChartFailure(m);
    log.Append(m.failure);
  } else {
    m.averageE00 = static_cast<double>(sumE00) / kChartPatchCount;
    m.averageC00 = static_cast<double>(sumC00) / kChartPatchCount;
    log.Append(Fmt("delta_E00_avg = %3.2f  ", *m.averageE00));
    log.Append(Fmt("delta_C00_avg = %3.2f  ", *m.averageC00));
    if (!m.resultFile.isEmpty()) WriteResultFile(m, resultEntries);
  }
  m.warning = ChartMismatch(m.patches);
  if (!m.warning.isEmpty()) log.Append(m.warning);
  log.SelectLast();
  return m;
}

QString ChartMismatch(const std::vector<ChartPatch>& patches) {
  constexpr double kGreyChroma = 5;      // a reference this close to neutral is a grey patch
  constexpr double kLightnessSlack = 2;  // noise allowed against the greys' order
  constexpr float kFarE00 = 20;          // a patch this far from its reference is another colour
  std::vector<const ChartPatch*> compared;
  for (const ChartPatch& p : patches)
    if (p.e00) compared.push_back(&p);
  constexpr size_t kLeastCompared = 6;    // fewer patches than a row say nothing about the layout
  if (compared.size() * 2 < patches.size() || compared.size() < kLeastCompared) return {};

  std::vector<const ChartPatch*> greys;
  for (const ChartPatch* p : compared)
    if (std::hypot(p->reference->a, p->reference->B) < kGreyChroma) greys.push_back(p);
  std::sort(greys.begin(), greys.end(),
            [](const ChartPatch* a, const ChartPatch* b) { return a->reference->L > b->reference->L; });
  bool greysInOrder = true;
  for (size_t i = 1; i < greys.size(); ++i)
    if (greys[i]->lab.L > greys[i - 1]->lab.L + kLightnessSlack) greysInOrder = false;
  const auto far = std::count_if(compared.begin(), compared.end(),
                                 [](const ChartPatch* p) { return *p->e00 > kFarE00; });

  QStringList causes;
  if (!greysInOrder) causes << "the grey patches do not run from light to dark";
  if (far * 2 > static_cast<long>(compared.size()))
    causes << Fmt("%d of %d patches are more than %.0f DeltaE00 from their references", static_cast<int>(far),
                  static_cast<int>(compared.size()), kFarE00);
  if (causes.isEmpty()) return {};
  return "warning: the patches do not look like the chart: check the trim or the crop (" + causes.join("; ") + ")";
}
