// The skin description document over a fixture skin folder whose images, cursor and preset the
// test writes: lookups with equal names, every resource kind built from files or from other
// resources, preloading, merging, the header, and writing back as XML.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/runtime/FDefaults.h"
#include "framework/persistence/FPreset.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/persistence/FVFileSystem.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UAnimation.h"
#include "framework/ui/graphics/UBitmapFont.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionReader.h"
#include "framework/ui/skin/UIResourceNodes.h"
#include "framework/ui/skin/UShape.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "platform/ui/Png.h"
#include "platform/ui/Window.h"
#include "tests/common/BmpFile.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/skin/SkinImagesFixture.h"

namespace {

using testing_support::writeFile;

// Appends the low 16 bits of v with the low byte first, the order cursor files use. The casts drop
// the higher bits, so 0x0102 goes out as 02 01.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Writes the low half and then the high half, so the four bytes come out little-endian: 40 becomes
// 28 00 00 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A cursor file of one 32 x 32 monochrome image, all ink, hot spot (3, 4).
std::vector<uint8_t> cursorFile() {
  // The image is built before the file's directory, because the directory entry has to state the
  // image's size in bytes.
  std::vector<uint8_t> image;
  // A bitmap info header: its own size of 40, width, height, planes and bits per pixel take 16
  // bytes, and the six zero fields below bring it to 40. The height is 64 for a 32 row cursor,
  // since it counts the XOR and the AND rows together.
  put32(image, 40);
  put32(image, 32);
  put32(image, 64);
  put16(image, 1);
  put16(image, 1);
  for (int i = 0; i < 6; ++i) put32(image, 0);
  // The palette of a one-bit image has two entries, black for bit 0 and white for bit 1.
  put32(image, 0x000000);
  put32(image, 0xFFFFFF);
  // A row is 32 bits, or 4 bytes, so two masks of 32 rows take 256 bytes. An AND bit of 0 makes
  // the pixel opaque and an XOR bit of 0 picks black. With header and palette the image is 40 + 8
  // + 256 = 304 bytes.
  image.insert(image.end(), 2 * 32 * 4, 0);  // XOR rows, then AND rows: black everywhere
  std::vector<uint8_t> out;
  // The directory header: a reserved zero, type 2 for a cursor (1 would be an icon), and the
  // number of images.
  put16(out, 0);
  put16(out, 2);
  put16(out, 1);
  out.push_back(32);
  out.push_back(32);
  out.push_back(0);
  out.push_back(0);
  // In a cursor's directory entry these two words are the hot spot; an icon's entry has planes and
  // bit count in the same place.
  put16(out, 3);
  put16(out, 4);
  put32(out, static_cast<uint32_t>(image.size()));
  // The image's offset from the start of the file: 6 bytes of directory header plus one 16 byte
  // entry. It must change if a second entry is added.
  put32(out, 22);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

using testing_support::bmpFile;

// Writes an image of a single colour. The assertion inside leaves just this helper on failure, and
// the calling test carries on; it also forces the return type to be void.
void writePngFile(const std::string& path, int32_t w, int32_t h, uint32_t rgb) {
  plat::ui::Surface surface(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) surface.row(y)[x] = rgb;
  ASSERT_TRUE(plat::ui::writePng(surface, path));
}

// Stores an object with the single attribute "v" as a preset document whose root element has the
// given name. The file is written through the framework's own archive, so the fixture needs no
// hand-made copy of its format.
void writePresetFile(const std::string& path, const char* root, int32_t value) {
  CmRef<FDefaults> object(new FDefaults("Setting"));
  object->setInt("v", value);
  FNPath file(path.c_str(), FPath::kFile);
  FStream* stream = FNFileSystem::instance()->createStream(file, FFileSystem::kWrite, nullptr);
  ASSERT_NE(stream, nullptr);
  {
    // The archive and the document live in an inner block so that both are destroyed before
    // closeStream is called on the stream the archive writes to. The object is declared outside it
    // and therefore outlives the document that refers to it.
    FAttributes document;
    document.setObject("Preset", object.get(), FAttributes::kBorrowed);
    FXmlArchive archive(stream, FXmlArchive::kWriting);
    ASSERT_TRUE(archive.writeDocument(root, document));
  }
  FNFileSystem::instance()->closeStream(stream);
}

// Records what the description hands the translation table; "OK" reads as "Gut".
class RecordingTranslator final : public ITranslator {
 public:
  // Keeps what install returns and puts it back in the destructor, so the recorder acts for
  // exactly its own lifetime. It has to exist before a skin is loaded, since titles are translated
  // and translation files parsed during the load.
  RecordingTranslator() : previous(ITranslator::install(this)) {}
  ~RecordingTranslator() { ITranslator::install(previous); }
  // A copy would run the same destructor and install the previous translator a second time, so
  // copying is ruled out.
  RecordingTranslator(const RecordingTranslator&) = delete;
  RecordingTranslator& operator=(const RecordingTranslator&) = delete;

  HRESULT queryInterface(const GUID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The recorder lives on a test's stack, so the count is a constant and releasing it deletes
  // nothing.
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  HRESULT loadBuffer(const char*, int32_t, int32_t*) override { return S_FALSE; }
  HRESULT reserved(void*, void*) override { return E_NOTIMPL; }
  HRESULT getLanguage(char*) override { return S_OK; }
  HRESULT translateInto(const char*, char*, int32_t) override { return E_NOTIMPL; }
  void touch(const char*) override {}
  HRESULT loadModuleResource(uintptr_t, const char*, const char*) override { return S_FALSE; }
  // Text other than "OK" comes back as the same pointer, null included, so the fixture's other
  // titles and names are unaffected.
  const char* translate(const char* key) override { return key != nullptr && std::strcmp(key, "OK") == 0 ? "Gut" : key; }
  // Unlike translate, this answers null for text it does not know, which tells the caller that
  // there is no key for it.
  const char* untranslate(const char* text) override {
    return text != nullptr && std::strcmp(text, "Gut") == 0 ? "OK" : nullptr;
  }
  // Copies exactly length bytes, so the buffer needs no terminator and may be gone after the call.
  bool parseBuffer(const char* data, int32_t length, bool declareLanguages) override {
    parsed.emplace_back(data, static_cast<size_t>(length));
    declared = declared && declareLanguages;
    return true;
  }
  const char* languageName() override { return "Recording"; }
  int32_t getSystemLanguage() override { return 0; }
  int32_t getUILanguage() override { return 0; }

  std::vector<std::string> parsed;
  // Turns false for good as soon as one call passes declareLanguages as false. It is also true
  // when nothing was parsed, so it says something only together with a check of parsed.
  bool declared = true;

 private:
  ITranslator* previous;
};

// Several entries exist for one edge case: "same" names both a bitmap and a collection, loopA and
// loopB name each other, "strip" has a backslash in its path, fontOpen lacks the closing comma,
// and SetUp writes no missing.png. Changing an entry can change counts expected in more than one
// test.
constexpr const char* kFixtureSkin = R"(<skin>
<header>
  <info name="Skin-Name" value="Fixture"/>
  <bitmap name="Preview-Bitmap" path="plain.bmp"/>
  <translations file="de.xml"/>
  <translations file="empty.xml"/>
  <include file="more.xml" condition="WINDOWS"/>
  <include file="never.xml" condition="NOT WINDOWS"/>
</header>
<resources>
  <!-- resources -->
  <bitmap name="strip" path="images\strip.png" mask="#FF00FF"/>
  <bitmap name="plain" path="plain.bmp" alpha="#80"/>
  <bitmap name="same" path="plain.bmp"/>
  <collection name="same"><bitmap name="one" path="plain.bmp"/></collection>
  <filmstrip name="sharedStrip" path="strip" framecount="4"/>
  <filmstrip name="fileStrip" path="images/strip.png" framecount="2" framealign="horizontal"/>
  <section name="refSection" path="strip" rect="0,0,2,2" data="reference" mask="#00FF00" alpha="#40"/>
  <section name="copySection" path="plain" rect="1,1,3,3" mask="#00FF00" alpha="#40"/>
  <filmstrip name="loopA" path="loopB" framecount="1"/>
  <filmstrip name="loopB" path="loopA" framecount="1"/>
  <collection name="coll">
    <bitmap name="a" path="plain.bmp"/>
    <bitmap name="missing" path="missing.png"/>
    <bitmap name="b" path="images/strip.png"/>
  </collection>
  <bitmapfont name="font" bitmap="plain" chars="ab" charwidth="a=5,b=0.5," columns="2"/>
  <bitmapfont name="fontOpen" bitmap="plain" chars="ab" charwidth="a=5" columns="2"/>
  <bitmap name="temp" path="plain.bmp" data="temporary"/>
  <bitmapfont name="tempFont" bitmap="temp" chars="ab" columns="2"/>
  <animation name="anim" bitmap="fileStrip" mode="repeat"/>
  <cursor name="hand" path="hand.cur"/>
  <preset name="P1" path="p1.xml" data="Fixture"/>
  <bitmap name="keyed" path="plain.bmp" mask="#FF00FF"/>
  <shape name="window"><area bitmap="plain"/><area bitmap="keyed" attach="right bottom" offset="2,3"/></shape>
  <shape name="bare"/>
</resources>
<scheme>
  <color name="skin.face" value="#102030"/>
</scheme>
<definitions><define name="W" value="40"/></definitions>
<scripts><script name="onLoad">if (a &lt; b &amp;&amp; c) run();</script></scripts>
<template name="dup"><view name="first"/></template>
<template name="dup"><view name="second"/></template>
<template name="main" size="0,0,100,50"><button name="ok" title="OK"/></template>
</skin>
)";

// SetUp gives each test its own folder and files, and load turns them into a description. The
// tests keep descriptions in local references, which are gone before TearDown stops the image
// support.
class DescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skin_test::startImages();
    folder = testing_support::makeTempFolder("skin");
    writeFile(folder + "/skin.xml", std::string(kFixtureSkin));
    std::filesystem::create_directories(folder + "/images");
    // The strip is filled with its own mask colour, #FF00FF, while plain.bmp gets a colour that
    // neither mask in the fixture names. The images folder has to be created first.
    writePngFile(folder + "/images/strip.png", 8, 4, 0xFF00FF);
    writeFile(folder + "/plain.bmp", bmpFile(4, 4, 0x336699));
    writeFile(folder + "/hand.cur", cursorFile());
    writePresetFile(folder + "/p1.xml", "FixturePreset", 7);
    writeFile(folder + "/de.xml", std::string("<translations/>"));
    // A file of size 0, listed in the header next to de.xml, to show that the loader passes over
    // it.
    writeFile(folder + "/empty.xml", std::string());
  }
  void TearDown() override { skin_test::stopImages(); }

