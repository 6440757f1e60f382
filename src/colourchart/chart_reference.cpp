#include "colourchart/chart_reference.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <limits>
#include <optional>

#include "base/error.h"
#include "base/file_access.h"
#include "base/ini_file.h"
#include "base/settings_location.h"
#include "base/numbers.h"
#include "colour/conversions.h"
#include "imaging/image_pane.h"
#include "imaging/pane_ops.h"

namespace {

// The text colour of the painted labels: the light grey of a button face.
constexpr PackedColor kButtonFace = PackColor(240, 240, 240);
// The overlay's text colour on dark reference colours.
constexpr PackedColor kOverlayLightText = PackColor(250, 250, 250);

// The reference file the readers open, or nothing, with "file not exists!"
// logged, when it is missing.
std::optional<IniFile> OpenReference(const QString& file, ResultLog& log) {
  const QString path = ReferenceFileName(file);
  if (IsRegularFile(path)) return IniFile(path);
  log.Append(kFileNotExists);
  return std::nullopt;
}

QString ColourKey(int n, const char* channel) { return QString::number(n) + channel; }

// A byte as a colour conversion keeps it: the low 8 bits.
int LowByte(int64_t value) { return static_cast<int>(value & 255); }

int IntegerOr(const QString& text, int fallback) {
  int value = 0;
  return ParseInt32(text, value) ? value : fallback;
}

double DecimalOr(const QString& text, double fallback) {
  double value = 0;
  return ParseDouble(text, value) ? value : fallback;
}

void SetFontSize(QFont& font, int size) {
  if (size > 0) font.setPointSize(size);
}

}  // namespace

QString ReferenceFileName(const QString& file) {
  if (!file.isEmpty()) return file;
  return ProgramSettingsFiles(QCoreApplication::applicationFilePath()).settingsPath;
}

bool ReadRefLab(const QString& file, const QString& section, ResultLog& log, int n, TCIE_Lab& lab) {
  const std::optional<IniFile> ini = OpenReference(file, log);
  if (!ini) return false;
  const QString number = QString::number(n);
  lab.L = static_cast<float>(ini->ReadFloat(section, "L" + number, -1));
  lab.a = static_cast<float>(ini->ReadFloat(section, "a" + number, -1));
  lab.B = static_cast<float>(ini->ReadFloat(section, "b" + number, -1));
  if (!(lab.L > 0)) return false;
  log.Append(Fmt("ref_Lab_%d = %6.2f,%6.2f,%6.2f", n, lab.L, lab.a, lab.B));
  return true;
}

bool ReadRefString(const QString& file, const QString& section, ResultLog& log, const QString& key,
                   QString& text) {
  const std::optional<IniFile> ini = OpenReference(file, log);
  if (!ini) return false;
  text = ini->ReadString(section, key, QString());
  log.Append(key + " =" + text);
  return !text.isEmpty();
}

bool ReadRefRgb(const QString& file, const QString& section, ResultLog& log, int n, PackedColor& colour) {
  const std::optional<IniFile> ini = OpenReference(file, log);
  if (!ini || !ini->SectionExists(section)) return false;
  const int r = ini->ReadInteger(section, ColourKey(n, "_R"), -1);
  const int g = ini->ReadInteger(section, ColourKey(n, "_G"), -1);
  const int b = ini->ReadInteger(section, ColourKey(n, "_B"), -1);
  if (r < 0 || g < 0 || b < 0) return false;
  colour = PackColor(LowByte(r), LowByte(g), LowByte(b));
  log.Append(Fmt("ref_RGB_%d=  %6d,%6d, %6d", n, r, g, b));
  return true;
}

RefChartGeometry ReadRefChartGeometry(const QString& file, const QString& section, int width, int height) {
  const IniFile ini(ReferenceFileName(file));
  RefChartGeometry g;
  g.columns = ini.ReadInteger(section, "color X", 6);
  g.rows = ini.ReadInteger(section, "color Y", 4);
  if (g.columns < 1 || g.rows < 1) return g;
  const double border = ini.ReadFloat(section, "border", 0.1);
  const auto w0 = Trunc(static_cast<double>(width) / g.columns);
  g.gap = static_cast<int>(Trunc(static_cast<double>(w0) * border));
  g.fontSize = static_cast<int>(Round(ini.ReadFloat(section, "text size", 0.1) * static_cast<double>(w0)));
  g.cellWidth = static_cast<int>(Trunc(static_cast<double>(width - g.gap) / g.columns));
  g.cellHeight = static_cast<int>(Trunc(static_cast<double>(height - g.gap) / g.rows));
  g.showText = ini.ReadInteger(section, "text", 0) != 0;
  return g;
}

bool DrawRefChart(PixelBuffer& buffer, const QString& file, const QString& section, ResultLog& log) {
  buffer.fill(Qt::black);
  const std::optional<IniFile> ini = OpenReference(file, log);
  if (!ini || !ini->SectionExists(section)) return false;
  const RefChartGeometry g = ReadRefChartGeometry(ini->Path(), section, buffer.width(), buffer.height());
  if (g.columns < 1 || g.rows < 1) {
    log.Append(Fmt("color X = %d, color Y = %d: a chart needs at least one column and one row", g.columns,
                   g.rows));
    return false;
  }

  QPainter painter(&buffer);
  painter.setRenderHint(QPainter::Antialiasing, false);
  QFont font = painter.font();
  SetFontSize(font, g.fontSize);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  int n = 0;
  for (int i = 0; i < g.rows; ++i) {
    for (int j = 0; j < g.columns; ++j) {
      ++n;
      const int r = LowByte(Round(ini->ReadFloat(section, ColourKey(n, "_R"), 255)));
      const int gr = LowByte(Round(ini->ReadFloat(section, ColourKey(n, "_G"), 80)));
      const int b = LowByte(Round(ini->ReadFloat(section, ColourKey(n, "_B"), 80)));
      const int x = j * g.cellWidth;
      const int y = i * g.cellHeight;
      // The patch covers its cell less the gap on its left and top.
      const QRect patch(QPoint(x + g.gap, y + g.gap), QPoint(x + g.cellWidth - 1, y + g.cellHeight - 1));
      if (patch.isValid()) painter.fillRect(patch, QColor(r, gr, b));
      if (g.showText) {
        const QString label = Fmt("%3d %3d %3d ", r, gr, b);
        const QPoint at(x + g.gap, y + g.cellHeight + 1);
        painter.fillRect(QRect(at, QSize(metrics.horizontalAdvance(label), metrics.height())), Qt::black);
        painter.setPen(ToQColor(kButtonFace));
        painter.drawText(QPoint(at.x(), at.y() + metrics.ascent()), label);
      }
    }
  }
  return true;
}

