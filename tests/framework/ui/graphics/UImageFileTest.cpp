// Image files: the BMP reader and writer on ImageMagick's fixtures and hostile headers, the
// handlers over the codec table, the registry, meta information and image files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/persistence/FCompressionStream.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UPalette.h"
#include "platform/ui/ImageCodec.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"

namespace graphics_test {
namespace {

std::string fixture(const std::string& name) { return std::string(VARNIX_TEST_DATA) + "/images/" + name; }

// A file that cannot be opened gives an empty vector and no error, so a missing fixture shows up
// only in the checks that use the bytes.
std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// 0xAARRGGBB per pixel, not premultiplied, as ImageMagick decoded the fixture.
std::vector<uint32_t> dump(const std::string& name) {
  // The file is read twice, once for the pointer and once for the length. The first vector is a
  // temporary that lives to the end of this declaration, so the pointer stays valid while the
  // string copies from it.
  std::istringstream in(std::string(reinterpret_cast<const char*>(fileBytes(fixture(name + ".txt")).data()),
                                    fileBytes(fixture(name + ".txt")).size()));
  // The three leading numbers are read only to step past them; the callers know the size of their
  // fixture.
  int32_t w = 0, h = 0, bits = 0;
  in >> w >> h >> bits;
  std::vector<uint32_t> values;
  std::string word;
  while (in >> word) {
    const uint32_t v = static_cast<uint32_t>(std::stoul(word, nullptr, 16));
    // The words are hexadecimal 0xRRGGBBAA, and the alpha moves from the lowest byte to the
    // highest: 0x11223380 becomes 0x80112233.
    values.push_back(((v & 0xFF) << 24) | (v >> 8));
  }
  return values;
}

// The bitmap's pixel (x, y) as 0xAARRGGBB through its palette, unpremultiplied at 32 bits.
uint32_t pixelOf(UDIBitmap& b, int32_t x, int32_t y) {
  const int32_t depth = b.getDepth();
  const uint8_t* row = b.getRow(y);
  if (depth <= 8) {
    const int32_t perByte = 8 / depth;
    // Pixels are packed from the high bits down. At depth 4, x = 3 lies in byte 1 with shift 8 - 4
    // * 2 = 0, the low half; at depth 1, x = 2 is shifted down by 8 - 3 = 5. The mask keeps depth
    // bits.
    const int32_t index = (row[x / perByte] >> (8 - depth * (x % perByte + 1))) & ((1 << depth) - 1);
    CmRef<UDibPalette> palette(b.getPalette());
    return 0xFF000000u | palette->getEntry(static_cast<uint32_t>(index));
  }
  const uint8_t* p = row + x * (depth / 8);
  // Rows of 24 bits carry no alpha and count as opaque.
  const uint32_t a = depth == 32 ? p[3] : 255;
  // Divides the alpha out with rounding. With alpha 128, a stored 64 gives (64 * 256 + 64) / 128 =
  // 128. A stored 128 would give 256, which is why the result is held to 255. Alpha 0 is passed
  // through to avoid dividing by zero.
  auto un = [a](uint8_t c) { return a == 0 || a == 255 ? uint32_t{c} : std::min<uint32_t>(255, (uint32_t{c} * 256 + a / 2) / a); };
  // Bytes are stored blue, green, red, so they are put back in reverse.
  return a << 24 | un(p[2]) << 16 | un(p[1]) << 8 | un(p[0]);
}

// Registers the image handlers around each test, because paths are resolved to a handler through
// the shared registry. Tests of the BMP reader alone bypass the registry with loadBytes.
class ImageFileTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    GDIGraphicHandler::startUp();
    UBitmapFileHandler::registerHandler();
  }
  void TearDown() override {
    // The handlers are released before the base fixture is torn down, the reverse of the order in
    // SetUp.
    releaseImageHandlers();
    GraphicsTest::TearDown();
  }
  // Calls the given handler directly on bytes in memory, so the caller can ask that same handler
  // for its error text afterwards. The bytes are taken by value because the stream keeps them. The
  // requested depth is fixed at 24, yet indexed files keep their palette.
  static bool loadBytes(UDIBitmap& bitmap, std::vector<uint8_t> bytes, UBitmapFileHandler& handler,
                        UGraphicMetaInfo* meta = nullptr, int32_t flags = 0) {
    VectorStream stream(std::move(bytes));
    return handler.load(bitmap, stream, 24, flags, meta);
  }
};

