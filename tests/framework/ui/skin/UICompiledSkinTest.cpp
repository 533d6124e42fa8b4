// The compiled-skin cache: its name, its staleness rules, what a load restores, and the bitmap
// block's stream form with hostile blocks refused; an independent Python reader checks the bytes.
#include <gtest/gtest.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/persistence/FCompressionStream.h"
#include "framework/persistence/FVFileSystem.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UPalette.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UICompiledSkin.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionReader.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/graphics/LanguageStub.h"
#include "tests/framework/ui/skin/SkinImagesFixture.h"

namespace compiled_skin_test {

// Checks the cache of a parsed skin from three sides: the file name derived from the skin's path,
// the binary form of bitmap blocks and graphic values, and the rules by which a saved description
// is loaded or refused. Block tests write to a memory stream, rewind it and read it back. Cache
// tests work on a temporary skin folder and one cache file in the state home: they save, change a
// file time, the language or some bytes, and then load. The default scheme is process-wide, so
// tests that check its colour reset it between saving and loading.
std::vector<uint8_t> streamBytes(FMemoryStream& stream) {
  const auto* data = static_cast<const uint8_t*>(stream.getBuffer());
  return std::vector<uint8_t>(data, data + stream.getSize());
}

// A bitmap whose every byte tells its place.
CmRef<UDIBitmap> patternedBitmap(int32_t width, int32_t height, int32_t depth, const UAbstractPalette* palette = nullptr) {
  CmRef<UDIBitmap> bitmap(new UDIBitmap(UPointCoords{width, height}, depth, palette));
  // Stride times height takes in the padding at the end of each row, so comparisons over whole
  // rows meet known bytes there too.
  const int64_t bytes = int64_t{bitmap->getStride()} * height;
  // The factor 7 is odd, so 256 neighbouring bytes all differ before the pattern repeats: byte 0
  // is 3, byte 36 is 255 and byte 37 wraps to 6.
  for (int64_t i = 0; i < bytes; ++i) bitmap->getPixels()[i] = static_cast<uint8_t>(i * 7 + 3);
  return bitmap;
}

// Sets access and modification time alike. A failed assertion leaves this helper only, so the
// calling test records the failure and still goes on.
void setFileTime(const std::string& path, std::time_t when) {
  utimbuf times{when, when};
  ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

// The counts and names here are what the load tests expect: two bitmaps, one template with one
// child, one scheme colour. The fixture writes the skin and its include but neither bitmap file,
// so the bitmap nodes are only counted and found by name.
constexpr const char* kCachedSkin = R"(<skin>
<header>
  <info name="Skin-Name" value="Cached"/>
  <include file="inc.xml"/>
</header>
<resources>
  <bitmap name="plain" path="plain.bmp"/>
  <bitmap name="other" path="other.bmp"/>
</resources>
<scheme>
  <color name="skin.cached" value="#102030"/>
</scheme>
<template name="main" size="0,0,100,50"><button name="ok" title="OK"/></template>
</skin>
)";

}  // namespace compiled_skin_test

using namespace compiled_skin_test;

TEST(CompiledSkinName, HashRunsOverTheFolderTextAsSignedBytes) {
  // The expected values follow hash = hash * 4 + 5000 + byte, starting at 0. For "C:" that is 67 +
  // 5000 = 5067, then 5067 * 4 + 5000 + 58 = 25326. Taking bytes as unsigned would turn the last
  // case into 5233.
  const struct {
    const char* folder;
    uint32_t hash;
  } cases[] = {
      {"", 0},
      {"C", 5067},
      {"C:", 25326},
      {"C:\\", 0x19F9C},
      {"/s/", 0x19F13},
      {"\xE9", 4977},  // 0xE9 counts as -23
  };
  for (const auto& c : cases) EXPECT_EQ(compiled_skin::pathHash(c.folder), c.hash) << c.folder;

  // Folder and name are given apart, so the folder text is exactly the third-last case above and
  // its hash must appear in the cache name as eight upper-case hex digits with leading zeros.
  FPath drive("skin.xml", "C:\\", FPath::kFile);
  CmRef<FNPath> path(compiledDescriptionPath(drive));
  EXPECT_STREQ(path->getName().text(), "00019F9C_skin.xml.compiled");
  EXPECT_EQ(std::string(path->folderText().text()), testing_support::stateHome() + "/Compiled Skins/");

  FNPath linux((std::string("/s/") + "look.xml").c_str(), FPath::kFile);
  // The hash depends on the exact folder text, closing slash included, so a different split of the
  // path must stop the test before the name is compared.
  ASSERT_EQ(std::string(linux.folderText().text()), "/s/");
  CmRef<FNPath> other(compiledDescriptionPath(linux));
  EXPECT_STREQ(other->getName().text(), "00019F13_look.xml.compiled");
}

