// The codec table, PNG and JPEG fixtures against the pixels their making tools decoded, round trips,
// drawing a decoded image, and malformed or truncated files failing cleanly.
#include <fstream>
#include <sstream>

#include "platform/ui/ImageCodec.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace ui_test {
namespace {

// Checks the image codecs against stored pixel dumps and against their own output. A fixture file
// is read whole as bytes and decoded from memory; its dump is parsed from text into comparable
// words, which are premultiplied first where the image has alpha. PNG must match exactly, while
// JPEG is compared channel by channel within a tolerance. Damaged input is made by cutting or
// altering the same fixtures, and the drawing tests carry images to and from a bitmap canvas.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A pixel dump of tests/data: 0xAARRGGBB words not premultiplied, or 16-bit samples.
struct Dump {
  // The bits field tells how to read values: 16 means raw samples, anything else packed colour
  // words.
  int32_t width = 0, height = 0, bits = 8;
  std::vector<uint32_t> values;
};

// The text holds width, height and bit depth in decimal, then the values in hexadecimal, separated
// by white space. std::stoul throws on a word that is not hexadecimal.
Dump readDump(const std::string& name) {
  std::istringstream in(readBytes(testData("images/" + name + ".txt")));
  Dump d;
  in >> d.width >> d.height >> d.bits;
  std::string word;
  while (in >> word) {
    const uint32_t v = static_cast<uint32_t>(std::stoul(word, nullptr, 16));
    // For example 11223344 in the file becomes 0x44112233: the last byte moves to the top as alpha
    // and the colour shifts down by 8.
    d.values.push_back(d.bits == 16 ? v : ((v & 0xFF) << 24) | (v >> 8));  // RRGGBBAA to AARRGGBB
  }
  return d;
}

bool decodeFile(const std::string& name, Image& out) {
  // A fixture that cannot be opened reads as an empty string, so it shows up as a failed decode.
  const std::string bytes = readBytes(testData("images/" + name));
  return decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
}

// The expected premultiplied pixel: colour × alpha / 255, rounded.
uint32_t premultiplied(uint32_t argb) {
  const uint32_t a = argb >> 24;
  uint32_t out = a << 24;
  // Adding 127 before dividing by 255 rounds to the nearest value: colour 0x40 with alpha 0x80
  // gives (64 * 128 + 127) / 255 = 32, or 0x20. With alpha 255 the colour comes out unchanged.
  for (int shift = 0; shift < 24; shift += 8) out |= (((argb >> shift & 0xFF) * a + 127) / 255) << shift;
  return out;
}

// The order matters beyond this test: others take entry 0 as PNG and entry 1 as JPEG when they
// pick an encoder.
TEST(ImageCodecTest, TheTableOffersPngAndJpegBothWays) {
  ASSERT_EQ(imageDecoders().size(), 2u);
  ASSERT_EQ(imageEncoders().size(), 2u);
  EXPECT_EQ(imageDecoders()[0].filenameExtension, "*.PNG");
  EXPECT_EQ(imageDecoders()[0].mimeType, "image/png");
  EXPECT_EQ(imageDecoders()[1].filenameExtension, "*.JPG;*.JPEG;*.JPE;*.JFIF");
  EXPECT_EQ(imageDecoders()[1].mimeType, "image/jpeg");
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(isEqualGUID(imageDecoders()[i].clsid, imageEncoders()[i].clsid));
    EXPECT_EQ(imageDecoders()[i].mimeType, imageEncoders()[i].mimeType);
    EXPECT_TRUE(imageDecoders()[i].flags & IMAGE_CODEC_DECODER);
    EXPECT_TRUE(imageEncoders()[i].flags & IMAGE_CODEC_ENCODER);
  }
}