TEST_F(ImageFileTest, ImageMagicksFixturesReadAsItDecodesThem) {
  for (const char* name : {"bmp2_24", "bmp2_8", "bmp3_1", "bmp3_4", "bmp3_8", "bmp3_24", "bmp3_32"}) {
    SCOPED_TRACE(name);
    FNPath path(fixture(std::string(name) + ".bmp").c_str(), FPath::kFile);
    CmRef<UDIBitmap> bitmap(new UDIBitmap(path, 24));
    ASSERT_FALSE(bitmap->isMissing());
    ASSERT_EQ(bitmap->getWidth(), 6);
    ASSERT_EQ(bitmap->getHeight(), 4);
    const std::vector<uint32_t> expected = dump(name);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        // Both sides count rows from the top, six pixels to a row, so pixel (2, 1) is expected[8].
        const uint32_t want = expected[static_cast<size_t>(y * 6 + x)], got = pixelOf(*bitmap, x, y);
        if (std::strcmp(name, "bmp3_32") == 0) {
          // Premultiplied and back: within a step of the alpha's rounding.
          EXPECT_EQ(got >> 24, want >> 24);
          // The lower the alpha, the coarser the stored colour, so the tolerance grows: alpha 64
          // allows 256 / 64 + 1 = 5 steps and alpha 255 allows 2. The fixture must not contain
          // alpha 0, as it is the divisor.
          for (int s : {0, 8, 16}) EXPECT_NEAR(int((got >> s) & 0xFF), int((want >> s) & 0xFF), 256 / int(want >> 24) + 1);
        } else {
          EXPECT_EQ(got, want) << x << " " << y;
        }
      }
  }
}