  // The folder's "skin.xml" (or the text given) read with the folder as its source.
  CmRef<UIDescription> load(const std::string* text = nullptr) {
    // Relative paths in the skin are resolved against this source, also when the text comes from
    // memory. That is why an include given as a string can still name plain.bmp.
    CmRef<FVFileSystem> source(new FVFileSystem(FNPath(folder.c_str(), FPath::kFolder), true));
    FStream* stream = nullptr;
    if (text != nullptr) {
      // Both branches leave a stream that this function owns, so the one release further down
      // serves either case.
      stream = new FMemoryStream(const_cast<char*>(text->data()), static_cast<int64_t>(text->size()));
    } else {
      FPath entry("skin.xml", FPath::kFile);
      stream = source->openStream(entry, FFileSystem::kRead, nullptr);
    }
    // A function that returns a value cannot use the ASSERT macros, so failures are only noted
    // here and the callers assert the returned reference themselves.
    EXPECT_NE(stream, nullptr);
    UIDescriptionReader reader(stream, source.get());
    const bool ok = reader.parse(nullptr);
    // The error line is fetched before the check so that a failed parse reports its text and its
    // place in the document.
    CmStr line;
    reader.getErrorLine(line);
    EXPECT_TRUE(ok) << reader.getErrorText() << " " << line.text();
    stream->release();
    // The reader hands its description over here, and the reference returned keeps it alive after
    // the reader is gone.
    return CmRef<UIDescription>(reader.takeDescription(true));
  }