TEST(ImageCodecTest, PngFixturesDecodeExactlyWithoutGamma) {
  for (const char* name : {"rgba_partial", "palette", "interlaced"}) {
    Image image;
    ASSERT_TRUE(decodeFile(std::string(name) + ".png", image)) << name;
    const Dump dump = readDump(name);
    ASSERT_EQ(image.width, dump.width) << name;
    ASSERT_EQ(image.height, dump.height) << name;
    ASSERT_EQ(image.pixels.size(), dump.values.size());
    for (size_t i = 0; i < dump.values.size(); ++i) {
      // Decoded images hold premultiplied pixels and the dumps do not, so the expected value is
      // converted here, with the same rounding the decoder must use.
      EXPECT_EQ(image.pixels[i], premultiplied(dump.values[i])) << name << " pixel " << i << std::hex << " from " << dump.values[i];
    }
  }
  Image rgba, palette, interlaced;
  decodeFile("rgba_partial.png", rgba);
  decodeFile("palette.png", palette);
  decodeFile("interlaced.png", interlaced);
  EXPECT_TRUE(rgba.hasAlpha);
  EXPECT_TRUE(palette.hasAlpha) << "tRNS gives alpha";
  EXPECT_FALSE(interlaced.hasAlpha);
  // 16-bit samples become the nearest 8-bit value.
  Image grey;
  ASSERT_TRUE(decodeFile("grey16.png", grey));
  const Dump samples = readDump("grey16");
  for (size_t i = 0; i < samples.values.size(); ++i) {
    // Scales 0..65535 to 0..255 with rounding: 65535 gives 255 and 32768 gives 128. The largest
    // product plus the rounding term is 16744192, well inside 32 bits.
    const uint32_t v = (samples.values[i] * 255 + 32767) / 65535;
    EXPECT_EQ(grey.pixels[i], 0xFF000000u | v << 16 | v << 8 | v) << i;
  }
}

TEST(ImageCodecTest, JpegFixturesDecodeWithinTolerance) {
  for (const char* name : {"baseline", "progressive"}) {
    Image image;
    ASSERT_TRUE(decodeFile(std::string(name) + ".jpg", image)) << name;
    const Dump dump = readDump(name);
    ASSERT_EQ(image.width, dump.width);
    ASSERT_EQ(image.height, dump.height);
    EXPECT_FALSE(image.hasAlpha);
    // Both decoders follow the same standard; rounding in the colour conversion may differ.
    for (size_t i = 0; i < dump.values.size(); ++i) {
      // Compares each byte by itself, alpha included. On whole words a difference of one in a high
      // channel would look huge.
      for (int shift = 0; shift < 32; shift += 8) {
        EXPECT_NEAR(int(image.pixels[i] >> shift & 0xFF), int(dump.values[i] >> shift & 0xFF), 2) << name << " pixel " << i;
      }
    }
  }
}

TEST(ImageCodecTest, DecodeEncodeDecodeKeepsThePixels) {
  const GUID png = imageEncoders()[0].clsid, jpeg = imageEncoders()[1].clsid;
  for (const char* name : {"rgba_partial.png", "palette.png", "grey16.png", "interlaced.png", "baseline.jpg"}) {
    Image first;
    ASSERT_TRUE(decodeFile(name, first)) << name;
    std::string encoded;
    ASSERT_TRUE(encodeImage(png, first, encoded)) << name;
    Image second;
    ASSERT_TRUE(decodeImage(reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size(), second)) << name;
    EXPECT_EQ(second.width, first.width);
    // Exact equality also covers partly transparent pixels: PNG stores colour that is not
    // premultiplied, so encoding divides by alpha and decoding multiplies again, and the rounding
    // must land on the same value. The JPEG fixture passes too because it is saved as PNG here.
    EXPECT_EQ(second.pixels, first.pixels) << name;
  }
  // JPEG is lossy: a smooth picture comes back close.
  Image smooth;
  ASSERT_TRUE(decodeFile("baseline.jpg", smooth));
  std::string encoded;
  ASSERT_TRUE(encodeImage(jpeg, smooth, encoded));
  Image again;
  ASSERT_TRUE(decodeImage(reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size(), again));
  ASSERT_EQ(again.pixels.size(), smooth.pixels.size());
  for (size_t i = 0; i < smooth.pixels.size(); ++i) {
    // Only the three colour bytes are compared. A second lossy pass needs a wider margin than the
    // 2 allowed for one decode.
    for (int shift = 0; shift < 24; shift += 8) EXPECT_NEAR(int(again.pixels[i] >> shift & 0xFF), int(smooth.pixels[i] >> shift & 0xFF), 12);
  }
  std::string none;
  EXPECT_FALSE(encodeImage(GUID{}, smooth, none)) << "unknown encoder";
  EXPECT_FALSE(encodeImage(png, Image{}, none)) << "empty image";
}