// Starts the image support before each block test and stops it afterwards, since the tests create
// bitmaps on both the writing and the reading side.
class BitmapBlock : public ::testing::Test {
 protected:
  void SetUp() override { skin_test::startImages(); }
  void TearDown() override { skin_test::stopImages(); }
};

TEST_F(BitmapBlock, ARawBlockHoldsThePixelsAndItsLength) {
  CmRef<UDIBitmap> bitmap = patternedBitmap(10, 2, 32);
  CmRef<FMemoryStream> out(new FMemoryStream());
  // Level 0 selects the raw form; the flag byte at offset 16 is checked for that below.
  ASSERT_TRUE(writeBitmapBlock(*out, *bitmap, 0.0f));
  // A marker behind the block: reading it back intact shows that the reader consumed the block to
  // its last byte and nothing more.
  ASSERT_TRUE(out->writeInt32(0x5A5A5A5A));
  const std::vector<uint8_t> bytes = streamBytes(*out);
  // Four 32-bit fields make 16 bytes, the flag 1, the pixels 10 * 4 * 2 = 80 and the closing zeros
  // 4, together 101; the marker adds the other 4.
  ASSERT_EQ(bytes.size(), 101u + 4u);
  int32_t fields[4];
  std::memcpy(fields, bytes.data(), sizeof fields);
  EXPECT_EQ(fields[0], 10);
  EXPECT_EQ(fields[1], 2);
  EXPECT_EQ(fields[2], 32);
  // The length field counts the pixels and the four closing bytes, 80 + 4, but not the flag byte
  // before them.
  EXPECT_EQ(fields[3], 84);
  EXPECT_EQ(bytes[16], 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 17, bitmap->getPixels(), 80), 0);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 97, bytes.begin() + 101), std::vector<uint8_t>(4, 0));

  out->rewind();
  CmRef<UDIBitmap> back(readBitmapBlock(*out));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->getWidth(), 10);
  EXPECT_EQ(back->getHeight(), 2);
  EXPECT_EQ(back->getDepth(), 32);
  EXPECT_EQ(std::memcmp(back->getPixels(), bitmap->getPixels(), 80), 0);
  int32_t after = 0;
  EXPECT_TRUE(out->readInt32(after));
  EXPECT_EQ(after, 0x5A5A5A5A) << "the stream stands after the block";
}

TEST_F(BitmapBlock, ACompressedBlockRoundTripsAndDepthsBelow16DoNotReadBack) {
  // At a width of 33 the rows of 16 and 24 bits hold 66 and 99 bytes, neither a multiple of four,
  // so padded rows go through compression as well.
  for (int32_t depth : {16, 24, 32}) {
    CmRef<UDIBitmap> bitmap = patternedBitmap(33, 17, depth);
    CmRef<FMemoryStream> out(new FMemoryStream());
    ASSERT_TRUE(writeBitmapBlock(*out, *bitmap, 0.9f));
    // The packed size is not known in advance, so this value shows whether the reader ends at the
    // block's declared length rather than where decompression happened to stop.
    ASSERT_TRUE(out->writeInt32(77));
    const std::vector<uint8_t> bytes = streamBytes(*out);
    EXPECT_EQ(bytes[16], 1) << depth;
    out->rewind();
    CmRef<UDIBitmap> back(readBitmapBlock(*out));
    ASSERT_TRUE(back) << depth;
    EXPECT_EQ(back->getDepth(), depth);
    EXPECT_EQ(std::memcmp(back->getPixels(), bitmap->getPixels(), size_t(bitmap->getStride()) * 17), 0) << depth;
    int32_t after = 0;
    EXPECT_TRUE(out->readInt32(after) && after == 77) << depth;
  }

  // Writing and reading differ here on purpose: the writer accepts an 8-bit bitmap, the reader
  // refuses its block.
  UDibPalette palette(256);
  CmRef<UDIBitmap> indexed = patternedBitmap(10, 2, 8, &palette);
  ASSERT_NE(indexed->getPixels(), nullptr);
  CmRef<FMemoryStream> out(new FMemoryStream());
  ASSERT_TRUE(writeBitmapBlock(*out, *indexed, 0.0f));
  // Rows of 10 one-byte pixels are padded to 12, so the block is 17 bytes of fields, 24 of pixels
  // and 4 of closing zeros.
  EXPECT_EQ(out->getSize(), 17 + 12 * 2 + 4);
  out->rewind();
  EXPECT_EQ(readBitmapBlock(*out), nullptr);
}

