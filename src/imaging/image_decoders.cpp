/*
 * Recognises PNG, JPEG, BMP and GIF data by their leading bytes and decodes the first three into
 * 24-bit blue, green, red pixel buffers. Each image's size is checked against a pixel limit shared
 * by all decoders before its buffer is allocated. The PNG and JPEG decoders own the codec state;
 * their callbacks find the decoder object through the codec's user pointer, store a message, and
 * return to Decode, which throws DecodeError. Formats they do not handle, such as CMYK JPEG or
 * compressed or non-24-bit BMP, yield a null buffer instead of an error, and GIF data is only read
 * through to prove it complete.
 */
#include "imaging/image_decoders.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include <QFile>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "imaging/image_file.h"

// The C codecs report errors by longjmp. Everything that lives across a
// setjmp is a member of a decoder object, never a local with a destructor,
// and the error is turned into an exception only after the jump has landed.

namespace {

// Read by CheckPixelLimit for every format; SetImagePixelLimit replaces it.
qint64 pixelLimit = kDefaultImagePixelLimit;

// Whole megapixels, rounded: 12,600,000 pixels gives "13".
QString Megapixels(qint64 pixels) { return QString::number(pixels / 1e6, 'f', 0); }

// The limit is checked before allocating, so an oversized header fails without trying to get the
// memory.
PixelBuffer NewDecodeBuffer(int width, int height) {
  CheckPixelLimit(width, height);
  PixelBuffer image = NewPixelBuffer(width, height);
  if (image.isNull())
    throw DecodeError(QStringLiteral("not enough memory for %1 x %2 pixels").arg(width).arg(height));
  return image;
}

// ---------------------------------------------------------------- PNG

class PngDecoder {
 public:
  explicit PngDecoder(QIODevice& device) : device_(device) {
    // Passing this as the error pointer lets OnError store its message in this object.
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &OnError, &OnWarning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngDecoder() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }

  PixelBuffer Decode() {
    if (!png_ || !info_) throw DecodeError(QStringLiteral("out of memory"));
    // Any png_error raised by the calls below lands here with message_ already set.
    if (setjmp(png_jmpbuf(png_))) throw DecodeError(message_);
    png_set_read_fn(png_, this, &OnRead);
    png_read_info(png_, info_);
    // The transforms must be set before png_read_update_info so that the row size checked next
    // reflects them.
    Start();
    const int passes = png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    // After the transforms every pixel should be three bytes; any other layout would overrun the
    // buffer's rows.
    if (png_get_rowbytes(png_, info_) != static_cast<size_t>(image_.width()) * 3)
      png_error(png_, "unexpected row layout");
    for (int pass = 0; pass < passes; ++pass) {
      // Each interlace pass reads every row again into the same buffer, and png_read_row merges
      // that pass's pixels into it.
      for (int y = 0; y < image_.height(); ++y) png_read_row(png_, image_.scanLine(y), nullptr);
    }
    png_read_end(png_, nullptr);
    return std::move(image_);
  }

 private:
  // Every colour type becomes 8-bit blue, green, red; transparency is
  // composed over black, rounded as the toolkit's premultiplication rounds.
  void Start() {
    const int width = static_cast<int>(png_get_image_width(png_, info_));
    const int height = static_cast<int>(png_get_image_height(png_, info_));
    image_ = NewDecodeBuffer(width, height);
    // Palettes, low bit depths and transparency chunks are expanded, 16-bit samples are scaled to
    // 8, grey becomes RGB, alpha is composed over black, and the channel order is reversed to
    // blue, green, red.
    png_set_expand(png_);
    png_set_scale_16(png_);
    png_set_gray_to_rgb(png_);
    png_color_16 black{};
    png_set_background_fixed(png_, &black, PNG_BACKGROUND_GAMMA_SCREEN, 0, PNG_FP_1);
    png_set_bgr(png_);
  }

  // A short read from the device becomes a libpng error, which returns through OnError.
  static void OnRead(png_structp png, png_bytep data, size_t length) {
    auto* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
    if (self->device_.read(reinterpret_cast<char*>(data), static_cast<qint64>(length)) !=
        static_cast<qint64>(length))
      png_error(png, "premature end of the PNG file");
  }
  static void OnError(png_structp png, png_const_charp message) {
    static_cast<PngDecoder*>(png_get_error_ptr(png))->message_ = QString::fromUtf8(message);
    // Jumps back to the setjmp in Decode; control never returns to libpng here.
    png_longjmp(png, 1);
  }
  // Warnings are ignored and decoding goes on.
  static void OnWarning(png_structp, png_const_charp) {}

  QIODevice& device_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  PixelBuffer image_;
  QString message_;
};

// ---------------------------------------------------------------- JPEG

// Warnings that mean the data is damaged: the decoder would go on and fill
// the rest with grey or garbage.
bool IsDamageWarning(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      return true;
    default:
      return false;
  }
}