TEST(ImageCodecTest, MalformedAndTruncatedImagesFailCleanly) {
  for (const char* name : {"rgba_partial.png", "palette.png", "grey16.png", "interlaced.png", "baseline.jpg", "progressive.jpg"}) {
    const std::string bytes = readBytes(testData(std::string("images/") + name));
    // Every cut short of the whole file fails and leaves the image empty.
    for (size_t cut = 0; cut + 1 < bytes.size(); cut += std::max<size_t>(1, bytes.size() / 40)) {
      Image image;
      // A value that is not 0 beforehand, so the check below shows that a failed decode resets the
      // image.
      image.width = 7;
      EXPECT_FALSE(decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), cut, image)) << name << " cut at " << cut;
      EXPECT_EQ(image.width, 0);
      EXPECT_TRUE(image.pixels.empty());
    }
    // Flipped bytes may decode or fail, but never misbehave (the sanitizers watch).
    for (size_t at = 8; at < bytes.size(); at += 7) {
      std::string damaged = bytes;
      damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
      Image image;
      if (decodeImage(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size(), image)) {
        EXPECT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height));
      }
    }
  }
  Image image;
  // A correct PNG signature followed by bytes that form no chunk: recognising the format is not
  // enough to succeed.
  const std::string garbage = "\x89PNG\r\n\x1a\nnot really";
  EXPECT_FALSE(decodeImage(reinterpret_cast<const uint8_t*>(garbage.data()), garbage.size(), image));
  EXPECT_FALSE(decodeImage(nullptr, 0, image));
  const std::string gif = "GIF89a";
  EXPECT_FALSE(decodeImage(reinterpret_cast<const uint8_t*>(gif.data()), gif.size(), image)) << "not in the table";
}

class ImageDrawingTest : public DrawingTest {};

TEST_F(ImageDrawingTest, DecodedImagesDrawOverTheirContextAtNaturalSize) {
  Image image;
  ASSERT_TRUE(decodeFile("rgba_partial.png", image));
  Canvas& c = canvas(8, 5, 32, false, 0);
  ASSERT_TRUE(drawImage(c.dc, image, 1, 1));
  // Over black, source-over leaves the premultiplied colour.
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      // The image was drawn at (1, 1), so canvas coordinates are one ahead of the image's. The
      // mask removes alpha before comparing with the canvas colour.
      EXPECT_EQ(c.rgbAt(x + 1, y + 1), image.pixels[size_t(y) * size_t(image.width) + size_t(x)] & 0xFFFFFFu) << x << "," << y;
    }
  }
  EXPECT_EQ(c.rgbAt(6, 1), 0u);
  EXPECT_FALSE(drawImage(c.dc, Image{}, 0, 0));
}

TEST_F(ImageDrawingTest, BitmapsBecomeImagesForSaving) {
  Canvas& c = canvas(3, 2, 32, true, 0x102030);
  auto* px = reinterpret_cast<uint32_t*>(c.bits);  // bottom-up: the first word is the last row's
  // A valid premultiplied word, with no colour byte above its alpha of 0x80, so it must come
  // through the blended conversion unchanged.
  px[0] = 0x80402010;
  Image opaque, blended;
  ASSERT_TRUE(imageFromBitmap(c.bitmap, opaque, false));
  ASSERT_TRUE(imageFromBitmap(c.bitmap, blended, true));
  EXPECT_FALSE(opaque.hasAlpha);
  // Without alpha the bitmap's top byte is ignored and set to 255; the same pixel in the blended
  // image becomes fully transparent.
  EXPECT_EQ(opaque.pixels[0], 0xFF102030u);
  EXPECT_EQ(opaque.pixels[3], 0xFF402010u) << "row 1 is the first memory line";
  EXPECT_EQ(blended.pixels[3], 0x80402010u);
  EXPECT_EQ(blended.pixels[0], 0x00000000u) << "drawing left alpha 0: colour clamps to it";
  std::string png;
  ASSERT_TRUE(encodeImage(imageEncoders()[0].clsid, blended, png));
  Image back;
  ASSERT_TRUE(decodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(), back));
  EXPECT_EQ(back.pixels, blended.pixels);
}

}  // namespace
}  // namespace ui_test