TEST_F(BitmapBlock, HostileBlocksAreRefused) {
  // A zlib body of 200 bytes: more than a 10 x 2 block at 32 bits holds.
  CmRef<FMemoryStream> body(new FMemoryStream());
  {
    CmRef<FCompressionStream> packer(new FCompressionStream(body.get(), nullptr));
    ASSERT_TRUE(packer->openForWriting(0.5f));
    // 200 bytes against the 10 * 4 * 2 = 80 that the block's bitmap can take.
    std::vector<uint8_t> plenty(200, 9);
    ASSERT_EQ(packer->write(plenty.data(), 200), 200);
    ASSERT_TRUE(packer->finish());
  }
  const std::vector<uint8_t> tooMuch = streamBytes(*body);
  // The members follow the order of the stream fields, and the data is written as given whatever
  // the length claims. A length of 84 fits 10 x 2 at 32 bits, so the cases with a bad size or
  // depth do not fail for a length below 80 pixel bytes. In the wrapping case 0x10000 * 0x10000 is
  // 2 to the 32nd, which is 0 in 32 bits.
  const struct {
    const char* what;
    int32_t width, height, depth, length;
    int8_t compressed;
    std::vector<uint8_t> data;
  } cases[] = {
      {"zero width", 0, 2, 32, 84, 0, std::vector<uint8_t>(84)},
      {"negative height", 10, -2, 32, 84, 0, std::vector<uint8_t>(84)},
      {"a side above the limit", 16385, 1, 32, 84, 0, std::vector<uint8_t>(84)},
      {"pixels above the limit", 16384, 8192, 32, 84, 0, std::vector<uint8_t>(84)},
      {"sizes whose product wraps", 0x10000, 0x10000, 32, 84, 0, std::vector<uint8_t>(84)},
      {"depth 8", 10, 2, 8, 24, 0, std::vector<uint8_t>(24)},
      {"depth 33", 10, 2, 33, 84, 0, std::vector<uint8_t>(84)},
      {"a raw length below its pixels", 10, 2, 32, 50, 0, std::vector<uint8_t>(84)},
      {"a negative length", 10, 2, 32, -84, 0, std::vector<uint8_t>(84)},
      {"a raw length past the stream", 10, 2, 32, 84, 0, std::vector<uint8_t>(60)},
      {"a compressed length past the stream", 10, 2, 32, 1000, 1, tooMuch},
      {"a compressed body that is no zlib", 10, 2, 32, 20, 1, std::vector<uint8_t>(20, 0xAB)},
      {"a compressed body beyond the pixels", 10, 2, 32, static_cast<int32_t>(tooMuch.size() + 4), 1, tooMuch},
      {"an empty compressed body", 10, 2, 32, 4, 1, std::vector<uint8_t>(4)},
  };
  for (const auto& c : cases) {
    CmRef<FMemoryStream> in(new FMemoryStream());
    in->writeInt32(c.width);
    in->writeInt32(c.height);
    in->writeInt32(c.depth);
    in->writeInt32(c.length);
    in->writeInt8(c.compressed);
    in->write(c.data.data(), static_cast<int64_t>(c.data.size()));
    // The oversized body declares four closing bytes, so they are supplied here. Its declared
    // length is then fully present in the stream, and the surplus of unpacked bytes is what
    // remains to refuse.
    if (c.compressed != 0 && c.length == static_cast<int32_t>(tooMuch.size() + 4)) in->writeInt32(0);
    in->rewind();
    EXPECT_EQ(readBitmapBlock(*in), nullptr) << c.what;
  }
}

