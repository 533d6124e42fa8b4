// The skin's art as the build draws it beside a copy of the skin (tools/skinart): the skin loads
// every bitmap it names from it and leaves none of it unnamed, the keyboard's, the keyzone map's
// and the scroll bar's bitmaps have the sizes and the places the views count on, the views'
// colours are in the scheme, and the pictures are those of the committed manifest.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/FStream.h"
#include "framework/persistence/FVFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UBitmapFont.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScrollBarBitmaps.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionNode.h"
#include "framework/ui/skin/UIDescriptionReader.h"
#include "framework/ui/skin/UIResourceNodes.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/Window.h"
#include "tests/common/TestFolders.h"

namespace {

namespace fs = std::filesystem;

const std::string kFolder = VARNIX_SKIN_FOLDER;
const std::string kToolboxFolder = VARNIX_TOOLBOX_FOLDER;

plat::ui::Image decoded(const std::string& name, const std::string& folder = kFolder) {
  const std::vector<uint8_t> bytes = testing_support::readBytes(folder + "/" + name + ".png");
  plat::ui::Image image;
  EXPECT_TRUE(plat::ui::decodeImage(bytes.data(), bytes.size(), image)) << name;
  return image;
}

// 0..255: the pixel's brightness over the page (premultiplied, so transparency reads dark).
int brightness(const plat::ui::Image& image, int x, int y) {
  const uint32_t p = image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
  return static_cast<int>((((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10);
}

// FNV-1a over the size and the pixels: what a user sees, whatever the PNG writer's compression.
uint64_t pictureHash(const plat::ui::Image& image) {
  uint64_t h = 1469598103934665603ull;
  auto mixIn = [&h](uint32_t word) {
    for (int i = 0; i < 4; ++i) {
      h ^= (word >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mixIn(static_cast<uint32_t>(image.width));
  mixIn(static_cast<uint32_t>(image.height));
  for (uint32_t p : image.pixels) mixIn(p);
  return h;
}

class SkinArt : public ::testing::Test {
 protected:
  virtual std::string folder() const { return kFolder; }
  void SetUp() override {
    // The headless layer, the schemes and the image handlers the skin's bitmaps are read with.
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    UBitmapFileHandler::registerHandler();
    GDIGraphicHandler::startUp();
    CmRef<FVFileSystem> source(new FVFileSystem(FNPath(folder().c_str(), FPath::kFolder), true));
    FPath entry("skin.xml", FPath::kFile);
    FStream* stream = source->openStream(entry, FFileSystem::kRead, nullptr);
    ASSERT_NE(stream, nullptr) << folder();
    UIDescriptionReader reader(stream, source.get());
    ASSERT_TRUE(reader.parse(nullptr)) << reader.getErrorText();
    stream->release();
    skin = CmRef<UIDescription>(reader.takeDescription(true));
    ASSERT_TRUE(skin);
  }
  void TearDown() override {
    skin = CmRef<UIDescription>();
    releaseImageHandlers();
    UCursor::releaseShared();
    UScheme::releaseProcessSchemes();
    plat::ui::shutdown();
  }

  // Every bitmap node of the resources, collections' members included.
  std::vector<UIDescriptionNode*> bitmapNodes() {
    std::vector<UIDescriptionNode*> out;
    UIDescriptionNode* resources = skin->getResources();
    for (int32_t i = 0; i < resources->countChildren(); ++i) {
      UIDescriptionNode* node = resources->getChild(i);
      if (node->isKind(UIDescriptionNode::kBitmap)) out.push_back(node);
      if (node->getKind() == UIDescriptionNode::kCollection)
        for (int32_t k = 0; k < node->countChildren(); ++k)
          if (node->getChild(k)->isKind(UIDescriptionNode::kBitmap)) out.push_back(node->getChild(k));
    }
    return out;
  }

  // Every bitmap the skin names loads, and every picture of the folder is named: at least `fewest`.
  void expectEveryPictureNamed(int fewest) {
    std::set<std::string> named;
    for (UIDescriptionNode* node : bitmapNodes()) {
      const auto& bitmap = static_cast<const UIBitmapNode&>(*node);
      named.insert(bitmap.path);
      UBitmap* loaded = skin->loadBitmap(node, true);
      ASSERT_NE(loaded, nullptr) << node->getName() << " from " << bitmap.path;
      EXPECT_GT(loaded->getWidth(), 0) << node->getName();
    }
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(folder())) {
      if (entry.path().extension() != ".png") continue;
      ++pictures;
      EXPECT_TRUE(named.count(entry.path().filename().string())) << entry.path().filename() << " is named by no bitmap";
    }
    EXPECT_GE(pictures, fewest);
  }

  CmRef<UIDescription> skin;
};

class ToolboxArt : public SkinArt {
 protected:
  std::string folder() const override { return kToolboxFolder; }
};

// The pictures of the folder against the manifest: size and pixels of each; VARNIX_UPDATE_GOLDEN=1
// rewrites the manifest (look at the changed pictures before committing it).
void expectManifest(const std::string& folder, const std::string& manifest) {
  std::map<std::string, std::string> drawn;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".png") continue;
    const std::string name = entry.path().stem().string();
    const plat::ui::Image image = decoded(name, folder);
    char line[96];
    std::snprintf(line, sizeof line, "%dx%d %016" PRIx64, image.width, image.height, pictureHash(image));
    drawn[entry.path().filename().string()] = line;
  }
  if (const char* update = std::getenv("VARNIX_UPDATE_GOLDEN"); update != nullptr && *update == '1') {
    std::ofstream out(manifest);
    out << "# The skin's pictures as tools/skinart draws them: file, size, FNV-1a of the pixels.\n";
    for (const auto& [file, line] : drawn) out << file << " " << line << "\n";
  }
  std::ifstream in(manifest);
  ASSERT_TRUE(in) << manifest;
  std::map<std::string, std::string> pinned;
  for (std::string text; std::getline(in, text);) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream fields(text);
    std::string file, size, hash;
    fields >> file >> size >> hash;
    pinned[file] = size + " " + hash;
  }
  for (const auto& [file, line] : drawn) {
    auto it = pinned.find(file);
    if (it == pinned.end()) {
      ADD_FAILURE() << file << " is drawn but not in the manifest";
      continue;
    }
    EXPECT_EQ(line, it->second) << file << " changed";
  }
  for (const auto& [file, line] : pinned) EXPECT_TRUE(drawn.count(file)) << file << " is in the manifest but not drawn";
}

}  // namespace

TEST_F(SkinArt, EveryBitmapTheSkinNamesLoadsAndNoPictureIsLeftUnnamed) { expectEveryPictureNamed(62); }

TEST_F(SkinArt, TheKeyboardsBitmapsHaveTheSizesAndPlacesOfItsKeys) {
  struct Scale {
    double scale;
    const char *octave, *heldWhite, *heldBlack, *tile;
  };
  const Scale scales[] = {{0.25, "400", "403", "406", "136"}, {0.5, "401", "404", "407", "137"}, {1.0, "402", "405", "408", "138"}};
  constexpr double kBlackLeft[] = {26, 66, 146, 186, 226};
  for (const Scale& s : scales) {
    SCOPED_TRACE(s.octave);
    const plat::ui::Image octave = decoded(s.octave), white = decoded(s.heldWhite), black = decoded(s.heldBlack),
                          tile = decoded(s.tile);
    ASSERT_EQ(octave.width, static_cast<int>(280 * s.scale)) << "an octave of 7 white keys";
    EXPECT_EQ(tile.width, octave.width) << "a map tile is an octave wide";
    EXPECT_GT(black.height, 10) << "the press velocity divides by the black key's height less 10";
    const int whiteWidth = octave.width / 7;
    EXPECT_EQ(white.width, whiteWidth);
    EXPECT_EQ(white.height + black.height + 1, octave.height) << "held white key's image ends at the key's bottom";
    // The held black key lies on the octave's black key, drawn one pixel right of its left edge:
    // its middle column is dark from the top to its bottom, and light just below.
    for (double left : kBlackLeft) {
      const int x = static_cast<int>(left * s.scale + 0.5) + 1 + black.width / 2;
      EXPECT_LT(brightness(octave, x, 2), 90) << "black key at " << left;
      EXPECT_LT(brightness(octave, x, black.height - 2), 90) << "black key at " << left;
      EXPECT_GT(brightness(octave, x, black.height + 3), 160) << "white key below the black key at " << left;
    }
    // The C's label sits in the white key, between 23 and 10 pixels above the bottom: light there.
    for (int y = octave.height - 23; y < octave.height - 10; ++y)
      EXPECT_GT(brightness(octave, whiteWidth / 2, y), 160) << "label row " << y;
    // The held images are opaque: the keys under them do not show through.
    EXPECT_EQ(white.pixels[static_cast<size_t>(white.width)] >> 24, 0xFFu);
    EXPECT_EQ(black.pixels[static_cast<size_t>(black.width) * 2 + 1] >> 24, 0xFFu);
  }
}

TEST_F(SkinArt, TheSchemesControlsFindTheirArt) {
  // More than 11 bitmaps make a skin-drawn scroll bar; the set holds every part.
  UBitmapCollection* bars = skin->getBitmapCollection("scrollbar");
  ASSERT_NE(bars, nullptr);
  EXPECT_GT(bars->count(), UScrollBarBitmaps::kFewestUsable);
  EXPECT_EQ(bars->count(), UScrollBarBitmaps::kPartCount);
  // The arrows hold their up and pressed faces: the vertical ones stacked, the horizontal ones side by side.
  const plat::ui::Image up = decoded("scrollbarUp"), left = decoded("scrollbarLeft");
  EXPECT_EQ(up.height, 2 * up.width);
  EXPECT_EQ(left.width, 2 * left.height);
  EXPECT_NE(brightness(up, up.width / 2, 1), brightness(up, up.width / 2, up.width + 1)) << "pressed face differs";
  // The progress bar: the upper half empty (dark), the lower half full (lit).
  const plat::ui::Image progress = decoded("progressBar");
  ASSERT_EQ(progress.height % 2, 0);
  EXPECT_LT(brightness(progress, progress.width / 2, progress.height / 4), 60);
  EXPECT_GT(brightness(progress, progress.width / 2, progress.height * 3 / 4), 80);
  for (const char* icon : {"folderIcon", "discDriveIcon"}) {
    ASSERT_NE(skin->getBitmap(icon, true), nullptr) << icon;
    EXPECT_EQ(skin->getBitmap(icon, true)->getWidth(), 16) << icon;
  }
  // Knob strips of 64 square frames, switch strips of 4 (off, off pressed, on, on pressed).
  for (const char* knob : {"bmKnob32", "bmKnob48"}) {
    auto* strip = dynamic_cast<UFilmStrip*>(skin->getBitmap(knob, true));
    ASSERT_NE(strip, nullptr) << knob;
    EXPECT_EQ(strip->getFrameCount(), 64) << knob;
    const plat::ui::Image image = decoded(knob);
    EXPECT_EQ(image.height, 64 * image.width) << knob;
  }
  for (const char* strip : {"bmSwitch16", "bmLed12"}) {
    const plat::ui::Image image = decoded(strip);
    EXPECT_EQ(image.height, 4 * image.width) << strip;
  }
  UBitmapFont* digits = skin->getBitmapFont("ledDigits");
  ASSERT_NE(digits, nullptr);
  EXPECT_EQ(digits->getBitmap().getWidth(), 14 * 9);
  for (const char* name : {"kbUsedKey1", "kbUsedKey2", "textColor", "keyboardDrag1", "keyboardDrag2"}) {
    UColor colour;
    EXPECT_TRUE(skin->findColor(name, colour)) << name;
  }
}

// The views and controls copy these without blending: a transparent pixel would show black.
TEST_F(SkinArt, TheImagesTheViewsCopyAreOpaque) {
  for (const char* name : {"400", "401", "402", "403", "404", "405", "406", "407", "408", "136", "137", "138",
                           "bmTrackBallRedBack", "bmTrackBallGlow", "bmTrackBallGlow2", "progressBar", "bmKnob32",
                           "bmKnob48", "bmSwitch16", "bmPush16", "bmLed12", "bmLedDigits", "bmPage", "bmHeader",
                           "bmPlace"}) {
    const plat::ui::Image image = decoded(name);
    size_t clear = 0;
    for (uint32_t p : image.pixels) clear += (p >> 24) != 0xFF;
    EXPECT_EQ(clear, 0u) << name;
  }
}

TEST_F(SkinArt, ThePicturesAreThoseOfTheManifest) {
  expectManifest(kFolder, std::string(VARNIX_TEST_DATA) + "/skinart/manifest.txt");
}

// The tools' skin: the four icons on the key colour, the tool group's strips of four square frames
// and the popup's strip whose last column and row are left out of its buttons.
TEST_F(ToolboxArt, TheIconsAndStripsAreThereInTheirSizes) {
  expectEveryPictureNamed(7);
  for (const char* icon : {"bmArrowIcon", "bmTrimIcon", "bmDrawIcon", "bmLineIcon"}) {
    const plat::ui::Image image = decoded(icon, kToolboxFolder);
    EXPECT_EQ(image.width, 16) << icon;
    EXPECT_EQ(image.height, 16) << icon;
    EXPECT_EQ(image.pixels[0] & 0xFFFFFFu, 0xFFFFFFu) << icon << ": the corner is the key colour";
    size_t clear = 0, inked = 0;
    for (uint32_t p : image.pixels) {
      clear += (p >> 24) != 0xFF;
      inked += (p & 0xFFFFFFu) != 0xFFFFFFu;
    }
    EXPECT_EQ(clear, 0u) << icon;
    EXPECT_GT(inked, 20u) << icon;
  }
  for (const char* strip : {"bmToolButton", "bmOptionToolButton"}) {
    const plat::ui::Image image = decoded(strip, kToolboxFolder);
    EXPECT_EQ(image.height, 4 * image.width) << strip;
    // Up, pressed, selected: three faces that differ.
    const int frame = image.height / 4, mid = image.width / 2;
    EXPECT_NE(brightness(image, mid, frame / 2), brightness(image, mid, frame + frame / 2)) << strip;
    EXPECT_NE(brightness(image, mid, frame / 2), brightness(image, mid, 2 * frame + frame / 2)) << strip;
  }
  const plat::ui::Image popup = decoded("bmOnOffButtonToolBox", kToolboxFolder);
  EXPECT_EQ((popup.height - 1) / 4, popup.width - 1);
  expectManifest(kToolboxFolder, std::string(VARNIX_TEST_DATA) + "/skinart/toolbox-manifest.txt");
}