TEST_F(ImageFileTest, TheReaderRefusesWhatItCannotReadWithItsTexts) {
  // Overwrites bytes in place, so the file keeps its length and only the named field changes. The
  // patch must lie inside the fixture.
  auto patched = [](const char* name, size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> file = fileBytes(fixture(name));
    std::memcpy(file.data() + at, bytes.data(), bytes.size());
    return file;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* text;
  };
  // Positions count from the start of the file, with values in little-endian order. The info
  // header begins at 14 with its own size, the width is at 18 and the bits per pixel are at 28. A
  // zero or negative width is reported with the same text as a bad depth.
  const std::vector<Case> cases = {
      {"'B', 'A'", patched("bmp3_24.bmp", 0, {'B', 'A'}), "'BM' signature not found!"},
      {"header 108", patched("bmp3_24.bmp", 14, {108, 0, 0, 0}), "Invalid info header size!"},
      {"header 124", fileBytes(fixture("bmp_v5.bmp")), "Invalid info header size!"},
      {"run-length", fileBytes(fixture("bmp3_rle.bmp")), "Bitmap decompression not supported!"},
      {"bit fields", fileBytes(fixture("bmp3_16_bitfields.bmp")), "Bitmap decompression not supported!"},
      {"depth 2", patched("bmp3_24.bmp", 28, {2, 0}), "Bit depth not supported!"},
      {"width 0", patched("bmp3_24.bmp", 18, {0, 0, 0, 0}), "Bit depth not supported!"},
      {"negative width", patched("bmp3_24.bmp", 18, {0xFF, 0xFF, 0xFF, 0xFF}), "Bit depth not supported!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new handler for each case, so an error text cannot be left over from the case before.
    UBitmapFileHandler handler;
    CmRef<UDIBitmap> bitmap(new UDIBitmap());
    EXPECT_FALSE(loadBytes(*bitmap, c.file, handler));
    EXPECT_STREQ(handler.getErrorText(), c.text);
  }
}

TEST_F(ImageFileTest, HostileHeadersFailWithoutText) {
  auto patched = [](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> file = fileBytes(fixture("bmp3_8.bmp"));
    std::memcpy(file.data() + at, bytes.data(), bytes.size());
    return file;
  };
  std::vector<uint8_t> cut = fileBytes(fixture("bmp3_24.bmp"));
  // Takes ten bytes off the last row. The minimum keeps the erase within the vector if the fixture
  // is shorter than that.
  cut.erase(cut.end() - std::min<std::ptrdiff_t>(10, std::ssize(cut)), cut.end());
  // In these patches 10 is the offset of the pixel rows, 18 the width, 22 the height and 46 the
  // number of colours used.
  const std::vector<std::vector<uint8_t>> cases = {
      patched(18, {0xFF, 0xFF, 0, 0}),              // 65535 wide
      patched(22, {0, 0, 0, 0x80}),                 // the most negative height
      patched(22, {0xFF, 0xFF, 0xFF, 0x7F}),        // a huge height
      patched(46, {0, 0, 0, 0x80}),                 // colours used 2^31
      patched(10, {0xFF, 0xFF, 0xFF, 0xFF}),        // the rows far past the end
      cut,                                          // the last row cut
      {'B', 'M', 1, 2},                             // the file header cut
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    UBitmapFileHandler handler;
    CmRef<UDIBitmap> bitmap(new UDIBitmap());
    // Colours used 2^31 reads as 2^depth entries and still loads.
    if (i == 3) {
      EXPECT_TRUE(loadBytes(*bitmap, cases[i], handler));
      // The fixture has 8 bits per pixel, so the impossible count falls back to 2^8 = 256.
      EXPECT_EQ(bitmap->getPaletteColorCount(), 256);
      continue;
    }
    EXPECT_FALSE(loadBytes(*bitmap, cases[i], handler));
    // A failed load must not leave pixels behind in the bitmap.
    EXPECT_EQ(bitmap->getPixels(), nullptr);
  }
}

TEST_F(ImageFileTest, HeadersRowsPalettesAndResolutions) {
  // Rows are padded to a multiple of four bytes. 33 pixels of 1 bit need 5 bytes and take 8; 3 of
  // 4 bits need 2 and take 4; 5 of 24 bits need 15 and take 16.
  EXPECT_EQ(UBitmapFileHandler::rowSize(33, 1), 8);
  EXPECT_EQ(UBitmapFileHandler::rowSize(3, 4), 4);
  EXPECT_EQ(UBitmapFileHandler::rowSize(5, 24), 16);

  UBitmapFileHandler handler;
  CmRef<UDIBitmap> eight(new UDIBitmap());
  ASSERT_TRUE(loadBytes(*eight, fileBytes(fixture("bmp2_8.bmp")), handler));
  // The palette has the full 2^depth entries: 256 here at 8 bits and 16 below at 4 bits.
  EXPECT_EQ(eight->getPaletteColorCount(), 256);
  CmRef<UDIBitmap> four(new UDIBitmap());
  ASSERT_TRUE(loadBytes(*four, fileBytes(fixture("bmp3_4.bmp")), handler));
  EXPECT_EQ(four->getPaletteColorCount(), 16);

  UGraphicMetaInfo meta;
  CmRef<UDIBitmap> untouched(new UDIBitmap());
  // With kHeaderOnly the load succeeds and fills only the meta information. The bitmap has no
  // pixels and a width of 1, while the format reports the file's real width of 6.
  ASSERT_TRUE(loadBytes(*untouched, fileBytes(fixture("bmp2_24.bmp")), handler, &meta, UGraphicFileHandler::kHeaderOnly));
  EXPECT_EQ(untouched->getPixels(), nullptr);
  EXPECT_EQ(untouched->getWidth(), 1);
  auto* format = static_cast<UGraphicFormat*>(meta.getObject(UGraphicFormat::kCode, "UGraphicFormat"));
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->size.x, 6);
  EXPECT_EQ(format->xResolution, 72);
  EXPECT_EQ(format->bitsPerPixel, 24);
  std::vector<uint8_t> metric = fileBytes(fixture("bmp3_24.bmp"));
  // The bytes give 0x0B13 = 11 * 256 + 19 = 2835 in the horizontal resolution field at 38. The
  // format hands this on as stored, with no conversion to pixels per inch.
  metric[38] = 0x13, metric[39] = 0x0B, metric[40] = 0, metric[41] = 0;  // 2835 pixels per metre
  ASSERT_TRUE(loadBytes(*untouched, metric, handler, &meta, UGraphicFileHandler::kHeaderOnly));
  // Asked for again because the second load wrote into the same meta information; the pointer from
  // the first load should not be relied on.
  format = static_cast<UGraphicFormat*>(meta.getObject(UGraphicFormat::kCode, "UGraphicFormat"));
  EXPECT_EQ(format->xResolution, 2835);
}

