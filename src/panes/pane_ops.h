#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include "imaging/buffer_ops.h"
#include "panes/image_pane.h"
#include "imaging/pixel_buffer.h"

// Converts the pane's picture of any format to a 24-bit buffer of the same
// size and repaints.
void NormalizeTo24Bit(ImagePane& pane);

// Loads an image file into the pane at zoom 1.0 as a 24-bit buffer. False
// when the file does not exist (the pane is unchanged); throws SnipviewError
// with the codec's message when it cannot be decoded (the pane is unchanged).
bool LoadImageFile(const QString& fileName, ImagePane& pane);

// Writes the pane's buffer in the format chosen by the extension (see
// WritePixelBuffer); throws SnipviewError when it cannot be written.
bool SaveImageFile(const QString& fileName, const ImagePane& pane, int jpegQuality);

// The target's buffer becomes a copy of the source's; its displayed size is
// not changed.
void ClonePane(const ImagePane& source, ImagePane& target);

// The target's buffer becomes CropBuffer(source, ...) and its displayed size
// the rectangle's size; an empty rectangle (w < 1 or h < 1) does nothing.
// Source and target may be the same pane.
void CropToPane(const ImagePane& source, ImagePane& target, int x1, int y1, int x2, int y2);

// The buffer becomes W x H pixels of one colour.
void FillPane(ImagePane& pane, int width, int height, PackedColor color);

// The mask pane becomes a blank (white), transparent overlay of the main
// pane's buffer and displayed size, with a red pen.
void ResetMaskPane(const ImagePane& mainPane, ImagePane& maskPane);

// Scales the pane to fill 98 % of the limiting side of its scroll box and
// scrolls the box home; returns the new zoom rate (1.0, with nothing changed,
// for an empty buffer or a box without size).
double FitPaneInBox(ImagePane& pane);

// Shows the buffer at zoom 1.0 and leaves stretch on for later zooming.
void ShowActualSize(ImagePane& pane);

// Auto-size on, stretch off, and left so.
void SetAutoSizeMode(ImagePane& pane);

// Zooms the pane by one wheel step (x1.1 or /1.1, rate kept within 0.1..10)
// around the mouse point (screen coordinates), so that the buffer point under
// the mouse stays under it. False, with nothing changed, when the mouse is
// outside the box's client area.
bool WheelZoomPane(int delta, QPoint mouseScreen, ScrollBox& box, ImagePane& pane,
                   double& rate, int bufferWidth, int bufferHeight);

// Rectangle outline (x1..x2-1, y1..y2-1) with a clear brush; the pen width
// goes back to 1 afterwards.
void DrawRect(ImagePane& pane, int x1, int y1, int x2, int y2, PackedColor color, int penWidth);
// Rectangle outline in red with a clear brush and the current pen width.
void DrawRedRect(ImagePane& pane, int x1, int y1, int x2, int y2);
// Closed polyline through the four corners; pen width 1 and solid style
// afterwards.
void DrawRectOutline(ImagePane& pane, int x1, int y1, int x2, int y2, PackedColor color,
                     int penWidth, Qt::PenStyle penStyle);
// Red diagonal cross from corner to corner.
void DrawCross(ImagePane& pane, int x1, int y1, int x2, int y2);
// The same cross with a colour and pen width (the width is left as set).
void DrawCrossColored(ImagePane& pane, int x1, int y1, int x2, int y2, PackedColor color,
                      int penWidth);
