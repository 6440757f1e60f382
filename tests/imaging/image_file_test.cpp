/*
 * Tests reading and writing picture files as 24-bit buffers and loading them into an ImagePane.
 * The extension picks the written format; a write either replaces the target whole or leaves it
 * and its folder untouched. Links, FIFOs, folders and devices are refused by name. Undecodable,
 * cut or oversized files raise an error naming the file, and SVG input is bounded in size and
 * draws no referenced files. Pictures come from generators or hand-built PNG bytes, go out through
 * WritePixelBuffer or the toolkit's writers, and come back through ReadPixelBuffer, ReadPicture or
 * LoadImageFile for comparison, with a per-channel tolerance for lossy formats. The pixel limit is
 * shared state, so the test that changes it restores the default before it ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/file_access.h"
#include "imaging/image_file.h"
#include "panes/image_pane.h"
#include "panes/pane_ops.h"
#include "imaging/svg_file.h"
#include "imaging/pixel_buffer.h"
#include "test_support.h"

namespace {

// 17 x 11 pixels (rows of 51 bytes, so padded), 187 colours that change
// smoothly: few enough for a GIF palette, smooth enough for JPEG.
PixelBuffer SmoothPicture() {
  PixelBuffer buffer = NewPixelBuffer(17, 11);
  for (int y = 0; y < buffer.height(); ++y)
    for (int x = 0; x < buffer.width(); ++x)
      Row(buffer, y)[x] = UnpackTriple(PackColor(x * 15, y * 25, 128 + (x - y) * 4));
  return buffer;
}

// 64 x 64 pixels of pseudo-random colours: a PNG of it is large enough to be
// cut in the middle of its image data.
PixelBuffer NoisePicture() {
  PixelBuffer buffer = NewPixelBuffer(64, 64);
  // A fixed seed gives the same noise on every run, so file sizes and cut points are repeatable.
  uint32_t state = 12345;
  for (int y = 0; y < buffer.height(); ++y)
    for (int x = 0; x < buffer.width(); ++x) {
      state = state * 1664525u + 1013904223u;
      // The top 24 bits of the 32-bit state become the packed colour; the low bits of this kind of
      // generator vary least.
      Row(buffer, y)[x] = UnpackTriple(static_cast<PackedColor>(state >> 8));
    }
  return buffer;
}

PixelBuffer Filled(int width, int height, PackedColor color) {
  PixelBuffer buffer = NewPixelBuffer(width, height);
  buffer.fill(ToQColor(color));
  return buffer;
}

// The largest difference of one channel between two buffers of one size.
int MaxChannelDifference(const PixelBuffer& a, const PixelBuffer& b) {
  // Walks a's size, so b must be at least as large; callers check the sizes first.
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const RGBTriple p = Row(a, y)[x];
      const RGBTriple q = Row(b, y)[x];
      worst = std::max({worst, std::abs(p.red - q.red), std::abs(p.green - q.green),
                        std::abs(p.blue - q.blue)});
    }
  return worst;
}

QStringList FolderEntries(const QString& path) {
  // Hidden and system entries are included so that a temporary file left behind by a write would
  // show; the . and .. entries are not.
  return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                              QDir::NoDotAndDotDot);
}

bool StartsWithAny(const QByteArray& bytes, const std::vector<QByteArray>& magics) {
  return std::any_of(magics.begin(), magics.end(),
                     [&](const QByteArray& magic) { return bytes.startsWith(magic); });
}

// ---------------------------------------------------------------------------
// Writing.

TEST(WritePixelBufferTest, ExtensionChoosesTheFileFormat) {
  const QByteArray kPng("\x89PNG\r\n\x1a\n", 8);
  const QByteArray kJpeg("\xFF\xD8\xFF", 3);
  const QByteArray kBmp("BM");
  struct Case {
    const char* name;
    std::vector<QByteArray> magics;  // the file starts with one of these
    int tolerance;                   // per channel on reading back
  };
  const Case cases[] = {
      {"shot.png", {kPng}, 0},
      {"SHOT.PNG", {kPng}, 0},
      {"shot.jpg", {kJpeg}, 16},
      {"shot.gif", {"GIF89a", "GIF87a"}, 0},
      {"shot.tiff", {QByteArray("II*\0", 4), QByteArray("MM\0*", 4)}, 0},
      {"shot.bmp", {kBmp}, 0},
      {"shot.BMP", {kBmp}, 0},
      {"shot.jpeg", {kJpeg}, 16},
      {"shot.tif", {QByteArray("II*\0", 4), QByteArray("MM\0*", 4)}, 0},
      {"shot.webp", {"RIFF"}, 32},
      {"shot.xyz", {kBmp}, 0},
      {"shot", {kBmp}, 0},
  };
  const PixelBuffer picture = SmoothPicture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const QString path = folder.Path(c.name);
    // Quality 95 throughout; only the lossy formats depend on it.
    WritePixelBuffer(path, picture, 95);

    const QByteArray bytes = ReadFileBytes(path);
    // Prints the first eight bytes in hex when the signature does not match.
    EXPECT_TRUE(StartsWithAny(bytes, c.magics)) << "starts with " << bytes.left(8).toHex().data();
    const PixelBuffer back = ReadPixelBuffer(path);
    ASSERT_EQ(back.size(), picture.size());
    // Whatever the file format, reading back always gives the 24-bit layout.
    EXPECT_EQ(back.format(), kPixelFormat);
    if (c.tolerance == 0)
      EXPECT_EQ(back, picture);
    else
      EXPECT_LE(MaxChannelDifference(back, picture), c.tolerance);
  }
}

TEST(WritePixelBufferTest, JpegQualityGovernsTheFileSize) {
  TempFolder folder;
  const PixelBuffer picture = NoisePicture();
  qint64 previous = 0;
  // Noise compresses poorly, so each higher quality gives a clearly larger file; previous starts
  // at 0 so the first size only has to be positive.
  for (const int quality : {10, 50, 95}) {
    const QString path = folder.Path(QString("q%1.jpg").arg(quality));
    WritePixelBuffer(path, picture, quality);
    const qint64 size = QFileInfo(path).size();
    EXPECT_GT(size, previous) << "quality " << quality;
    previous = size;
  }
}

TEST(WritePixelBufferTest, ReplacesAnExistingFileCompletely) {
  TempFolder folder;
  const PixelBuffer picture = SmoothPicture();
  WritePixelBuffer(folder.Path("fresh.png"), picture, 95);
  // The old file is longer than the new one, so left-over bytes would show.
  const QString path = folder.WriteFile("shot.png", QByteArray(20000, 'x'));

  WritePixelBuffer(path, picture, 95);

  // The replaced file must be byte-for-byte a fresh write, with none of the 20000 old bytes left
  // over.
  EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(folder.Path("fresh.png")));
  EXPECT_EQ(ReadPixelBuffer(path), picture);
}

TEST(WritePixelBufferTest, FailureThrowsNamingThePathAndLeavesNothingBehind) {
  struct Case {
    const char* name;
    // Prepares the folder and returns the path to write to.
    std::function<QString(const TempFolder&)> prepare;
  };
  const Case cases[] = {
      {"path in a missing folder",
       [](const TempFolder& folder) { return folder.Path("missing/shot.png"); }},
      {"path of a folder",
       [](const TempFolder& folder) {
         QDir().mkdir(folder.Path("pictures.bmp"));
         return folder.Path("pictures.bmp");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const QString path = c.prepare(folder);
    // Taken before the write so that any temporary file left behind changes the listing.
    const QStringList before = FolderEntries(folder.Path(""));

    const auto message = ErrorMessageOf([&] { WritePixelBuffer(path, SmoothPicture(), 95); });

    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find(path.toStdString()), std::string::npos) << *message;
    EXPECT_EQ(FolderEntries(folder.Path("")), before);
    // In the folder case the path must still be a folder, not replaced by a file.
    EXPECT_FALSE(QFileInfo(path).isFile());
  }
}

// The temporary file beside the target must fit wherever the target does:
// a name of the longest length a folder holds (255 bytes) is written.
TEST(WritePixelBufferTest, TheLongestFileNameIsWritten) {
  TempFolder folder;
  // Both names are 255 bytes: 251 + 4 and 247 + 8.
  for (const QString& name : {QString(251, 'n') + ".png", QString(247, 'n') + ".png.inf"}) {
    SCOPED_TRACE(name.size());
    const QString path = folder.Path(name);
    WritePixelBuffer(path, SmoothPicture(), 95);
    EXPECT_EQ(ReadPixelBuffer(path), SmoothPicture());
    // The second write goes through the replacing path with the same long name.
    WritePixelBuffer(path, SmoothPicture(), 95);  // and replaced
    EXPECT_TRUE(FolderEntries(folder.Path("")).contains(name));
  }
  // Exactly the two pictures remain, so no temporary file was left by either write.
  EXPECT_EQ(FolderEntries(folder.Path("")).size(), 2);
}

// A link is never written through, whether it leads to a file elsewhere,
// to nothing or to a file beside it: the write is refused, and the link
// and what it points to stay as they were.
TEST(WritePixelBufferTest, ALinkIsNeitherWrittenThroughNorReplaced) {
  TempFolder folder;
  TempFolder elsewhere;
  const QString target = elsewhere.WriteFile("target.png", "kept");
  const struct {
    const char* name;
    QString pointsTo;
  } cases[] = {{"to-elsewhere.png", target},
               {"dangling.png", elsewhere.Path("none.png")},
               {"beside.png", folder.WriteFile("kept.png", "kept")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString link = folder.Path(c.name);
    // On this platform QFile::link makes a symbolic link; the dangling case points at a file that
    // never exists.
    ASSERT_TRUE(QFile::link(c.pointsTo, link));
    const auto message = ErrorMessageOf([&] { WritePixelBuffer(link, SmoothPicture(), 95); });
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find("it is a symbolic link"), std::string::npos) << *message;
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), c.pointsTo);
  }
  EXPECT_EQ(ReadFileBytes(target), "kept");
  EXPECT_EQ(ReadFileBytes(folder.Path("kept.png")), "kept");
  // The dangling link's target was not created.
  EXPECT_EQ(FolderEntries(elsewhere.Path("")), QStringList{"target.png"});
  // Three links plus kept.png, so nothing was added beside them.
  EXPECT_EQ(FolderEntries(folder.Path("")).size(), 4);
}

TEST(WritePixelBufferTest, AWriteCutShortNamesTheReasonAndKeepsTheOldFile) {
  // As on a full disk: the encoded picture does not fit. Buffered writing
  // used to commit a truncated file and report success.
  TempFolder folder;
  const QByteArray old("old contents");
  const QString path = folder.WriteFile("shot.bmp", old);
  std::optional<std::string> message;
  bool limited = false;
  {
    FileSizeLimit limit(100);
    // Active reports whether the limit could be set; the write runs only under it, and the scope
    // ends before the asserts so the limit is lifted even when they fail.
    limited = limit.Active();
    if (limited) message = ErrorMessageOf([&] { WritePixelBuffer(path, SmoothPicture(), 95); });
  }
  ASSERT_TRUE(limited);
  ASSERT_TRUE(message.has_value());
  // The message is exact: the quoted path, then the reason the system gives for exceeding the
  // limit.
  EXPECT_EQ(*message, "Cannot write image \"" + path.toStdString() + "\": " + FileSizeLimit::Reason().toStdString());
  EXPECT_EQ(ReadFileBytes(path), old);
  // Only the original file remains; the cut-short write left no temporary file.
  EXPECT_EQ(FolderEntries(folder.Path("")), QStringList{"shot.bmp"});
}

TEST(WritePixelBufferTest, EmptyBufferThrowsAndKeepsTheOldFile) {
  TempFolder folder;
  const QByteArray old("old contents");
  const QString path = folder.WriteFile("shot.png", old);
  EXPECT_TRUE(ErrorMessageOf([&] { WritePixelBuffer(path, PixelBuffer(), 95); }).has_value());
  EXPECT_EQ(ReadFileBytes(path), old);
}

// ---------------------------------------------------------------------------
// Reading and loading into a pane.

// A pane that shows a 5 x 4 buffer stretched to 30 x 20.
class LoadImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A stretched pane displayed at 30 x 20, so any load that touched it would change the size,
    // stretch or buffer.
    pane_.SetBuffer(Filled(5, 4, PackColor(1, 2, 3)));
    pane_.SetStretch(true);
    pane_.SetDisplayedSize(30, 20);
    // The copy is kept apart from the pane so later changes to the pane cannot alter it.
    before_ = pane_.Buffer().copy();
  }

  void ExpectPaneUnchanged() {
    EXPECT_EQ(pane_.Buffer(), before_);
    EXPECT_EQ(pane_.DisplayedWidth(), 30);
    EXPECT_EQ(pane_.DisplayedHeight(), 20);
    // A failed load must not switch automatic sizing on.
    EXPECT_FALSE(pane_.AutoSize());
  }

  TempFolder folder_;
  ImagePane pane_;
  PixelBuffer before_;
};

TEST_F(LoadImageFileTest, MissingFileGivesFalseAndLeavesThePane) {
  // A missing file is reported by the return value, not by an error.
  EXPECT_FALSE(LoadImageFile(folder_.Path("absent.png"), pane_));
  ExpectPaneUnchanged();
}

TEST_F(LoadImageFileTest, UndecodableFileThrowsNamingItAndLeavesThePane) {
  QByteArray png;
  {
    const QString path = folder_.Path("whole.png");
    // A real PNG whose first half keeps a valid header but cuts the image data.
    WritePixelBuffer(path, NoisePicture(), 95);
    png = ReadFileBytes(path);
  }
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"empty.png", QByteArray()},
      {"notes.png", QByteArray("These are notes, not a picture.\n")},
      {"half.png", png.left(png.size() / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = folder_.WriteFile(c.name, c.bytes);

    const auto readMessage = ErrorMessageOf([&] { ReadPixelBuffer(path); });
    ASSERT_TRUE(readMessage.has_value()) << "decoded without an error";
    EXPECT_NE(readMessage->find(path.toStdString()), std::string::npos) << *readMessage;

    const auto loadMessage = ErrorMessageOf([&] { LoadImageFile(path, pane_); });
    ASSERT_TRUE(loadMessage.has_value());
    // LoadImageFile passes on the reader's message unchanged.
    EXPECT_EQ(*loadMessage, *readMessage);
    ExpectPaneUnchanged();
  }
}

TEST_F(LoadImageFileTest, AnyPictureComesInAsA24BitBufferAtZoomOne) {
  // Grey levels, a palette, and transparency: each is stored as such in the
  // file and must still arrive as blue-green-red bytes.
  QImage grey(7, 3, QImage::Format_Grayscale8);
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) grey.scanLine(y)[x] = static_cast<uchar>(x * 40 + y);

  QImage paletted(6, 5, QImage::Format_Indexed8);
  paletted.setColorTable({qRgb(255, 0, 0), qRgb(0, 200, 0), qRgb(10, 20, 250), qRgb(9, 9, 9)});
  for (int y = 0; y < paletted.height(); ++y)
    for (int x = 0; x < paletted.width(); ++x) paletted.setPixel(x, y, (x + 2 * y) % 4);

  QImage alpha(3, 2, QImage::Format_ARGB32);
  alpha.setPixel(0, 0, qRgba(200, 100, 50, 255));
  alpha.setPixel(1, 0, qRgba(200, 100, 50, 0));
  // Half-transparent (200, 100, 50) over black comes to (100, 50, 25), give or take the one-step
  // tolerance.
  alpha.setPixel(2, 0, qRgba(200, 100, 50, 128));
  alpha.setPixel(0, 1, qRgba(255, 255, 255, 0));
  alpha.setPixel(1, 1, qRgba(0, 0, 255, 255));
  alpha.setPixel(2, 1, qRgba(255, 255, 255, 255));
  PixelBuffer overBlack = NewPixelBuffer(3, 2);
  const PackedColor overBlackPixels[] = {PackColor(200, 100, 50), clBlack, PackColor(100, 50, 25),
                                         clBlack, PackColor(0, 0, 255), clWhite};
  for (int i = 0; i < 6; ++i) Row(overBlack, i / 3)[i % 3] = UnpackTriple(overBlackPixels[i]);

  struct Case {
    const char* name;
    QImage stored;
    QImage::Format fileFormat;  // what the toolkit reads the file as
    PixelBuffer expected;
    int tolerance;  // per channel: half transparency may round either way
  };
  const Case cases[] = {
      {"colour.png", SmoothPicture(), QImage::Format_RGB32, SmoothPicture(), 0},
      {"grey.png", grey, QImage::Format_Grayscale8, grey.convertToFormat(kPixelFormat), 0},
      {"paletted.png", paletted, QImage::Format_Indexed8,
       paletted.convertToFormat(kPixelFormat), 0},
      {"alpha.png", alpha, QImage::Format_ARGB32, overBlack, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = folder_.Path(c.name);
    ASSERT_TRUE(c.stored.save(path));
    // Makes sure the file really holds grey, paletted or alpha data, so each case tests the
    // conversion it names.
    ASSERT_EQ(QImage(path).format(), c.fileFormat);  // the file holds that kind

    ImagePane pane;
    pane.SetBuffer(Filled(5, 4, clBlack));
    pane.SetStretch(true);
    // A different size, so the load must reset the displayed size to the picture's own.
    pane.SetDisplayedSize(300, 200);
    ASSERT_TRUE(LoadImageFile(path, pane));

    EXPECT_EQ(pane.Buffer().format(), kPixelFormat);
    ASSERT_EQ(pane.Buffer().size(), c.expected.size());
    EXPECT_LE(MaxChannelDifference(pane.Buffer(), c.expected), c.tolerance);
    EXPECT_EQ(pane.DisplayedWidth(), c.expected.width());
    EXPECT_EQ(pane.DisplayedHeight(), c.expected.height());
    EXPECT_DOUBLE_EQ(pane.ZoomRate(), 1.0);
    EXPECT_FALSE(pane.AutoSize());
  }
}

TEST_F(LoadImageFileTest, SavedPaneLoadsBackUnchanged) {
  // The pane may hold a picture that is not yet 24-bit; the file gets the
  // 24-bit form of it.
  ImagePane source;
  // A 32-bit pane buffer; the saved file gets its 24-bit form.
  source.SetBuffer(SmoothPicture().convertToFormat(QImage::Format_RGB32));
  const QString path = folder_.Path("saved.bmp");
  ASSERT_TRUE(SaveImageFile(path, source, 95));

  ASSERT_TRUE(LoadImageFile(path, pane_));
  // Compared with the 24-bit picture, since RGB32 keeps the same colours.
  EXPECT_EQ(pane_.Buffer(), SmoothPicture());
}

// ---------------------------------------------------------------------------

TEST(IsImageFileNameTest, KnowsTheSevenExtensionsInAnyCase) {
  struct Case {
    const char* name;
    bool image;
  };
  const Case cases[] = {
      {"a.jpg", true},   {"a.jpeg", true},  {"a.png", true},  {"a.gif", true},
      {"a.bmp", true},   {"a.tif", true},   {"a.tiff", true}, {"A.JPG", true},
      {"a.JPEG", true},  {"a.Png", true},   {"a.GIF", true},  {"a.bMp", true},
      {"a.TIF", true},   {"a.TiFf", true},  {"/some/folder/shot.png", true},
      {"a.txt", false},  {"a.webp", false}, {"a", false},     {"a.png.txt", false},
      {"png", false},    {"/pictures.png/readme", false},
  };
  // Only the last suffix counts, and a folder named like a picture does not make its contents
  // pictures.
  for (const Case& c : cases) EXPECT_EQ(IsImageFileName(c.name), c.image) << c.name;
}

}  // namespace

// ---------------------------------------------------------------- large, damaged and special files

namespace {

QByteArray PngChunk(const char* type, const QByteArray& data) {
  QByteArray chunk;
  const auto be32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((v >> shift) & 0xFF);
  };
  // Length of the data alone, most significant byte first.
  be32(static_cast<uint32_t>(data.size()));
  const QByteArray body = QByteArray(type) + data;
  chunk += body;
  // The checksum covers the type and data but not the length.
  be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), body.size())));
  return chunk;
}

// A two-colour (1 bit a pixel, palette black and white) PNG of W x H whose
// left half is white: a few hundred kB even at 108 MP, cheap to make.
// Without pixels the file holds the header and an empty image data chunk.
QByteArray HalfWhitePng(uint32_t width, uint32_t height, bool withPixels = true) {
  QByteArray header;
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((v >> shift) & 0xFF);
  header += QByteArray("\x01\x03\x00\x00\x00", 5);  // 1 bit, palette
  QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
                   PngChunk("PLTE", QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6));
  // Without pixel data only the header matters, enough for the size check without compressing
  // hundreds of millions of pixels.
  if (!withPixels) return png + PngChunk("IDAT", {}) + PngChunk("IEND", {});
  // One filter byte of 0 then one bit per pixel: width 12000 gives 1 + 1500 bytes.
  QByteArray row(1 + (width + 7) / 8, '\0');
  // Sets the leftmost width / 2 bits, most significant bit first, to palette index 1, which the
  // tests read back as white.
  for (uint32_t x = 0; x < width / 2; ++x) row[1 + x / 8] = static_cast<char>(row[1 + x / 8] | (0x80 >> (x % 8)));
  z_stream stream{};
  // Level 1 keeps building the 108-megapixel file fast.
  deflateInit(&stream, 1);
  QByteArray packed;
  char chunk[1 << 16];
  // Runs height + 1 times: the extra pass feeds nothing and finishes the stream.
  for (uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    stream.next_in = reinterpret_cast<Bytef*>(row.data());
    stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      stream.next_out = reinterpret_cast<Bytef*>(chunk);
      stream.avail_out = sizeof chunk;
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      packed.append(chunk, static_cast<qsizetype>(sizeof chunk - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return png + PngChunk("IDAT", packed) + PngChunk("IEND", {});
}

}  // namespace

TEST(LargeImageTest, A108MegapixelPngLoadsAndOneAboveTheLimitIsRefusedByItsSize) {
  TempFolder folder;
  // 12000 * 9000 = 108 million pixels.
  const QString big = folder.WriteFile("big.png", HalfWhitePng(12000, 9000));
  const PixelBuffer picture = ReadPixelBuffer(big);
  ASSERT_EQ(picture.size(), QSize(12000, 9000));
  EXPECT_EQ(picture.format(), kPixelFormat);
  // The corners of each half are checked: columns 0 to 5999 are white, 6000 and beyond black.
  for (const QPoint& p : {QPoint(0, 0), QPoint(5999, 8999)}) EXPECT_EQ(PackTriple(Row(picture, p.y())[p.x()]), clWhite);
  for (const QPoint& p : {QPoint(6000, 0), QPoint(11999, 8999)}) EXPECT_EQ(PackTriple(Row(picture, p.y())[p.x()]), clBlack);

  const QString huge = folder.WriteFile("huge.png", HalfWhitePng(20000, 20000, false));
  const auto message = ErrorMessageOf([&] { ReadPixelBuffer(huge); });
  ASSERT_TRUE(message.has_value());
  EXPECT_NE(message->find("20000 x 20000 pixels"), std::string::npos) << *message;
  // 20000 * 20000 = 400 million pixels, above the default limit, and the file is refused from its
  // header size alone.
  EXPECT_NE(message->find("limit of 268435456 pixels"), std::string::npos) << *message;
}

TEST(LargeImageTest, ThePixelLimitCanBeRaisedAndLowered) {
  TempFolder folder;
  const QString path = folder.WriteFile("small.png", HalfWhitePng(40, 30));
  // 40 * 30 = 1200 pixels, above this limit.
  SetImagePixelLimit(1000);
  EXPECT_TRUE(ErrorMessageOf([&] { ReadPixelBuffer(path); }).has_value());
  // A limit equal to the pixel count is accepted.
  SetImagePixelLimit(1200);
  EXPECT_EQ(ReadPixelBuffer(path).size(), QSize(40, 30));
  // Zero restores the default, so later tests do not inherit this limit.
  SetImagePixelLimit(0);
  EXPECT_EQ(ImagePixelLimit(), kDefaultImagePixelLimit);
}

// The own decoders give what the toolkit's codecs give for the same file.
TEST(DirectDecodingTest, MatchesTheToolkitsCodecs) {
  TempFolder folder;
  const PixelBuffer noise = NoisePicture();
  QImage grey = noise.convertToFormat(QImage::Format_Grayscale8);
  QImage bottomUp = noise;
  const struct {
    const char* name;
    QImage picture;
    const char* format;
    bool progressive;
  } cases[] = {
      {"colour.jpg", noise, "jpeg", false},
      {"progressive.jpg", noise, "jpeg", true},
      {"grey.jpg", grey, "jpeg", false},
      {"colour.bmp", bottomUp, "bmp", false},
      {"grey.png", grey, "png", false},
      {"rgba64.png", noise.convertToFormat(QImage::Format_RGBA64), "png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = folder.Path(c.name);
    QImageWriter writer(path, c.format);
    writer.setProgressiveScanWrite(c.progressive);
    ASSERT_TRUE(writer.write(c.picture));
    // What the toolkit's codec gives, in the same 24-bit layout, is the reference.
    const PixelBuffer expected = QImage(path).convertToFormat(kPixelFormat);
    const PixelBuffer read = ReadPicture(path);
    EXPECT_EQ(read.format(), kPixelFormat);
    EXPECT_EQ(read, expected);
  }
}

// A file cut anywhere in its data, or with corrupt data, is refused with
// the codec's reason rather than shown partly black.
TEST(DamagedFileTest, CutFilesAreRefusedWithTheCodecsReason) {
  TempFolder folder;
  const struct {
    const char* extension;
    const char* reason;
  } formats[] = {
      {"png", "premature end of the PNG file"},
      {"jpg", "Premature end of JPEG file"},
      {"bmp", "premature end of the BMP file"},
      {"gif", "damaged GIF file"},
  };
  for (const auto& f : formats) {
    const QString whole = folder.Path(QString("whole.") + f.extension);
    WritePixelBuffer(whole, NoisePicture(), 95);
    const QByteArray bytes = ReadFileBytes(whole);
    for (int percent : {25, 50, 90}) {
      SCOPED_TRACE(std::string(f.extension) + " cut at " + std::to_string(percent) + " %");
      const QString cut = folder.WriteFile(QString("cut%1.%2").arg(percent).arg(f.extension),
                                           bytes.left(bytes.size() * percent / 100));
      const auto message = ErrorMessageOf([&] { ReadPixelBuffer(cut); });
      ASSERT_TRUE(message.has_value()) << "loaded";
      EXPECT_NE(message->find(f.reason), std::string::npos) << *message;
    }
  }
  // Bytes changed inside the JPEG's entropy-coded data.
  QByteArray jpeg = ReadFileBytes(folder.Path("whole.jpg"));
  // Forty bytes in the middle of the file are overwritten with 0xFF.
  for (qsizetype i = jpeg.size() / 2; i < jpeg.size() / 2 + 40; ++i) jpeg[i] = static_cast<char>(0xFF);
  const auto corrupt = ErrorMessageOf([&] { ReadPixelBuffer(folder.WriteFile("corrupt.jpg", jpeg)); });
  ASSERT_TRUE(corrupt.has_value());
  EXPECT_NE(corrupt->find("Corrupt JPEG data"), std::string::npos) << *corrupt;
}

TEST(SpecialFileTest, FifosFoldersAndDevicesAreNeitherReadNorReplaced) {
  TempFolder folder;
  const QString fifo = folder.Path("pipe.png");
  // A FIFO named like a picture: opening it for reading would wait for a writer.
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  const struct {
    QString path;
    const char* reason;
  } cases[] = {
      {fifo, "it is a FIFO"},
      {folder.Path("."), "it is a folder"},
      {"/dev/null", "it is a device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const auto read = ErrorMessageOf([&] { ReadPixelBuffer(c.path); });  // would block on the FIFO
    ASSERT_TRUE(read.has_value());
    EXPECT_NE(read->find(c.reason), std::string::npos) << *read;
    const auto written = ErrorMessageOf([&] { WritePixelBuffer(c.path, SmoothPicture(), 95); });
    ASSERT_TRUE(written.has_value());
    EXPECT_NE(written->find(c.reason), std::string::npos) << *written;
  }
  EXPECT_EQ(KindOfFile(fifo), FileKind::Fifo);
  EXPECT_EQ(KindOfFile("/dev/null"), FileKind::Device);
  // Only the FIFO remains; the refused write created nothing beside it.
  EXPECT_EQ(FolderEntries(folder.Path(".")), QStringList{"pipe.png"});
}

TEST(FileNameBytesTest, ANameThatIsNotUtf8LoadsAndSaves) {
  TempFolder folder;
  // The name holds bytes that are not valid UTF-8 and is passed through PathFromBytes to become a
  // path.
  const QString name = folder.Path(".") + "/" + PathFromBytes(QByteArray("bad\xff\xfename.png"));
  WritePixelBuffer(name, SmoothPicture(), 95);
  EXPECT_EQ(KindOfFile(name), FileKind::Regular);
  EXPECT_EQ(ReadPixelBuffer(name), SmoothPicture());
  ImagePane pane;
  EXPECT_TRUE(LoadImageFile(name, pane));
  const QByteArray bytes = QFile::encodeName(folder.Path(".")) + "/bad\xff\xfename.png";
  struct stat info {};
  // The file on disk has the raw bytes as its name, not a re-encoded form.
  EXPECT_EQ(::stat(bytes.constData(), &info), 0) << "the file's name is the raw bytes";
}

TEST(SvgFileTest, PackedBombsAndHugeCanvasesAreRefusedAndOtherFilesAreNotRead) {
  TempFolder folder;
  // 65 MB of blanks inside a comment pack into a few tens of kB.
  QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><!--";
  // 65 << 20 = 68,157,440 blanks, above the 64 MB limit of 67,108,864 bytes.
  svg += QByteArray(65 << 20, ' ') + "--></svg>";
  QByteArray packed;
  {
    z_stream stream{};
    // Adding 16 to the window bits asks zlib for a gzip wrapper, the packing of an svgz file.
    deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Output sized to deflateBound, so one Z_FINISH call completes the stream.
    packed.resize(static_cast<qsizetype>(deflateBound(&stream, svg.size())));
    stream.next_in = reinterpret_cast<Bytef*>(svg.data());
    stream.avail_in = static_cast<uInt>(svg.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    packed.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
  }
  const auto bomb = ErrorMessageOf([&] { ReadPicture(folder.WriteFile("bomb.svgz", packed)); });
  ASSERT_TRUE(bomb.has_value());
  EXPECT_NE(bomb->find("unpacks to more than 64 MB"), std::string::npos) << *bomb;

  const auto huge = ErrorMessageOf([&] {
    ReadPicture(folder.WriteFile("huge.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='100000' height='100000'/>"));
  });
  ASSERT_TRUE(huge.has_value());
  EXPECT_NE(huge->find("100000 x 100000 pixels"), std::string::npos) << *huge;

  // A white picture referenced from a black drawing is not drawn.
  WritePixelBuffer(folder.Path("secret.png"), Filled(20, 20, clWhite), 95);
  const QString withReference = folder.WriteFile(
      "ref.svg",
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='20' height='20'>"
      "<rect width='20' height='20' fill='#000'/><image x='0' y='0' width='20' height='20' xlink:href='secret.png'/>"
      "<image x='0' y='0' width='20' height='20' href='file://" + folder.Path("secret.png").toUtf8() + "'/></svg>");
  // The document as read keeps neither reference to the picture file.
  EXPECT_FALSE(ReadSvgDocument(withReference).contains("secret.png"));
  // Only the black rectangle is drawn; a white result would mean the referenced picture was
  // loaded.
  EXPECT_EQ(ToPixelBuffer(ReadPicture(withReference)), Filled(20, 20, clBlack));
}