TEST_F(ImageFileTest, TopDownFilesReadUprightAndZeroAlphaReadsOpaque) {
  UBitmapFileHandler handler;
  std::vector<uint8_t> file = fileBytes(fixture("bmp3_24.bmp"));
  CmRef<UDIBitmap> upright(new UDIBitmap());
  ASSERT_TRUE(loadBytes(*upright, file, handler));
  // The same rows stored top-down: the height negative and the rows in the other order.
  std::vector<uint8_t> flipped = file;
  // The four bytes read 0xFFFFFFFC, which is -4. A negative height marks a file whose first stored
  // row is the top one.
  flipped[22] = 0xFC, flipped[23] = flipped[24] = flipped[25] = 0xFF;
  // Six pixels of 3 bytes are 18, padded to 20. The rows start after the 14-byte file header and
  // the 40-byte info header.
  const size_t row = 20, start = 54;
  for (size_t r = 0; r < 4; ++r) std::memcpy(&flipped[start + r * row], &file[start + (3 - r) * row], row);
  CmRef<UDIBitmap> topDown(new UDIBitmap());
  ASSERT_TRUE(loadBytes(*topDown, flipped, handler));
  // Compares the 18 bytes of pixels and leaves out the two padding bytes.
  for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(std::memcmp(topDown->getRow(y), upright->getRow(y), 18), 0) << y;

  std::vector<uint8_t> noAlpha = fileBytes(fixture("bmp3_32.bmp"));
  // Clears the alpha byte of each pixel, the first at 54 + 3 = 57. Rows of 32-bit pixels need no
  // padding, so steps of 4 stay on the alpha.
  for (size_t i = 54 + 3; i < noAlpha.size(); i += 4) noAlpha[i] = 0;
  CmRef<UDIBitmap> opaque(new UDIBitmap());
  ASSERT_TRUE(loadBytes(*opaque, noAlpha, handler));
  // When the alpha is zero throughout, the reader treats the picture as opaque instead of letting
  // it vanish, and the colours stay as stored.
  EXPECT_EQ(opaque->getRow(0)[3], 255);
  EXPECT_EQ(opaque->getRow(0)[2], noAlpha[54 + 3 * 24 + 2]);  // bottom-up: row 0 is the file's last
}