  // Set anew by SetUp; the tests also use it to build the paths of files they write themselves.
  std::string folder;
};

// The text is copied by its size, not up to a terminator, because a memory stream's buffer need
// not end in a zero byte.
std::string xmlOf(UIDescription& description) {
  CmRef<FMemoryStream> out(new FMemoryStream());
  EXPECT_TRUE(description.writeXml(*out));
  return std::string(reinterpret_cast<const char*>(out->getBuffer()), static_cast<size_t>(out->getSize()));
}

// Every node as its one-line form and text, depth-first.
std::string treeOf(const UIDescriptionNode& node, int depth = 0) {
  // One space for each level of depth makes nesting part of the text, so two trees with the same
  // nodes under different parents compare as different.
  std::string out(static_cast<size_t>(depth), ' ');
  out += UIDescription::describeNode(node);
  if (node.getKind() == UIDescriptionNode::kComment) out += "[" + node.getName() + "]";
  // A node without text adds nothing, while one with empty text adds "{}", which keeps the two
  // apart in a comparison.
  if (const char* text = node.getText()) out += std::string("{") + text + "}";
  out += "\n";
  for (int32_t i = 0; i < node.countChildren(); ++i) out += treeOf(*node.getChild(i), depth + 1);
  return out;
}
}  // namespace

