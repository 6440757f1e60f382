/*
 * Reads, unpacks and renders SVG drawings: ReadSvgDocument returns the drawing's bytes with
 * external file references removed, and SvgDrawingSize and RenderSvgDrawing each take those bytes
 * and parse them again with their own QSvgRenderer. Reading is capped at kMaxSvgBytes both before
 * and after unpacking. Every failure, including a parse error in the rewrite and a size over the
 * pixel limit, leaves through ThrowSvgError as one SnipviewError that names the file and the
 * reason.
 */
#include "imaging/svg_file.h"

#include <zlib.h>

#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "base/error.h"
#include "base/file_access.h"
#include "imaging/image_decoders.h"

namespace {

[[noreturn]] void ThrowSvgError(const QString& fileName, const QString& reason) {
  throw SnipviewError(QStringLiteral("Cannot load image \"%1\": %2").arg(fileName, reason));
}

// Only the leading signature is checked; a file that starts with it but is not valid gzip fails
// later, in Gunzip.
bool IsGzip(const QByteArray& bytes) { return bytes.startsWith("\x1f\x8b"); }

// Unpacks gzip data, refusing more than kMaxSvgBytes; empty with |reason|
// on failure.
QByteArray Gunzip(const QByteArray& packed, QString& reason) {
  z_stream stream{};
  // 16 + MAX_WBITS makes zlib expect a gzip header and trailer rather than a zlib or raw stream.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
    reason = QStringLiteral("cannot unpack the drawing");
    return {};
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
  stream.avail_in = static_cast<uInt>(packed.size());
  QByteArray unpacked;
  // Each inflate call writes at most one 64 KiB chunk, so the size cap is checked after every
  // chunk and the result can pass it by less than one chunk before the loop stops.
  char chunk[1 << 16];
  int status = Z_OK;
  // Z_STREAM_END ends the loop normally. Z_BUF_ERROR means no progress was possible because the
  // input ran out before the end of the stream.
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    unpacked.append(chunk, static_cast<qsizetype>(sizeof chunk - stream.avail_out));
    // The size check comes first, so an oversized result is reported as too large even if the
    // stream is also damaged.
    if (unpacked.size() > kMaxSvgBytes) {
      reason = QStringLiteral("the drawing unpacks to more than %1 MB").arg(kMaxSvgBytes >> 20);
    } else if (status == Z_BUF_ERROR) {
      reason = QStringLiteral("the packed drawing is cut short");
    } else if (status != Z_OK && status != Z_STREAM_END) {
      reason = QStringLiteral("the packed drawing is damaged (%1)")
                   .arg(QString::fromLatin1(stream.msg ? stream.msg : "bad data"));
    }
    if (!reason.isEmpty()) break;
  }
  inflateEnd(&stream);
  // A valid gzip of an empty file also unpacks to nothing, so callers must test |reason|, not
  // emptiness.
  return reason.isEmpty() ? unpacked : QByteArray();
}

bool IsExternalReference(const QXmlStreamAttribute& attribute) {
  // name() is the local name, so both xlink:href and a plain href count, whatever their prefix.
  if (attribute.name() != u"href") return false;
  const QString value = attribute.value().toString().trimmed();
  // The value is trimmed so leading spaces cannot hide a "#". Relative paths, absolute paths and
  // URLs are all removed.
  return !value.startsWith(u'#') && !value.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive);
}

// The drawing again, token by token, without the attributes that name other
// files.
QByteArray WithoutExternalReferences(const QString& fileName, const QByteArray& document) {
  QXmlStreamReader reader(document);
  QByteArray cleaned;
  QXmlStreamWriter writer(&cleaned);
  while (!reader.atEnd()) {
    reader.readNext();
    // Every token except a start element is copied as it is. An Invalid token marks the parse
    // error, which is reported after the loop.
    if (reader.tokenType() != QXmlStreamReader::StartElement) {
      if (reader.tokenType() != QXmlStreamReader::Invalid) writer.writeCurrentToken(reader);
      continue;
    }
    // Start elements are rebuilt by hand so their attributes can be filtered; their end elements
    // pass through writeCurrentToken.
    writer.writeStartElement(reader.namespaceUri().toString(), reader.name().toString());
    for (const QXmlStreamNamespaceDeclaration& ns : reader.namespaceDeclarations())
      writer.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
    for (const QXmlStreamAttribute& attribute : reader.attributes()) {
      if (!IsExternalReference(attribute)) writer.writeAttribute(attribute);
    }
  }
  // On malformed XML the reader stops at the error, and the partly written output is dropped.
  if (reader.hasError())
    ThrowSvgError(fileName, QStringLiteral("not a readable SVG drawing (%1)").arg(reader.errorString()));
  return cleaned;
}

}  // namespace

QByteArray ReadSvgDocument(const QString& fileName) {
  QByteArray bytes;
  QString reason;
  // The packed file is also held to kMaxSvgBytes when it is read.
  if (!ReadRegularFile(fileName, kMaxSvgBytes, bytes, reason)) ThrowSvgError(fileName, reason);
  if (IsGzip(bytes)) {
    bytes = Gunzip(bytes, reason);
    if (!reason.isEmpty()) ThrowSvgError(fileName, reason);
  }
  // Plain and unpacked drawings both go through the reference removal.
  return WithoutExternalReferences(fileName, bytes);
}

QSize SvgDrawingSize(const QString& fileName, const QByteArray& document) {
  QSvgRenderer svg(document);
  if (!svg.isValid()) ThrowSvgError(fileName, QStringLiteral("not a readable SVG drawing"));
  const QSize size = svg.defaultSize();
  // A drawing whose declared size is zero or negative in either direction cannot be rendered at
  // its own size.
  if (size.width() <= 0 || size.height() <= 0)
    ThrowSvgError(fileName, QStringLiteral("the SVG drawing has no size"));
  return size;
}

PixelBuffer RenderSvgDrawing(const QString& fileName, const QByteArray& document, QSize size,
                             const QColor& background) {
  try {
    // CheckPixelLimit's DecodeError is turned into SnipviewError, so callers catch one exception
    // type.
    CheckPixelLimit(size.width(), size.height());
  } catch (const DecodeError& error) {
    ThrowSvgError(fileName, error.Reason());
  }
  QSvgRenderer svg(document);
  if (!svg.isValid()) ThrowSvgError(fileName, QStringLiteral("not a readable SVG drawing"));
  PixelBuffer canvas = NewPixelBuffer(size.width(), size.height());
  if (canvas.isNull()) ThrowSvgError(fileName, QStringLiteral("not enough memory"));
  canvas.fill(background);
  QPainter painter(&canvas);
  // The drawing is scaled to fill |size|, which need not match SvgDrawingSize.
  svg.render(&painter, QRectF(0, 0, size.width(), size.height()));
  return canvas;
}