TEST_F(ImageFileTest, SavedFilesReadBackAndReplaceLongerOnes) {
  const std::string folder = testing_support::makeTempFolder("bmp");
  CmRef<UDIBitmap> deep(new UDIBitmap(UPointCoords{7, 3}, 32, nullptr));
  deep->fill(UColor(0x204060u));
  const std::string deepPath = folder + "/deep.bmp";
  // Puts a longer file in the way first. A save that only overwrote the beginning would leave the
  // old tail, and the size check below would fail.
  testing_support::writeFile(deepPath, std::string(4000, 'x'));
  FNPath path(deepPath.c_str(), FPath::kFile);
  ASSERT_TRUE(saveImageToPath(*deep, path, false, nullptr));
  const std::vector<uint8_t> written = fileBytes(deepPath);
  // Seven pixels of 3 bytes are 21, padded to 24, so the file has 54 + 72 = 126 bytes.
  EXPECT_EQ(written.size(), 54u + 24u * 3u);
  // The bitmap has 32 bits per pixel but is written with 24, so its alpha is not saved.
  EXPECT_EQ(written[28], 24);

  FNPath reread(deepPath.c_str(), FPath::kFile);
  CmRef<UDIBitmap> back(new UDIBitmap(reread, 24));
  ASSERT_EQ(back->getDepth(), 24);
  EXPECT_EQ(pixelOf(*back, 6, 2), 0xFF204060u);

  UDibPalette palette(3);
  palette.setEntryValue(0, 0x112233);
  palette.setEntryValue(2, 0xAABBCC);
  CmRef<UDIBitmap> indexed(new UDIBitmap(UPointCoords{5, 2}, 8, &palette));
  // The last pixel of the last row gets the last palette entry, so an error in row order, padding
  // or palette length would show when it is read back.
  indexed->getRow(1)[4] = 2;
  const std::string indexedPath = folder + "/indexed.bmp";
  FNPath indexedFile(indexedPath.c_str(), FPath::kFile);
  ASSERT_TRUE(saveImageToPath(*indexed, indexedFile, false, nullptr));
  FNPath indexedAgain(indexedPath.c_str(), FPath::kFile);
  CmRef<UDIBitmap> indexedBack(new UDIBitmap(indexedAgain, 24));
  // The palette of three comes back as three, not filled up to the 256 that 8 bits allow.
  EXPECT_EQ(indexedBack->getPaletteColorCount(), 3);
  EXPECT_EQ(pixelOf(*indexedBack, 4, 1), 0xFFAABBCCu);

  // A second opinion from ImageMagick, taken only where the tool can be used. The %z it prints is
  // the depth of one channel, so the 24-bit file answers 8 just like the indexed one.
  if (testing_support::useTool("identify")) {
    for (const std::string& file : {deepPath, indexedPath}) {
      const std::string command = "identify -format '%w %h %z' '" + file + "' > '" + file + ".txt'";
      ASSERT_EQ(std::system(command.c_str()), 0);
      const std::vector<uint8_t> said = fileBytes(file + ".txt");
      EXPECT_EQ(std::string(said.begin(), said.end()), file == deepPath ? "7 3 8" : "5 2 8");
    }
  }
}

// --- The codec handlers, the registry, image files ------------------------------------------------------

TEST_F(ImageFileTest, CodecHandlersFollowTheTable) {
  struct Case {
    const char* list;
    const char* first;
  };
  // The first pattern is returned without its "*." and without what follows the next semicolon. A
  // semicolon at the very start does not end the text, so ";*.X" gives ";X" and not an empty
  // result.
  for (const Case& c : {Case{"*.BMP;*.DIB;*.RLE", "BMP"}, Case{"*.TIF;*.TIFF", "TIF"}, Case{"*.JPG;*.JPEG;*.JPE", "JPG"},
                        Case{";*.X", ";X"}})
    EXPECT_STREQ(GDIGraphicHandler::firstExtension(c.list).text(), c.first) << c.list;

  const FFileType* png = FFileType::findType("png");
  ASSERT_NE(png, nullptr);
  ASSERT_NE(findImageHandler(*png), nullptr);
  EXPECT_TRUE(findImageHandler(*png)->canSave());
  // BMP stays with the framework's own reader.
  EXPECT_TRUE(findImageHandler(UBitmapFileHandler::bitmapFileType())->isKindOf("UBitmapFileHandler"));
  // The same type found above, but with saving turned off: canSave says so and save itself refuses
  // too, so a caller that does not ask first writes nothing.
  GDIGraphicHandler readOnly(png, false, nullptr);
  CmRef<UDIBitmap> some(new UDIBitmap(UPointCoords{2, 2}, 24, nullptr));
  VectorStream sink;
  EXPECT_FALSE(readOnly.canSave());
  EXPECT_FALSE(readOnly.save(*some, sink, nullptr));
  std::vector<FFileType> savable;
  collectImageTypes(savable, true);
  EXPECT_GE(savable.size(), 3u);  // BMP, PNG, JPEG
}