TEST_F(DescriptionTest, EqualNamesAreTellApartByKindInTheSortedSections) {
  CmRef<UIDescription> d = load();
  ASSERT_TRUE(d);
  // The fixture has a bitmap and a collection called "same". Each lookup must find the node of its
  // own kind, whichever of the two comes first.
  UIDescriptionNode* bitmap = d->findBitmapNode("same");
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->getKind(), UIDescriptionNode::kBitmap);
  UBitmapCollection* collection = d->getBitmapCollection("same");
  ASSERT_NE(collection, nullptr);
  EXPECT_EQ(collection->count(), 1);
  EXPECT_EQ(d->getBitmapCollection("strip"), nullptr) << "a bitmap is no collection";
  EXPECT_EQ(d->findBitmapNode("coll"), nullptr);
  // Empty and null names are valid input to the lookups and find nothing.
  EXPECT_EQ(d->findBitmapNode(""), nullptr);
  EXPECT_EQ(d->getBitmap(nullptr, true), nullptr);

  // Of two templates of one name the first in document order is found.
  UIDescriptionNode* dup = d->findTemplate("dup");
  ASSERT_NE(dup, nullptr);
  ASSERT_EQ(dup->countChildren(), 1);
  EXPECT_EQ(dup->getChild(0)->getName(), "first");
  EXPECT_NE(d->findTemplate("main"), nullptr);
  EXPECT_EQ(d->findTemplate("nothing"), nullptr);

  UColor face;
  ASSERT_TRUE(d->findColor("skin.face", face));
  // "#102030" is red 10, green 20, blue 30. A COLORREF keeps red in the lowest byte, so the same
  // colour reads 0x302010.
  EXPECT_EQ(face.toColorRef(), 0x302010u);
  int32_t w = 0;
  EXPECT_TRUE(d->findDefine("W", w));
  EXPECT_EQ(w, 40);
  EXPECT_FALSE(d->findDefine("H", w));
  // Setting a known name changes its node, while a new name adds one. One colour from the fixture
  // plus "skin.new" therefore gives the 2 children checked below, not 3.
  d->setColor("skin.face", UColor(1, 2, 3));
  d->setColor("skin.new", UColor(4, 5, 6));
  ASSERT_TRUE(d->findColor("skin.face", face));
  EXPECT_TRUE(face.isEqual(UColor(1, 2, 3)));
  EXPECT_TRUE(d->findColor("skin.new", face));
  EXPECT_EQ(d->getScheme()->countChildren(), 2);
}