TEST_F(BitmapBlock, GraphicValuesKeepTheirFields) {
  CmRef<FMemoryStream> out(new FMemoryStream());
  // The braces pick the constructor with 16-bit components. Values such as 0x1080 have differing
  // high and low bytes, so a form that kept only 8 bits per component would show.
  ASSERT_TRUE(writeColor(*out, UColor(uint16_t{0x1080}, uint16_t{0x20FF}, uint16_t{0xFF00})));
  ASSERT_TRUE(writeRect(*out, URectCoords{-1, 2, 300, 400}));
  ASSERT_TRUE(writePoint(*out, UPointCoords{-7, 9}));
  // Three 16-bit components, four 32-bit sides and two 32-bit coordinates, with no tags or padding
  // between them.
  EXPECT_EQ(out->getSize(), 6 + 16 + 8);
  out->rewind();
  UColor color;
  URectCoords rect{};
  UPointCoords point{};
  // The values carry no type mark, so they must be read in the order they were written.
  ASSERT_TRUE(readColor(*out, color) && readRect(*out, rect) && readPoint(*out, point));
  EXPECT_EQ(color.getRed(), 0x1080);
  EXPECT_EQ(color.getGreen(), 0x20FF);
  EXPECT_EQ(color.getBlue(), 0xFF00);
  EXPECT_EQ(rect.left, -1);
  EXPECT_EQ(rect.bottom, 400);
  EXPECT_EQ(point.x, -7);
  EXPECT_EQ(point.y, 9);
  // All 30 bytes are used up by now, so the read has to report failure rather than succeed with
  // old values.
  EXPECT_FALSE(readPoint(*out, point)) << "a short stream";
}

// Gives each test a fresh skin folder and no cache file. The cache folder itself is shared through
// the state home, so the file is removed before and after every test.
class CompiledSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    skin_test::startImages();
    folder = testing_support::makeTempFolder("compiled");
    testing_support::writeFile(folder + "/skin.xml", std::string(kCachedSkin));
    testing_support::writeFile(folder + "/inc.xml", std::string("<skin/>"));
    cacheFolder = testing_support::stateHome() + "/Compiled Skins";
    std::filesystem::create_directories(cacheFolder);
    skinPath = FNPath((folder + "/skin.xml").c_str(), FPath::kFile);
    // The code under test names the cache file, so the fixture follows that rule instead of
    // repeating the hash.
    CmRef<FNPath> cache(compiledDescriptionPath(skinPath));
    cacheFile = cacheFolder + "/" + cache->getName().text();
    std::filesystem::remove(cacheFile);
    now = std::time(nullptr);
    // Sources are dated 100 seconds before the cache time that save() sets. Staleness is then
    // decided by explicit times, without waiting and without depending on the file system's clock
    // resolution.
    setFileTime(folder + "/skin.xml", now - 100);
    setFileTime(folder + "/inc.xml", now - 100);
  }
  void TearDown() override {
    std::filesystem::remove(cacheFile);
    skin_test::stopImages();
  }

  CmRef<UIDescription> parse() {
    // The include is looked up in the temporary folder through this source, while the main text
    // comes from memory.
    CmRef<FVFileSystem> source(new FVFileSystem(FNPath(folder.c_str(), FPath::kFolder), true));
    const std::string text(kCachedSkin);
    // The stream is built over the buffer of text, so text is declared first and outlives both
    // stream and reader.
    CmRef<FMemoryStream> stream(new FMemoryStream(const_cast<char*>(text.data()), static_cast<int64_t>(text.size())));
    UIDescriptionReader reader(stream.get(), source.get());
    EXPECT_TRUE(reader.parse(nullptr)) << reader.getErrorText();
    return CmRef<UIDescription>(reader.takeDescription(true));
  }

  // Parsed and saved, with the cache's time now.
  void save() {
    CmRef<UIDescription> parsed = parse();
    // Fatal checks in here end save() but not the test that called it.
    ASSERT_TRUE(parsed);
    ASSERT_TRUE(saveCompiledDescription(*parsed, skinPath));
    // An exact time lets the tests put a source just before, at, or after the cache.
    setFileTime(cacheFile, now);
  }

  static bool defaultHasCachedColour() {
    UColor colour;
    // The wanted colour goes through the same kind of object, so the comparison does not depend on
    // how 8-bit components are widened.
    const UColor want(uint32_t{0x102030});
    return UScheme::getDefault()->findSkinColor("skin.cached", colour) && colour.getRed() == want.getRed() &&
           colour.getGreen() == want.getGreen() && colour.getBlue() == want.getBlue();
  }

  std::string folder, cacheFolder, cacheFile;
  FNPath skinPath;
  std::time_t now = 0;
};