TEST_F(ImageFileTest, PngLoadsExactlyAndRoundTrips) {
  // A PNG under an extension no handler knows is read by the catch-all.
  const std::string folder = testing_support::makeTempFolder("png");
  const std::vector<uint8_t> png = fileBytes(fixture("rgba_partial.png"));
  testing_support::writeFile(folder + "/picture.xyz", png);
  FNPath odd((folder + "/picture.xyz").c_str(), FPath::kFile);
  CmRef<UDIBitmap> loaded(new UDIBitmap(odd, 32));
  ASSERT_FALSE(loaded->isMissing());
  const std::vector<uint32_t> expected = dump("rgba_partial");
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      // A bitmap loaded at 32 bits holds premultiplied pixels, so the expected values are
      // converted before comparing.
      const uint32_t want = plat::ui::premultiplyPixel(expected[static_cast<size_t>(y * 5 + x)]);
      const uint8_t* p = loaded->getRow(y) + 4 * x;
      EXPECT_EQ(uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0], want) << x << " " << y;
    }

  CmRef<UDIBitmap> opaque = CmRef<UDIBitmap>(new UDIBitmap(UPointCoords{4, 3}, 24, nullptr));
  // Gives neighbouring bytes different values so that swapped channels or rows are noticed. The
  // largest sum, 80 + 187 = 267, wraps to 11 in the cast.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t i = 0; i < 12; ++i) opaque->getRow(y)[i] = static_cast<uint8_t>(y * 40 + i * 17);
  FNPath out((folder + "/saved.png").c_str(), FPath::kFile);
  ASSERT_TRUE(saveImageToPath(*opaque, out, false, nullptr));
  FNPath again((folder + "/saved.png").c_str(), FPath::kFile);
  CmRef<UDIBitmap> back(new UDIBitmap(again, 24));
  // Four pixels of 3 bytes make 12, and PNG is lossless, so the bytes must match exactly.
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(back->getRow(y), opaque->getRow(y), 12), 0) << y;

  FNPath jpegPath(fixture("baseline.jpg").c_str(), FPath::kFile);
  CmRef<UDIBitmap> jpeg(new UDIBitmap(jpegPath, 24));
  // JPEG is lossy, so only the fact that it loads is checked.
  EXPECT_FALSE(jpeg->isMissing());
}

TEST_F(ImageFileTest, ImageFilesReadOnceAndKeepTheirFirstScaledCopy) {
  auto* path = new FNPath(fixture("bmp3_24.bmp").c_str(), FPath::kFile);
  CmRef<ImageFile> file(new ImageFile(path, 24));
  // The test gives up its own reference at once. The image file must hold one of its own for the
  // loads below to work.
  path->release();
  ASSERT_TRUE(file->load());
  // The second call succeeds from what is already loaded, and the read count stays at 1.
  ASSERT_TRUE(file->load());
  EXPECT_EQ(file->getReadCount(), 1);
  EXPECT_EQ(file->getWidth(), 6);
  UDIBitmap* first = file->getScaledBitmap(UPointCoords{100, 50});
  // The first request fixes the scaled copy. A later one with another size gets the same 100 by 50
  // bitmap, so callers cannot count on the size they ask for.
  UDIBitmap* second = file->getScaledBitmap(UPointCoords{20, 20});
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->getWidth(), 100);
  EXPECT_EQ(second->getHeight(), 50);
  EXPECT_EQ(file->getGraphicFormat()->size.x, 6);

  UGraphicMetaInfo fresh;
  EXPECT_EQ(fresh.indexOf(UGraphicFormat::kCode), -1);
  // Setting a null object is accepted but adds no entry, as the lookup below shows.
  EXPECT_TRUE(fresh.setObject(7, nullptr, UGraphicMetaInfo::kOwned, 0));
  EXPECT_EQ(fresh.indexOf(7), -1);
  const FIntIDAttribute one(1);
  // Numbers compare as unsigned. Read as signed, 0xFFFFFFFF would be -1 and sort before 1.
  EXPECT_GT(FIntIDAttribute(0xFFFFFFFFu).compare(&one), 0);
}