TEST_F(DescriptionTest, FilmStripsSectionsAndPlainBitmapsComeFromFilesOrOtherResources) {
  CmRef<UIDescription> d = load();
  ASSERT_TRUE(d);
  UBitmap* strip = d->getBitmap("strip", true);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->getWidth(), 8) << "a stored skin's backslash reads as a folder separator";
  ASSERT_TRUE(strip->hasTransparentColor());
  EXPECT_EQ(d->getBitmap("strip", true), strip) << "built once";
  UBitmap* plain = d->getBitmap("plain", true);
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(plain->isKindOf("UDIBitmap"));
  // The attribute alpha="#80" is hexadecimal, so the expected constant alpha is 0x80, or 128.
  EXPECT_EQ(static_cast<UDIBitmap*>(plain)->getConstantAlpha(), 0x80);
  EXPECT_EQ(plain->getWidth(), 4);

  // On a bitmap resource a film strip shares it; on a file it loads its own.
  auto* shared = d->getBitmap("sharedStrip", true);
  ASSERT_NE(shared, nullptr);
  ASSERT_TRUE(shared->isKindOf("UFilmStrip"));
  // Addresses are compared, not contents: path="strip" names a resource and must lead to the very
  // same bitmap object, whereas "images/strip.png" loads a separate one from the same file.
  EXPECT_EQ(&static_cast<UFilmStrip*>(shared)->getBitmap(), strip);
  EXPECT_EQ(static_cast<UFilmStrip*>(shared)->getFrameCount(), 4);
  auto* own = d->getBitmap("fileStrip", true);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(own->isKindOf("UFilmStrip"));
  EXPECT_NE(&static_cast<UFilmStrip*>(own)->getBitmap(), strip);
  EXPECT_TRUE(static_cast<UFilmStrip*>(own)->isHorizontal());

  // A referring section keeps its source's mask and alpha; a copied one takes its own.
  UBitmap* reference = d->getBitmap("refSection", true);
  ASSERT_NE(reference, nullptr);
  ASSERT_TRUE(reference->isKindOf("UBitmapSection"));
  EXPECT_EQ(&static_cast<UBitmapSection*>(reference)->getDelegate(), strip);
  ASSERT_NE(reference->getTransparentColor(), nullptr);
  // The section's own mask is #00FF00, so finding the strip's colour shows that a section with
  // data="reference" ignores it. Red and blue are equal in this colour, so byte order makes no
  // difference.
  EXPECT_EQ(reference->getTransparentColor()->toColorRef(), 0xFF00FFu);
  UBitmap* copy = d->getBitmap("copySection", true);
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(copy->isKindOf("UDIBitmap"));
  // The rect "1,1,3,3" gives two corners, so the copy is 3 - 1 = 2 pixels wide. Its alpha of 0x40
  // replaces the 0x80 of "plain".
  EXPECT_EQ(copy->getWidth(), 2);
  EXPECT_EQ(static_cast<UDIBitmap*>(copy)->getConstantAlpha(), 0x40);
  ASSERT_NE(copy->getTransparentColor(), nullptr);
  EXPECT_EQ(copy->getTransparentColor()->toColorRef(), 0x00FF00u);

  // Strips that name each other load nothing rather than recursing without end.
  EXPECT_EQ(d->getBitmap("loopA", true), nullptr);

  // A bitmap forgotten is the caller's (with the node's reference); setting one takes a reference.
  EXPECT_TRUE(d->forgetBitmap(strip));
  EXPECT_FALSE(d->forgetBitmap(strip));
  d->setNodeBitmap(d->findBitmapNode("strip"), strip);
  EXPECT_EQ(d->getBitmap("strip", true), strip);
  strip->release();
}

