#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

#include "imaging/pixel_buffer.h"

// The most bytes an SVG drawing may have once unpacked: a packed ".svgz" of
// a few megabytes can unpack to gigabytes.
constexpr qint64 kMaxSvgBytes = qint64{64} << 20;

// Reads an SVG drawing from a regular file, unpacking a gzip-packed one
// (".svgz") up to kMaxSvgBytes. Every reference to another file (an "href"
// that is neither "#..." inside the drawing nor "data:...") is removed, so
// rendering the drawing opens no other file. Throws SnipviewError naming
// the file with the reason.
QByteArray ReadSvgDocument(const QString& fileName);

// The drawing's own size; throws SnipviewError when it is not a readable
// drawing or has no size.
QSize SvgDrawingSize(const QString& fileName, const QByteArray& document);

// Renders the drawing scaled into a W x H buffer filled with |background|
// first. A size above the pixel limit is refused (SnipviewError) before any
// pixel memory is taken.
PixelBuffer RenderSvgDrawing(const QString& fileName, const QByteArray& document, QSize size,
                             const QColor& background = Qt::black);