TEST_F(ImageFileTest, AResourceImportReadsTheProgramsRawData) {
  FNPath path(fixture("bmp3_24.bmp").c_str(), FPath::kFile);
  CmRef<UDIBitmap> fromFile(new UDIBitmap(path, 24));
  // Resource 101 holds the same picture as the fixture, so the two routes must give the same size
  // and rows.
  CmRef<UDIBitmap> fromResource(new UDIBitmap(101, 0, 24));
  ASSERT_FALSE(fromResource->isMissing());
  EXPECT_EQ(fromResource->getConstantAlpha(), 255);
  ASSERT_EQ(fromResource->getWidth(), fromFile->getWidth());
  ASSERT_EQ(fromResource->getHeight(), fromFile->getHeight());
  for (int32_t y = 0; y < fromFile->getHeight(); ++y)
    EXPECT_EQ(std::memcmp(fromResource->getRow(y), fromFile->getRow(y), static_cast<size_t>(fromFile->getStride())), 0) << y;
  // Text is no picture, and a number with no resource is none: both are missing images.
  EXPECT_TRUE(CmRef<UDIBitmap>(new UDIBitmap(1001, 0, 24))->isMissing());
  EXPECT_TRUE(CmRef<UDIBitmap>(new UDIBitmap(999, 0, 24))->isMissing());
}

TEST_F(ImageFileTest, ACompressionStreamLoadsThroughMemoryAndAnEmptyOneFails) {
  const FFileType* pngType = FFileType::findType("png");
  ASSERT_NE(pngType, nullptr);
  UGraphicFileHandler* png = findImageHandler(*pngType);
  ASSERT_NE(png, nullptr);
  // Packs the bytes into a new stream and rewinds it, because writing leaves the position at the
  // end and a reader would find nothing there. The check is an EXPECT because gtest's ASSERT
  // macros cannot be used where a value is returned.
  auto compressedStream = [](const std::vector<uint8_t>& plain) {
    VectorStream in(plain);
    auto* packed = new VectorStream;
    EXPECT_TRUE(FCompressionStream::compressStream(in, *packed, nullptr, 1.0f, nullptr));
    packed->rewind();
    return CmRef<VectorStream>(packed);
  };

  const std::vector<uint8_t> picture = fileBytes(fixture("rgba_partial.png"));
  CmRef<VectorStream> packed = compressedStream(picture);
  FCompressionStream reader(packed.get(), nullptr);
  ASSERT_TRUE(reader.openForReading(-1));
  CmRef<UDIBitmap> loaded(new UDIBitmap());
  ASSERT_TRUE(png->load(*loaded, reader, 32, 0, nullptr));
  // The same picture from an uncompressed stream is the reference for the rows.
  VectorStream plain(picture);
  CmRef<UDIBitmap> direct(new UDIBitmap());
  ASSERT_TRUE(png->load(*direct, plain, 32, 0, nullptr));
  ASSERT_EQ(loaded->getWidth(), 5);
  // Five pixels of 4 bytes are 20.
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(loaded->getRow(y), direct->getRow(y), 20), 0) << y;

  CmRef<VectorStream> nothing = compressedStream({});
  FCompressionStream emptyReader(nothing.get(), nullptr);
  // Opening succeeds even with no content, so the failure has to come from the handler's load.
  ASSERT_TRUE(emptyReader.openForReading(-1));
  CmRef<UDIBitmap> none(new UDIBitmap());
  EXPECT_FALSE(png->load(*none, emptyReader, 32, 0, nullptr));
}

}  // namespace
}  // namespace graphics_test