TEST_F(CompiledSkin, ALoadRestoresTheSectionsAndAppliesTheScheme) {
  save();
  // save() parses the skin in this process, so the colour is cleared first; finding it later
  // proves that the load put it there.
  UScheme::getDefault()->reset();
  ASSERT_FALSE(defaultHasCachedColour());
  CmRef<UIDescription> loaded(loadCompiledDescription(skinPath, false));
  ASSERT_TRUE(loaded);
  std::string name;
  EXPECT_TRUE(loaded->getHeaderValue("Skin-Name", name));
  EXPECT_EQ(name, "Cached");
  EXPECT_EQ(loaded->getResources()->countChildren(), 2);
  EXPECT_NE(loaded->findBitmapNode("other"), nullptr);
  UIDescriptionNode* main = loaded->findTemplate("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->countChildren(), 1);
  EXPECT_TRUE(defaultHasCachedColour());

  // Saving again replaces the file rather than appending to it.
  const auto size = std::filesystem::file_size(cacheFile);
  save();
  EXPECT_EQ(std::filesystem::file_size(cacheFile), size);
}

TEST_F(CompiledSkin, AHeaderOnlyLoadLeavesTheRestAndTheDefaultSchemeAlone) {
  save();
  UScheme::getDefault()->reset();
  // The flag limits the load to the header: its values can be read, while resources, scheme and
  // templates stay empty and the default scheme is not touched.
  CmRef<UIDescription> loaded(loadCompiledDescription(skinPath, true));
  ASSERT_TRUE(loaded);
  std::string name;
  EXPECT_TRUE(loaded->getHeaderValue("Skin-Name", name));
  EXPECT_EQ(loaded->getResources()->countChildren(), 0);
  EXPECT_EQ(loaded->getScheme()->countChildren(), 0);
  EXPECT_EQ(loaded->getTemplates()->countChildren(), 0);
  EXPECT_FALSE(defaultHasCachedColour());
}

TEST_F(CompiledSkin, StaleOrForeignCachesAreIgnored) {
  save();
  {
    // The stub changes the current language for this scope only. The load right after the scope
    // succeeds again, so the refusal came from the language and the cache file was left in place.
    graphics_test::LanguageStub other(0, 0);
    other.name = "Deutsch";
    EXPECT_FALSE(CmRef<UIDescription>(loadCompiledDescription(skinPath, true))) << "another language";
  }
  EXPECT_TRUE(CmRef<UIDescription>(loadCompiledDescription(skinPath, true)));

  setFileTime(folder + "/inc.xml", now + 50);
  EXPECT_FALSE(CmRef<UIDescription>(loadCompiledDescription(skinPath, true))) << "a newer include";
  // Equal times still count as fresh; only a source later than the cache makes it stale.
  setFileTime(folder + "/inc.xml", now);
  EXPECT_TRUE(CmRef<UIDescription>(loadCompiledDescription(skinPath, true))) << "an include as old as the cache";

  setFileTime(folder + "/skin.xml", now + 50);
  EXPECT_FALSE(CmRef<UIDescription>(loadCompiledDescription(skinPath, true))) << "a newer skin";
  // Back to an accepted age, so that the missing file is the only reason left for the next
  // refusal.
  setFileTime(folder + "/skin.xml", now - 100);

  std::filesystem::remove(folder + "/skin.xml");
  EXPECT_FALSE(CmRef<UIDescription>(loadCompiledDescription(skinPath, true))) << "no skin file";
}

TEST_F(CompiledSkin, DamagedCachesGiveNull) {
  save();
  const std::vector<uint8_t> good = testing_support::readBytes(cacheFile);
  // magic, version, the language's length and text, then "SHDR" and the header's "NODE".
  int32_t languageLength = 0;
  // The length follows the four-byte magic and the four-byte version. For a name of 7 bytes,
  // "SHDR" starts at 12 + 7 = 19 and "NODE" at 23.
  std::memcpy(&languageLength, good.data() + 8, 4);
  const size_t nodeAt = 12 + static_cast<size_t>(languageLength) + 4;
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(good.data()) + nodeAt - 4, 4), "SHDR");
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(good.data()) + nodeAt, 4), "NODE");
  // Each case changes one byte of a good file. Offset 11 is the top byte of the little-endian
  // language length, so 0x7F there claims more than two billion bytes.
  const struct {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"magic", 0, 'X'},
      {"version", 4, 0x0B},
      {"language length", 11, 0x7F},
      {"node tag", nodeAt, 'M'},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    testing_support::writeFile(cacheFile, bad);
    // Writing the file renews its time; the time of the accepted cache is put back so that only
    // the damage differs.
    setFileTime(cacheFile, now);
    EXPECT_FALSE(CmRef<UIDescription>(loadCompiledDescription(skinPath, false))) << c.what;
  }
  // Cut short in the templates.
  testing_support::writeFile(cacheFile, std::vector<uint8_t>(good.begin(), good.end() - 3));
  setFileTime(cacheFile, now);
  EXPECT_FALSE(CmRef<UIDescription>(loadCompiledDescription(skinPath, false)));
}