bool DrawRefChart(ImagePane& pane, const QString& file, const QString& section, ResultLog& log) {
  const bool painted = DrawRefChart(pane.Buffer(), file, section, log);
  pane.Changed();
  return painted;
}

ChartLayout ReadChartLayout(const QString& file, ResultLog& log, bool withOffsets) {
  ChartLayout layout;
  QString text;
  ReadRefString(file, kColorChecker0, log, "color X", text);
  layout.columns = IntegerOr(text, 6);
  text.clear();
  ReadRefString(file, kColorChecker0, log, "color Y", text);
  layout.rows = IntegerOr(text, 4);
  text.clear();
  ReadRefString(file, kColorChecker0, log, "border", text);
  layout.border = static_cast<float>(DecimalOr(text, 0.3333));
  if (withOffsets) {
    text.clear();
    ReadRefString(file, kColorChecker0, log, "offset x", text);
    layout.offsetX = DecimalOr(text, 0.02);
    text.clear();
    ReadRefString(file, kColorChecker0, log, "offset y", text);
    layout.offsetY = DecimalOr(text, 0.04);
  }
  return layout;
}

QString UnusableGridMessage(const ChartLayout& layout, bool forMeasurement) {
  const int maxColumns = forMeasurement ? 6 : std::numeric_limits<int>::max();
  const int maxRows = forMeasurement ? 4 : std::numeric_limits<int>::max();
  if (layout.columns >= 1 && layout.rows >= 1 && layout.columns <= maxColumns && layout.rows <= maxRows)
    return {};
  if (forMeasurement)
    return Fmt("color checker0: a grid of %d x %d patches cannot be measured; \"color X\" must be 1..6 and "
               "\"color Y\" 1..4",
               layout.columns, layout.rows);
  return Fmt("color checker0: a grid of %d x %d patches cannot be drawn; \"color X\" and \"color Y\" must be "
             "at least 1",
             layout.columns, layout.rows);
}

void DrawChartOverlay(const ImagePane& mainPane, ImagePane& maskPane, const QString& file, ResultLog& log) {
  ResetMaskPane(mainPane, maskPane);
  const ChartLayout layout = ReadChartLayout(file, log, false);
  const QString refusal = UnusableGridMessage(layout, false);
  if (!refusal.isEmpty()) throw SnipviewError(refusal);
  const int cw = mainPane.BufferWidth() / layout.columns;
  const int ch = mainPane.BufferHeight() / layout.rows;
  log.Append(QString());

  PaneCanvas& canvas = maskPane.Canvas();
  // A patch without colour keys keeps the colour of the one before; before
  // the first, white.
  PackedColor colour = clWhite;
  for (int i = 0; i < layout.rows; ++i) {
    for (int j = 0; j < layout.columns; ++j) {
      log.Append(QString());
      const int n = 6 * i + j + 1;
      const int cx = cw / 2 + j * cw;
      const int cy = ch / 2 + i * ch;
      const double halfWidth = cw * static_cast<double>(layout.border);
      const double halfHeight = ch * static_cast<double>(layout.border);
      const auto x1 = static_cast<int>(Round(cx - halfWidth));
      const auto y1 = static_cast<int>(Round(cy - halfHeight));
      const auto x2 = static_cast<int>(Round(cx + halfWidth));
      const auto y2 = static_cast<int>(Round(cy + halfHeight));

      ReadRefRgb(file, kColorChecker0, log, n, colour);
      const int s = PackedRed(colour) + PackedGreen(colour) + PackedBlue(colour);
      TCIE_Lab lab = RgbToLab(
          TRGBGray_double{double(PackedRed(colour)), double(PackedGreen(colour)), double(PackedBlue(colour)), 0});
      ReadRefLab(file, kReferenceLabSection, log, n, lab);
      const PackedColor frame = LabToColor(lab);
      DrawRect(maskPane, x1 - 10, y1 - 10, x2 + 10, y2 + 10, frame, cw / 15);

      canvas.brush.style = BrushStyle::Clear;
      SetFontSize(canvas.font, cw / 20);
      canvas.pen.color = s <= 600 ? kOverlayLightText : clBlack;
      const int line = ch / 10;
      canvas.TextOut(x1 + 5, y1, Fmt("R:%d", PackedRed(frame)));
      canvas.TextOut(x1 + 5, y1 + line, Fmt("G:%d", PackedGreen(frame)));
      canvas.TextOut(x1 + 5, y1 + 2 * line, Fmt("B:%d", PackedBlue(frame)));
      canvas.TextOut(x1 + 5, y1 + 3 * line,
                     Fmt("Y:%d", GrayValue(PackedRed(frame), PackedGreen(frame), PackedBlue(frame))));
    }
  }
  log.SelectLast();
}
