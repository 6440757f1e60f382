/*
 * Reads the ColorChecker layouts and reference colours from INI sections of the settings file and
 * paints a reference chart from them. Every reader resolves the file through ReferenceFileName; a
 * missing file logs "file not exists!" and yields false, while a file that exists but cannot be
 * opened throws SettingsError. Layout keys pass through CheckedInteger or CheckedDecimal: the text
 * is read, converted with a default where it is no number, then checked against a Range.
 * ReadChartLayout reads each key through ReadRefString, which reopens the file and logs a line per
 * key, so a throw comes after the lines already logged.
 */
#include "colourchart/chart_reference.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <optional>

#include "base/error.h"
#include "base/file_access.h"
#include "base/ini_file.h"
#include "base/settings_location.h"
#include "base/numbers.h"
#include "colour/conversions.h"

namespace {

// The text colour of the painted labels: the light grey of a button face.
constexpr PackedColor kButtonFace = PackColor(240, 240, 240);

// A settings file that exists must be readable.
void RequireReadable(const QString& path) {
  // A missing file passes this check; only a file that exists but cannot be opened throws.
  if (!IsRegularFile(path)) return;
  QFile file;
  QString reason;
  if (!OpenRegularFileForReading(path, file, reason))
    throw SettingsError(QStringLiteral("Cannot read the settings file \"%1\": %2").arg(path, reason));
}

// The reference file the readers open, or nothing, with "file not exists!"
// logged, when it is missing. A file that exists but cannot be read is an
// error: reading it as empty would measure against made-up references.
std::optional<IniFile> OpenReference(const QString& file, ResultLog& log) {
  const QString path = ReferenceFileName(file);
  // Existence is tested before RequireReadable, so a missing file only logs and gives nothing
  // instead of throwing.
  if (!IsRegularFile(path)) {
    log.Append(kFileNotExists);
    return std::nullopt;
  }
  RequireReadable(path);
  return IniFile(path);
}

// ColourKey(3, "_R") gives "3_R".
QString ColourKey(int n, const char* channel) { return QString::number(n) + channel; }

// A byte as a colour conversion keeps it: the low 8 bits.
int LowByte(int64_t value) { return static_cast<int>(value & 255); }

// Empty text from a missing key also gets the fallback, so an absent key reads as its default.
int IntegerOr(const QString& text, int fallback) {
  int value = 0;
  return ParseInt32(text, value) ? value : fallback;
}

double DecimalOr(const QString& text, double fallback) {
  double value = 0;
  return ParseDouble(text, value) ? value : fallback;
}

// The allowed values of a layout key, and the words that name them.
struct Range {
  double low;
  double high;
  // When false the low bound is excluded, so "border=0" is refused while 0.5 passes.
  bool lowIncluded;
  const char* words;
};

constexpr int kMostPaintedCells = 64;  // columns or rows of a painted grid
constexpr Range kMeasuredColumns{1, 6, true, "an integer from 1 to 6"};
constexpr Range kMeasuredRows{1, 4, true, "an integer from 1 to 4"};
constexpr Range kPaintedCells{1, kMostPaintedCells, true, "an integer from 1 to 64"};
constexpr Range kSamplingBorder{0, 0.5, false, "more than 0 and at most 0.5"};
constexpr Range kPaintedGap{0, 0.9, true, "from 0 to 0.9"};
constexpr Range kOffset{0, 0.45, true, "from 0 to 0.45"};
constexpr Range kTextSize{0, 1, true, "from 0 to 1"};

// A layout value read from |section|; SettingsError naming section, key and
// text when it lies outside |range|.
template <typename T>
T InRange(T value, const Range& range, const QString& section, const QString& key, const QString& text) {
  // Compared as double so integer and decimal keys share one check; NaN fails both comparisons and
  // throws.
  const auto v = static_cast<double>(value);
  const bool above = range.lowIncluded ? v >= range.low : v > range.low;
  // For "color X=7" measured against kMeasuredColumns, 7 <= 6 fails and the message reads:
  // settings [color checker0] color X=7: "color X" must be an integer from 1 to 6.
  if (!(above && v <= range.high))
    throw SettingsError(QStringLiteral("settings [%1] %2=%3: \"%2\" must be %4")
                            .arg(section, key, text, QString::fromLatin1(range.words)));
  return value;
}

// A layout key's text as |read| gives it, converted (the fallback where it
// is no number) and checked against its range.
template <typename Read>
int CheckedInteger(const Read& read, const QString& section, const QString& key, int fallback,
                   const Range& range) {
  // The raw text is kept for the message; text that is no number becomes the fallback, which lies
  // within every range here, so it never throws.
  const QString text = read(key);
  return InRange(IntegerOr(text, fallback), range, section, key, text);
}

template <typename Read>
double CheckedDecimal(const Read& read, const QString& section, const QString& key, double fallback,
                      const Range& range) {
  const QString text = read(key);
  return InRange(DecimalOr(text, fallback), range, section, key, text);
}

}  // namespace