TEST_F(DescriptionTest, CollectionsFontsAnimationsCursorsAndPresets) {
  CmRef<UIDescription> d = load();
  ASSERT_TRUE(d);
  UBitmapCollection* collection = d->getBitmapCollection("coll");
  ASSERT_NE(collection, nullptr);
  // The collection lists three bitmaps, and missing.png has no file behind it, so two remain.
  EXPECT_EQ(collection->count(), 2) << "the bitmap that fails to load is left out";

  // "a=5,b=0.5," sets 5 pixels and half a cell; an entry without its comma sets nothing.
  UBitmapFont* font = d->getBitmapFont("font");
  ASSERT_NE(font, nullptr);
  // The bitmap is 4 pixels wide and set in 2 columns, which makes a cell of 2. The value 5 for 'a'
  // counts as pixels and may exceed the cell; 0.5 for 'b' is a share of it, 0.5 * 2 = 1.
  EXPECT_EQ(font->getCellWidth(), 2);
  EXPECT_EQ(font->getGlyphWidth('a'), 5);
  EXPECT_EQ(font->getGlyphWidth('b'), 1);
  UBitmapFont* open = d->getBitmapFont("fontOpen");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->getGlyphWidth('a'), open->getCellWidth());

  // getAnimation returns a reference that belongs to the caller, so it goes straight into a CmRef;
  // the bitmaps, fonts and cursors here are used without being released.
  CmRef<UAnimation> animation(d->getAnimation("anim", nullptr, nullptr));
  ASSERT_TRUE(animation);
  EXPECT_TRUE(animation->isKindOf("UFilmStripAnimation"));
  EXPECT_EQ(animation->getFlags() & 0xFF, 1);
  EXPECT_FALSE(CmRef<UAnimation>(d->getAnimation("blend", nullptr, nullptr))) << "the graphics layer's, for no bitmap";

  UCursor* hand = d->getCursor("hand");
  ASSERT_NE(hand, nullptr);
  EXPECT_TRUE(hand->ownsHandle()) << "read from the skin's cursor file";
  EXPECT_EQ(d->getCursor("hand"), hand);
  // The skin has no cursor called "beam", so the lookup falls back to the shared cursor of that
  // name instead of returning null.
  UCursor* beam = d->getCursor("beam");
  ASSERT_NE(beam, nullptr);
  CmRef<UCursor> shared(UCursor::getByName("beam"));
  EXPECT_EQ(beam, shared.get());

  // Areas whose bitmap has no mask colour give no region; the shape is built once.
  IWindowShape* shape = d->getShape("window");
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(d->getShape("window"), shape);
  // The shape has two areas. "plain" has an alpha but no mask colour and is dropped; "keyed" has a
  // mask and becomes the one subview.
  EXPECT_EQ(static_cast<UShape*>(shape)->getFrameView().countSubviews(), 1);
  EXPECT_EQ(d->getShape("bare"), nullptr);
  EXPECT_EQ(d->getShape("nothing"), nullptr);

  FPresetList* list = FPresetPool::instance().getList("Fixture", false);
  ASSERT_NE(list, nullptr);
  // The pool is shared by the whole process and may already hold presets from elsewhere, so the
  // test compares counts. The old count is then also the index of the entry just appended.
  const int32_t before = list->countPresets();
  d->loadPresets();
  ASSERT_EQ(list->countPresets(), before + 1);
  EXPECT_STREQ(list->getPresetName(before), "P1");
}

TEST_F(DescriptionTest, PreloadingBuildsEverythingAndDropsTemporaryBitmaps) {
  CmRef<UIDescription> d = load();
  ASSERT_TRUE(d);
  // getNodeBitmap looks at what the node holds and builds nothing, unlike getBitmap with true, so
  // it can show the state before and after preloading.
  EXPECT_EQ(d->getNodeBitmap(d->findBitmapNode("plain")), nullptr) << "nothing is built before it is asked for";
  d->preloadResources();
  EXPECT_NE(d->getNodeBitmap(d->findBitmapNode("plain")), nullptr);
  EXPECT_NE(d->getNodeBitmap(d->findBitmapNode("sharedStrip")), nullptr);
  EXPECT_EQ(d->getNodeBitmap(d->findBitmapNode("temp")), nullptr);
  UBitmapFont* font = d->getBitmapFont("tempFont");
  ASSERT_NE(font, nullptr) << "built from the temporary bitmap before it was dropped";
  // The font still has its bitmap although the node has let go of it, so dropping a temporary
  // bitmap does not harm what was built from it.
  EXPECT_EQ(font->getBitmap().getWidth(), 4);
  EXPECT_NE(d->getPreviewBitmap(), nullptr);
}