class JpegDecoder {
 public:
  explicit JpegDecoder(QIODevice& device) : device_(device) {
    // The error manager is the first member of ErrorManager, so the callbacks can cast info->err
    // back to it and reach owner.
    info_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = &OnError;
    errors_.manager.emit_message = &OnMessage;
    errors_.owner = this;
  }
  ~JpegDecoder() {
    // Only a created decompressor may be destroyed; the flag stays false if LoadBytes or anything
    // before creation failed.
    if (created_) jpeg_destroy_decompress(&info_);
  }

  PixelBuffer Decode() {
    // Loaded before the setjmp, so a failure while reading the device is not inside the jump
    // region.
    LoadBytes();
    if (setjmp(jump_)) throw DecodeError(message_);
    jpeg_create_decompress(&info_);
    created_ = true;
    jpeg_mem_src(&info_, reinterpret_cast<const unsigned char*>(bytes_), static_cast<unsigned long>(size_));
    jpeg_read_header(&info_, TRUE);
    // CMYK and YCCK pictures are not converted; the caller gets a null buffer.
    if (info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK) return {};
    // Output in the buffer's own blue, green, red order, so scanlines are written straight into
    // its rows.
    info_.out_color_space = JCS_EXT_BGR;
    image_ = NewDecodeBuffer(static_cast<int>(info_.image_width), static_cast<int>(info_.image_height));
    jpeg_start_decompress(&info_);
    // One scanline per call, written to the row numbered by output_scanline before the call.
    while (info_.output_scanline < info_.output_height) {
      JSAMPROW row = image_.scanLine(static_cast<int>(info_.output_scanline));
      jpeg_read_scanlines(&info_, &row, 1);
    }
    jpeg_finish_decompress(&info_);
    return std::move(image_);
  }

 private:
  struct ErrorManager {
    jpeg_error_mgr manager;
    JpegDecoder* owner;
  };

  // The file is mapped where the system allows it, so that its bytes are not
  // copied next to the picture.
  void LoadBytes() {
    // Mapping is tried only for a QFile with a positive size; any other device, or a failed map,
    // falls back to reading everything into copy_.
    auto* file = qobject_cast<QFile*>(&device_);
    const qint64 size = device_.size();
    if (file && size > 0) {
      if (uchar* mapped = file->map(0, size)) {
        bytes_ = reinterpret_cast<const char*>(mapped);
        size_ = size;
        return;
      }
    }
    copy_ = device_.readAll();
    bytes_ = copy_.constData();
    size_ = copy_.size();
  }

  [[noreturn]] void Fail(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    message_ = QString::fromLocal8Bit(text);
    std::longjmp(jump_, 1);
  }
  static void OnError(j_common_ptr info) {
    reinterpret_cast<ErrorManager*>(info->err)->owner->Fail(info);
  }
  static void OnMessage(j_common_ptr info, int level) {
    // A negative level is a warning; damage warnings are turned into errors so that a broken file
    // is not shown with grey or garbage filling.
    if (level < 0 && IsDamageWarning(info->err->msg_code))
      reinterpret_cast<ErrorManager*>(info->err)->owner->Fail(info);
  }

  QIODevice& device_;
  jpeg_decompress_struct info_{};
  ErrorManager errors_{};
  bool created_ = false;
  std::jmp_buf jump_{};
  // Holds the bytes when the file could not be mapped, keeping them alive while bytes_ points into
  // them.
  QByteArray copy_;
  const char* bytes_ = nullptr;
  qint64 size_ = 0;
  PixelBuffer image_;
  QString message_;
};

// ---------------------------------------------------------------- BMP

uint32_t Le32(const QByteArray& b, int at) {
  // Little-endian: the bytes 36 00 00 00 give 54.
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t Le16(const QByteArray& b, int at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}

// The 14-byte file header followed by the 40-byte information header.
constexpr int kBmpHeaderBytes = 14 + 40;
constexpr uint32_t kBmpUncompressed = 0;
constexpr uint32_t kBmpBitFields = 3;

[[noreturn]] void ThrowBmpCut(qint64 has, qint64 needs) {
  throw DecodeError(QStringLiteral("premature end of the BMP file (%1 of %2 bytes)").arg(has).arg(needs));
}

// ---------------------------------------------------------------- GIF

int ReadGifBytes(GifFileType* gif, GifByteType* data, int length) {
  // UserData is the QIODevice handed to DGifOpen.
  return static_cast<int>(static_cast<QIODevice*>(gif->UserData)->read(reinterpret_cast<char*>(data), length));
}

}  // namespace