void SetFontSize(QFont& font, int size) {
  if (size > 0) font.setPointSize(size);
}

QString ReferenceFileName(const QString& file) {
  if (!file.isEmpty()) return file;
  return ProgramSettingsFiles(QCoreApplication::applicationFilePath()).settingsPath;
}

bool ReadRefLab(const QString& file, const QString& section, ResultLog& log, int n, TCIE_Lab& lab) {
  const std::optional<IniFile> ini = OpenReference(file, log);
  if (!ini) return false;
  const QString number = QString::number(n);
  // The -1 defaults make a missing "L" key fail the L > 0 test below; a, b and L are written into
  // |lab| even when false is returned.
  lab.L = static_cast<float>(ini->ReadFloat(section, "L" + number, -1));
  lab.a = static_cast<float>(ini->ReadFloat(section, "a" + number, -1));
  lab.B = static_cast<float>(ini->ReadFloat(section, "b" + number, -1));
  // Written as a negation so a NaN L is refused too.
  if (!(lab.L > 0)) return false;
  log.Append(Fmt("ref_Lab_%d = %6.2f,%6.2f,%6.2f", n, lab.L, lab.a, lab.B));
  return true;
}

bool ReadRefString(const QString& file, const QString& section, ResultLog& log, const QString& key,
                   QString& text) {
  const std::optional<IniFile> ini = OpenReference(file, log);
  if (!ini) return false;
  text = ini->ReadString(section, key, QString());
  // Logged even when the key is absent, as "key =" with nothing after it.
  log.Append(key + " =" + text);
  return !text.isEmpty();
}

bool ReadRefRgb(const QString& file, const QString& section, ResultLog& log, int n, PackedColor& colour) {
  const std::optional<IniFile> ini = OpenReference(file, log);
  // A missing section returns false without a line.
  if (!ini || !ini->SectionExists(section)) return false;
  const int r = ini->ReadInteger(section, ColourKey(n, "_R"), -1);
  const int g = ini->ReadInteger(section, ColourKey(n, "_G"), -1);
  const int b = ini->ReadInteger(section, ColourKey(n, "_B"), -1);
  if (r < 0 || g < 0 || b < 0) return false;
  // The log below shows the raw numbers while the colour keeps the low byte: 300 is logged as 300
  // but stored as 44.
  colour = PackColor(LowByte(r), LowByte(g), LowByte(b));
  log.Append(Fmt("ref_RGB_%d=  %6d,%6d, %6d", n, r, g, b));
  return true;
}