TEST_F(DescriptionTest, TranslationFilesLoadAtTheHeadersEndAndTitlesAreWrittenAsTheirKeys) {
  // Installed before the load, which already needs it, and declared before the description so that
  // it is still in place for writing and outlives it.
  RecordingTranslator translator;
  CmRef<UIDescription> d = load();
  ASSERT_TRUE(d);
  EXPECT_EQ(translator.parsed, std::vector<std::string>{"<translations/>"}) << "a file of size 0 is skipped";
  EXPECT_TRUE(translator.declared);
  std::vector<FPath> paths;
  // Collecting lists both translation files of the header; skipping the one of size 0 happens
  // later, when the files are read.
  EXPECT_EQ(d->collectTranslations(paths), 2);
  std::vector<FPath> includes;
  EXPECT_EQ(d->collectIncludes(includes), 1) << "conditions are the wizard's";
  CmStr included;
  ASSERT_TRUE(includes[0].getPath(included));
  EXPECT_NE(std::string(included.text()).find("more.xml"), std::string::npos) << included.text();

  auto* ok = static_cast<UIViewNode*>(d->findTemplate("main")->getChild(0));
  EXPECT_EQ(ok->title, "Gut") << "read translated";
  const std::string xml = xmlOf(*d);
  EXPECT_NE(xml.find("title=\"OK\""), std::string::npos) << "written as its key";
  // Searching the whole text makes sure that the translated title is not written in any other
  // place either.
  EXPECT_EQ(xml.find("Gut"), std::string::npos);
}

TEST_F(DescriptionTest, HeaderValuesAndIncludes) {
  CmRef<UIDescription> empty(new UIDescription());
  std::string value;
  EXPECT_FALSE(empty->getHeaderValue("Skin-Name", value));
  // Even with the flag that allows a new entry, nothing is stored when the description has no
  // header, which the child count below confirms.
  empty->setHeaderValue("Skin-Name", "x", true);
  std::vector<FPath> paths;
  EXPECT_EQ(empty->collectIncludes(paths), 0);
  EXPECT_EQ(empty->getRoot().countChildren(), 0) << "the header operations create no section";

  CmRef<UIDescription> d = load();
  ASSERT_TRUE(d);
  ASSERT_TRUE(d->getHeaderValue("Skin-Name", value));
  EXPECT_EQ(value, "Fixture");
  ASSERT_TRUE(d->getHeaderValue("Preview-Bitmap", value));
  // The Preview-Bitmap element has no value attribute; its path is what counts as the header
  // value.
  EXPECT_EQ(value, "plain.bmp");
  d->setHeaderValue("Skin-Name", "Renamed", false);
  // With false as the last argument just an existing entry is changed, so "Version" stays unknown
  // until the call with true adds it.
  d->setHeaderValue("Version", "2", false);
  EXPECT_FALSE(d->getHeaderValue("Version", value));
  d->setHeaderValue("Version", "2", true);
  ASSERT_TRUE(d->getHeaderValue("Version", value));
  EXPECT_EQ(value, "2");
  ASSERT_TRUE(d->getHeaderValue("Skin-Name", value));
  EXPECT_EQ(value, "Renamed");
}