TEST_F(CompiledSkin, SavingNeedsTheFolder) {
  CmRef<UIDescription> parsed = parse();
  // Removes the shared folder as well as the file; the next test's SetUp creates it again.
  std::filesystem::remove_all(cacheFolder);
  EXPECT_FALSE(saveCompiledDescription(*parsed, skinPath));
  EXPECT_FALSE(std::filesystem::exists(cacheFolder)) << "the folder is not made";
}

TEST_F(CompiledSkin, AnOutsideReaderReadsTheFileAndTheBlocks) {
  VARNIX_REQUIRE_TOOL(testing_support::python3());
  const std::string work = testing_support::makeTempFolder("compiled-py");
  CmRef<UIDescription> empty(new UIDescription());
  // Both descriptions are saved under the same cache path, so the empty one is copied away before
  // save() replaces it.
  ASSERT_TRUE(saveCompiledDescription(*empty, skinPath));
  testing_support::writeFile(work + "/empty.compiled", testing_support::readBytes(cacheFile));
  save();
  testing_support::writeFile(work + "/skin.compiled", testing_support::readBytes(cacheFile));
  CmRef<UDIBitmap> bitmap = patternedBitmap(10, 2, 32);
  for (float level : {0.0f, 0.7f}) {
    CmRef<FMemoryStream> out(new FMemoryStream());
    ASSERT_TRUE(writeBitmapBlock(*out, *bitmap, level));
    testing_support::writeFile(work + (level > 0 ? "/packed.block" : "/raw.block"), streamBytes(*out));
  }
  testing_support::writeFile(work + "/pixels", std::vector<uint8_t>(bitmap->getPixels(), bitmap->getPixels() + 80));
  // The options -S and -I keep site packages and Python environment variables from affecting the
  // reader. The language name is passed along because the cache stores it, and quoted so that a
  // space does not split it.
  const std::string command = std::string(testing_support::python3()) + " -S -I " COMPILED_SKIN_READER " '" +
                              ITranslator::get().languageName() + "' " + work;
  // The reader's exit status is the whole verdict: zero means that it accepted the files.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
