/*
 * Runs the chart routines that work on raw pixel buffers against the window's image panes. The
 * bound search first makes the pane 24-bit, and painting a reference chart is followed by a redraw
 * of the pane whether or not it succeeded. Patch marks and the sampling-box overlay go onto the
 * mask pane through its canvas, with frame widths, font sizes and line spacing scaled from the
 * cell size. The overlay reads the layout and each patch's RGB and L*a*b* references from the
 * settings file, reporting through the result log.
 */
#include "app/colourchart/chart_panes.h"

#include "base/numbers.h"
#include "colour/conversions.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"

namespace {

// The overlay's text colour on dark reference colours.
constexpr PackedColor kOverlayLightText = PackColor(250, 250, 250);

}  // namespace

ChartBounds FindChartBounds(ImagePane& pane) {
  // The conversion changes the pane itself, not a copy.
  NormalizeTo24Bit(pane);
  return FindChartBounds(pane.Buffer());
}


void DrawPatchMarks(ImagePane& maskPane, const ChartPatch& p, int cellWidth, int cellHeight) {
  if (p.reference)
    DrawRect(maskPane, p.x1 - 10, p.y1 - 10, p.x2 + 10, p.y2 + 10, p.frameColour, cellWidth / 15);
  DrawRect(maskPane, p.x1, p.y1, p.x2, p.y2, p.markColour, 2);
  // Text is written only when both figures are present.
  if (!p.e00 || !p.c00) return;
  PaneCanvas& canvas = maskPane.Canvas();
  canvas.pen.color = p.markColour;
  canvas.brush.style = BrushStyle::Clear;
  // A cell narrower than 20 pixels would give size 0, so the canvas keeps its previous font size.
  if (cellWidth / 20 > 0) canvas.font.setPointSize(cellWidth / 20);
  canvas.TextOut(p.x1 + 5, p.y1, Fmt("E00 = %3.2f ", *p.e00));
  canvas.TextOut(p.x1 + 5, p.y1 + cellHeight / 10, Fmt("C00 = %3.2f  ", *p.c00));
}

bool DrawRefChart(ImagePane& pane, const QString& file, const QString& section, ResultLog& log) {
  const bool painted = DrawRefChart(pane.Buffer(), file, section, log);
  // The pane is redrawn even when nothing was painted.
  pane.Changed();
  return painted;
}


void DrawChartOverlay(const ImagePane& mainPane, ImagePane& maskPane, const QString& file, ResultLog& log) {
  // The mask is reset first so the overlay is drawn on a fresh copy sized to the main pane.
  ResetMaskPane(mainPane, maskPane);
  const ChartLayout layout = ReadChartLayout(file, log, ChartLayoutUse::Overlay);
  // Cells divide the whole image with no margins, for example 1800*1200 with 6 columns and 4 rows
  // gives 300*300 cells; remainder pixels on the right and bottom belong to no cell.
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
      // Patches are numbered row by row at six per row, so row 1, column 0 is patch 7.
      const int n = 6 * i + j + 1;
      const int cx = cw / 2 + j * cw;
      const int cy = ch / 2 + i * ch;
      // |border| is a fraction of the cell: with cw 300 and border 0.25 the box of column 0 has
      // centre 150 and runs from x 75 to 225.
      const double halfWidth = cw * static_cast<double>(layout.border);
      const double halfHeight = ch * static_cast<double>(layout.border);
      const auto x1 = static_cast<int>(Round(cx - halfWidth));
      const auto y1 = static_cast<int>(Round(cy - halfHeight));
      const auto x2 = static_cast<int>(Round(cx + halfWidth));
      const auto y2 = static_cast<int>(Round(cy + halfHeight));

      ReadRefRgb(file, kColorChecker0, log, n, colour);
      // Channel sum 0..765; a colour summing to 600 or less counts as dark and gets the light text
      // colour.
      const int s = PackedRed(colour) + PackedGreen(colour) + PackedBlue(colour);
      // The patch's L*a*b* reference where it has a valid one, else its sRGB.
      TCIE_Lab lab = RgbToLab(
          TRGBGray_double{double(PackedRed(colour)), double(PackedGreen(colour)), double(PackedBlue(colour)), 0});
      TCIE_Lab reference;
      // A valid L*a*b* reference overrides the value derived from sRGB, so the frame and the
      // printed R, G and B come from that reference.
      if (ReadRefLab(file, kReferenceLabSection, log, n, reference)) lab = reference;
      const PackedColor frame = LabToColor(lab);
      // The frame sits 10 pixels outside the sampling box, as in DrawPatchMarks, with width cw /
      // 15.
      DrawRect(maskPane, x1 - 10, y1 - 10, x2 + 10, y2 + 10, frame, cw / 15);

      canvas.brush.style = BrushStyle::Clear;
      SetFontSize(canvas.font, cw / 20);
      canvas.pen.color = s <= 600 ? kOverlayLightText : clBlack;
      // Four text lines (R, G, B, Y) are a tenth of the cell height apart, so they fit in 40% of
      // the cell.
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