TEST_F(DescriptionTest, MergingTakesSectionsButNotScripts) {
  CmRef<UIDescription> d = load();
  ASSERT_TRUE(d);
  const std::string includeText =
      "<skin><resources><bitmap name=\"extra\" path=\"plain.bmp\"/></resources>"
      "<scripts><script name=\"inc\">x</script></scripts><template name=\"aaa\"/>"
      "<definitions><define name=\"H\" value=\"9\"/></definitions></skin>";
  CmRef<UIDescription> include = load(&includeText);
  ASSERT_TRUE(include);
  // Shows that the include really had the script, so that its absence after the merge is the work
  // of merge and not of the reader.
  ASSERT_NE(include->findScriptNode("inc"), nullptr);
  include->getBitmap("extra", true);
  // detach gives the reference up and merge takes it over, so the include must not be used after
  // this line.
  d->merge(include.detach());
  EXPECT_EQ(d->findScriptNode("inc"), nullptr);
  EXPECT_NE(d->findScriptNode("onLoad"), nullptr);
  ASSERT_NE(d->getBitmap("extra", true), nullptr) << "the moved node keeps its bitmap";
  EXPECT_NE(d->findTemplate("aaa"), nullptr);
  // "aaa" sorts before "dup" and "main", so it must come first although it was added last.
  EXPECT_EQ(d->getTemplates()->getChild(0)->getName(), "aaa") << "inserted in name order";
  int32_t h = 0;
  EXPECT_TRUE(d->findDefine("H", h));
  EXPECT_EQ(h, 9);
  // The skin has an onLoad script, yet without an engine there is no script object, and running it
  // returns 0 without an error.
  EXPECT_EQ(d->getScript("onLoad"), nullptr) << "no script engine";
  EXPECT_EQ(d->runOnLoad(), 0);
  EXPECT_EQ(d->getCustomSettings("none"), nullptr);
  EXPECT_EQ(d->clone(), nullptr) << "copying a description is refused";

  // A section rebuilt elsewhere replaces the old one whole.
  auto* scheme = UIDescriptionNode::createNode(UIDescriptionNode::kScheme);
  auto* color = static_cast<UIColorNode*>(UIDescriptionNode::createNode(UIDescriptionNode::kColor));
  color->setName("rebuilt");
  scheme->addChild(color);
  d->setScheme(scheme);
  UColor found;
  EXPECT_TRUE(d->findColor("rebuilt", found));
  EXPECT_FALSE(d->findColor("skin.face", found));
  EXPECT_EQ(d->getScheme(), scheme);
}

TEST_F(DescriptionTest, WrittenXmlReadsBackToTheSameTreeAndIsWellFormed) {
  CmRef<UIDescription> d = load();
  ASSERT_TRUE(d);
  const std::string first = xmlOf(*d);
  // writeXml puts out the sections alone, so the text has several top-level elements and must be
  // wrapped in a root before a parser accepts it.
  EXPECT_EQ(first.find("<skin"), std::string::npos) << "no enclosing element";
  EXPECT_NE(first.find("&lt; b &amp;&amp;"), std::string::npos) << first;
  const std::string wrapped = "<skin>\r\n" + first + "</skin>\r\n";
  CmRef<UIDescription> again = load(&wrapped);
  ASSERT_TRUE(again);
  EXPECT_EQ(treeOf(again->getRoot()), treeOf(d->getRoot()));
  // Writing the reread description must give the same text again, which would reveal anything lost
  // or altered in one pass that the tree comparison does not print.
  EXPECT_EQ(xmlOf(*again), first);

  FNPath saved((folder + "/saved.xml").c_str(), FPath::kFile);
  ASSERT_TRUE(d->saveToFile(saved));
  EXPECT_EQ(testing_support::readFile(folder + "/saved.xml"), first);

  const std::string path = folder + "/written.xml";
  writeFile(path, wrapped);
  // Needs xmllint on the search path: the shell returns a nonzero status when it cannot find it,
  // and the test fails. The quotes keep a path with spaces in one piece.
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << wrapped;
  // rfind with position 0 can match only at the very start, so this tests for a prefix and leaves
  // the order of the later attributes open.
  EXPECT_EQ(UIDescription::describeNode(*d->findBitmapNode("plain")).rfind("<bitmap name=\"plain\"", 0), 0u);
}