RefChartGeometry ReadRefChartGeometry(const QString& file, const QString& section, int width, int height) {
  const QString path = ReferenceFileName(file);
  RequireReadable(path);
  const IniFile ini(path);
  // An absent key reads as empty text, so the defaults passed below apply.
  const auto read = [&](const QString& key) { return ini.ReadString(section, key, QString()); };
  RefChartGeometry g;
  g.columns = CheckedInteger(read, section, "color X", 6, kPaintedCells);
  g.rows = CheckedInteger(read, section, "color Y", 4, kPaintedCells);
  const double border = CheckedDecimal(read, section, "border", 0.1, kPaintedGap);
  const double textSize = CheckedDecimal(read, section, "text size", 0.1, kTextSize);
  // For a 600 x 400 buffer with 6 columns, 4 rows, border 0.1 and text size 0.1: w0 = 100, gap =
  // 10, fontSize = 10, cellWidth = trunc(590 / 6) = 98, cellHeight = trunc(390 / 4) = 97.
  const auto w0 = Trunc(static_cast<double>(width) / g.columns);
  g.gap = static_cast<int>(Trunc(static_cast<double>(w0) * border));
  g.fontSize = static_cast<int>(Round(textSize * static_cast<double>(w0)));
  g.cellWidth = static_cast<int>(Trunc(static_cast<double>(width - g.gap) / g.columns));
  g.cellHeight = static_cast<int>(Trunc(static_cast<double>(height - g.gap) / g.rows));
  // Not range-checked: any nonzero integer turns the labels on.
  g.showText = ini.ReadInteger(section, "text", 0) != 0;
  return g;
}

bool DrawRefChart(PixelBuffer& buffer, const QString& file, const QString& section, ResultLog& log) {
  // Filled before anything can fail, so every false return or throw leaves a black buffer.
  buffer.fill(Qt::black);
  const std::optional<IniFile> ini = OpenReference(file, log);
  if (!ini || !ini->SectionExists(section)) return false;
  // The geometry is read from the same resolved file, which it opens again.
  const RefChartGeometry g = ReadRefChartGeometry(ini->Path(), section, buffer.width(), buffer.height());

  QPainter painter(&buffer);
  painter.setRenderHint(QPainter::Antialiasing, false);
  QFont font = painter.font();
  SetFontSize(font, g.fontSize);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  int n = 0;
  // n counts on across rows, so with a grid other than 6 columns the numbers differ from the
  // measurement's 6 * row + column + 1: with 8 columns the first patch of row two is 9.
  for (int i = 0; i < g.rows; ++i) {
    for (int j = 0; j < g.columns; ++j) {
      ++n;
      // Each value is rounded before keeping its low byte, so 255.6 becomes 256 and then 0.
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
        // The label starts one pixel below its cell; the baseline is moved down by the ascent
        // because drawText places text by its baseline, and the black box first covers the label's
        // full advance and height.
        const QPoint at(x + g.gap, y + g.cellHeight + 1);
        painter.fillRect(QRect(at, QSize(metrics.horizontalAdvance(label), metrics.height())), Qt::black);
        painter.setPen(ToQColor(kButtonFace));
        painter.drawText(QPoint(at.x(), at.y() + metrics.ascent()), label);
      }
    }
  }
  return true;
}

ChartLayout ReadChartLayout(const QString& file, ResultLog& log, ChartLayoutUse use) {
  const bool measuring = use == ChartLayoutUse::Measurement;
  // Each key through ReadRefString: one "%s =%s" line each.
  const auto read = [&](const QString& key) {
    QString text;
    ReadRefString(file, kColorChecker0, log, key, text);
    return text;
  };
  ChartLayout layout;
  // The measurement is held to 1..6 columns and 1..4 rows, the overlay to 1..64 each; "border" has
  // the same range for both.
  layout.columns = CheckedInteger(read, kColorChecker0, "color X", 6, measuring ? kMeasuredColumns : kPaintedCells);
  layout.rows = CheckedInteger(read, kColorChecker0, "color Y", 4, measuring ? kMeasuredRows : kPaintedCells);
  layout.border = static_cast<float>(CheckedDecimal(read, kColorChecker0, "border", 0.3333, kSamplingBorder));
  // The overlay keeps the default offsets and logs no lines for them.
  if (measuring) {
    layout.offsetX = CheckedDecimal(read, kColorChecker0, "offset x", 0.02, kOffset);
    layout.offsetY = CheckedDecimal(read, kColorChecker0, "offset y", 0.04, kOffset);
  }
  return layout;
}