qint64 ImagePixelLimit() { return pixelLimit; }
// Zero or a negative count restores the default limit.
void SetImagePixelLimit(qint64 pixels) { pixelLimit = pixels > 0 ? pixels : kDefaultImagePixelLimit; }

void CheckPixelLimit(qint64 width, qint64 height) {
  if (width <= 0 || height <= 0)
    throw DecodeError(QStringLiteral("the image has no pixels (%1 x %2)").arg(width).arg(height));
  // The product is taken in 64 bits, so 100000 x 100000 = 10^10 is compared without overflow.
  if (width * height > pixelLimit)
    throw DecodeError(QStringLiteral("the image is %1 x %2 pixels (%3 MP), more than the limit of %4 pixels (%5 MP)")
                          .arg(width).arg(height).arg(Megapixels(width * height))
                          .arg(pixelLimit).arg(Megapixels(pixelLimit)));
}

bool IsPngData(const QByteArray& head) { return head.startsWith("\x89PNG\r\n\x1a\n"); }
bool IsJpegData(const QByteArray& head) { return head.startsWith("\xFF\xD8\xFF"); }
bool IsBmpData(const QByteArray& head) { return head.startsWith("BM"); }
bool IsGifData(const QByteArray& head) { return head.startsWith("GIF87a") || head.startsWith("GIF89a"); }

PixelBuffer DecodePng(QIODevice& device) { return PngDecoder(device).Decode(); }

PixelBuffer DecodeJpeg(QIODevice& device) { return JpegDecoder(device).Decode(); }

PixelBuffer DecodeBmp(QIODevice& device) {
  // peek leaves the device position unchanged; the rows are found by seeking to the data offset.
  const QByteArray header = device.peek(kBmpHeaderBytes);
  if (header.size() < kBmpHeaderBytes) ThrowBmpCut(device.size(), kBmpHeaderBytes);
  const qint64 dataOffset = Le32(header, 10);
  const qint64 width = static_cast<int32_t>(Le32(header, 18));
  const qint64 signedHeight = static_cast<int32_t>(Le32(header, 22));
  const int bitsPerPixel = Le16(header, 28);
  const uint32_t compression = Le32(header, 30);
  // A negative height marks rows stored from the top down; the size is its magnitude.
  const qint64 height = std::abs(signedHeight);
  // This also rejects a zero or negative width before it is used in the row arithmetic.
  CheckPixelLimit(width, height);
  if (compression != kBmpUncompressed && compression != kBmpBitFields) return {};  // run-length coded
  // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 * 4 = 12 bytes.
  const qint64 fileRowBytes = (width * bitsPerPixel + 31) / 32 * 4;
  const qint64 needed = dataOffset + fileRowBytes * height;
  // The length is checked before the pixel format is, so a truncated file reports an error even
  // when its format would give a null buffer.
  if (device.size() < needed) ThrowBmpCut(device.size(), needed);
  if (bitsPerPixel != 24 || compression != kBmpUncompressed) return {};

  PixelBuffer image = NewDecodeBuffer(static_cast<int>(width), static_cast<int>(height));
  // Each row is read straight into the buffer, so the buffer's row stride must equal the file's
  // padded row size.
  if (image.bytesPerLine() != fileRowBytes || !device.seek(dataOffset))
    throw DecodeError(QStringLiteral("unexpected row layout"));
  // Rows are stored from the bottom up unless the height is negative.
  for (int i = 0; i < height; ++i) {
    // For a bottom-up file (positive height) the first stored row goes to y = height - 1.
    const int y = signedHeight > 0 ? static_cast<int>(height) - 1 - i : i;
    if (device.read(reinterpret_cast<char*>(image.scanLine(y)), fileRowBytes) != fileRowBytes)
      ThrowBmpCut(device.pos(), needed);
  }
  return image;
}

void CheckGifComplete(QIODevice& device) {
  int error = 0;
  GifFileType* gif = DGifOpen(&device, &ReadGifBytes, &error);
  if (!gif) throw DecodeError(QStringLiteral("damaged GIF file: %1").arg(GifErrorString(error)));
  // The pixel limit applies only when both screen dimensions are positive.
  const bool screenFits = gif->SWidth > 0 && gif->SHeight > 0;
  QString reason;
  // A DecodeError from the limit check is caught so that the GIF handle is closed before it is
  // thrown again.
  try {
    if (screenFits) CheckPixelLimit(gif->SWidth, gif->SHeight);
    if (DGifSlurp(gif) != GIF_OK) reason = QStringLiteral("damaged GIF file: %1").arg(GifErrorString(gif->Error));
  } catch (const DecodeError& e) {
    reason = e.Reason();
  }
  DGifCloseFile(gif, &error);
  if (!reason.isEmpty()) throw DecodeError(reason);
  // Rewound so the caller can decode the data from its start.
  device.seek(0);
}
