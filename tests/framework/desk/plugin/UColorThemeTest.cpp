// Colour themes: items recolour the default scheme and themed bitmaps byte for byte, themes come
// and go as skins load, keep their state in the defaults pool and load presets from the menu.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/app/UMenu.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/persistence/FPreset.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/desk/plugin/UColorTheme.h"
#include "framework/desk/plugin/UColorThemeBitmap.h"
#include "framework/desk/plugin/UColorThemeManager.h"
#include "platform/ui/Window.h"

namespace {

// Checks colour themes down to single bytes, pointers and names. The tests set channels on theme
// items, have the manager apply them and read the result back from the default scheme or from a
// themed bitmap's pixels, which travel as blue, green, red, alpha, the order in memory. Manager,
// schemes and defaults pool are shared by the process: the fixture clears the first two, and the
// tests that store state remove their own groups from the pool.
struct Pixel {
  uint8_t b, g, r, a;
  bool operator==(const Pixel& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Pixel's namespace. The
// casts to int keep the bytes from being printed as characters.
void PrintTo(const Pixel& p, std::ostream* os) {
  *os << "(B " << int(p.b) << ", G " << int(p.g) << ", R " << int(p.r) << ", A " << int(p.a) << ")";
}

// Makes a 32-bit bitmap one pixel high and as wide as the list, with four bytes per pixel. The
// returned reference is the sole one, which the reference counts checked further down rely on.
CmRef<UDIBitmap> oneRow(const std::vector<Pixel>& pixels) {
  CmRef<UDIBitmap> bitmap(new UDIBitmap(UPointCoords{static_cast<int32_t>(pixels.size()), 1}, 32, nullptr));
  uint8_t* row = bitmap->getRow(0);
  for (const Pixel& p : pixels) {
    *row++ = p.b;
    *row++ = p.g;
    *row++ = p.r;
    *row++ = p.a;
  }
  return bitmap;
}

// Steps four bytes per pixel, so it suits 32-bit bitmaps alone. The cast to a reference throws
// std::bad_cast for a bitmap of another class; x and y are not checked.
Pixel pixelAt(UBitmap& bitmap, int32_t x, int32_t y = 0) {
  auto& dib = dynamic_cast<UDIBitmap&>(bitmap);
  const uint8_t* p = dib.getRow(y) + 4 * x;
  return Pixel{p[0], p[1], p[2], p[3]};
}

// A listener that writes down what it is told.
class HeardThemes final : public IColorThemeListener {
 public:
  // Either pointer may be null and is then written as "-", so a change of a whole theme reads
  // "UColorTheme/-". The entry is stored before the callback runs, so it is there whatever the
  // callback does to the listeners.
  void themeChanged(UColorTheme* theme, UColorThemeItem* item) override {
    heard.push_back(std::string(theme ? theme->getName() : "-") + "/" + (item ? item->getName() : "-"));
    if (onTold) onTold();
  }
  std::vector<std::string> heard;
  std::function<void()> onTold;
};

class ColorThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    manager().reset();
  }
  void TearDown() override {
    manager().reset();
    UScheme::releaseProcessSchemes();
    plat::ui::shutdown();
  }
  static UColorThemeManager& manager() { return UColorThemeManager::instance(); }
  // Works on the theme that is current at the call. The item belongs to that theme; callers borrow
  // the pointer.
  static UColorThemeItem* item(const char* id, float r, float g, float b) {
    UColorThemeItem* made = manager().getCurrentTheme()->getItem(id, true);
    made->setChannels(r, g, b);
    return made;
  }
};

TEST_F(ColorThemeTest, SchemeItemsRecolourTheDefaultSchemesPenAndBrush) {
  UScheme& scheme = *UScheme::getDefault();
  // The item "frame" below lacks the "scheme." prefix, so this pen has to keep its colour.
  const uint32_t frameBefore = scheme.getPen(UScheme::kFrame).getColor().toRgb();
  item("scheme.buttonface", 1.0f, 0.0f, 0.0f);
  // Neither a name that is no scheme colour nor a bitmap's id touches the scheme.
  item("scheme.nosuchcolour", 0.0f, 1.0f, 0.0f);
  item("scheme.", 0.0f, 1.0f, 0.0f);
  item("frame", 0.0f, 0.0f, 1.0f);
  std::vector<uint32_t> before;
  // Taken after the items are made and before the theme is applied, so the comparison below
  // isolates what applying does.
  for (int32_t i = 0; i < UScheme::kColorCount; ++i) before.push_back(scheme.getBrush(i).getColor().toRgb());

  // A null theme stands for the current one, and a null item for all of its items.
  manager().applyTheme(nullptr, nullptr);
  EXPECT_EQ(scheme.getPen(UScheme::kButtonFace).getColor().toRgb(), 0xFF0000u);
  EXPECT_EQ(scheme.getBrush(UScheme::kButtonFace).getColor().toRgb(), 0xFF0000u);
  for (int32_t i = 1; i < UScheme::kColorCount; ++i)
    EXPECT_EQ(scheme.getBrush(i).getColor().toRgb(), before[static_cast<size_t>(i)]) << UScheme::colorName(i);
  EXPECT_EQ(scheme.getPen(UScheme::kFrame).getColor().toRgb(), frameBefore);
}

TEST_F(ColorThemeTest, ItemsTurnIntoBytesAndBackThroughColours) {
  struct Case {
    float channel;
    uint8_t byte;
  };
  // Channels are clamped to 0..1, scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and so
  // 127, while -0.5 gives 0 and 3.0 gives 255.
  for (const Case& c : {Case{-0.5f, 0}, Case{0.0f, 0}, Case{0.5f, 127}, Case{1.0f, 255}, Case{3.0f, 255}}) {
    UColorThemeItem item("x");
    item.setChannels(c.channel, 0.0f, 1.0f);
    UColor color;
    item.toColor(color);
    // Red sits in bits 16 to 23, green is 0 and blue is full, so a channel of 0.5 gives 0x7F00FF.
    EXPECT_EQ(color.toRgb(), (uint32_t{c.byte} << 16) | 0xFFu) << c.channel;
  }
  UColorThemeItem back("y");
  back.fromColor(UColor(0x336699u));
  EXPECT_FLOAT_EQ(back.getRed(), 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(back.getGreen(), 0x66 / 255.0f);
  EXPECT_FLOAT_EQ(back.getBlue(), 0x99 / 255.0f);
}

TEST_F(ColorThemeTest, RecolouringWorksOnTheStoredBytes) {
  struct Case {
    Pixel source;
    float r, g, b;
    Pixel want;
  };
  // A pixel is first reduced to one grey value, which each colour channel of the item then scales;
  // alpha is copied. Blue 30, green 60, red 90 have the mean 60, so white gives 60 three times.
  // White under 0.2, 0.4, 0.6 gives red 51, green 102, blue 153, listed here blue first.
  const Case cases[] = {
      {{255, 255, 255, 128}, 0.5f, 1.0f, 0.0f, {0, 255, 127, 128}},
      {{30, 60, 90, 255}, 1.0f, 1.0f, 1.0f, {60, 60, 60, 255}},
      {{0, 0, 0, 0}, 1.0f, 1.0f, 1.0f, {0, 0, 0, 0}},
      {{255, 255, 255, 255}, 0.2f, 0.4f, 0.6f, {153, 102, 51, 255}},
      // Channels beyond the range saturate.
      {{255, 255, 255, 255}, 2.0f, -1.0f, 1.0f, {255, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    CmRef<UDIBitmap> source = oneRow({c.source});
    // Filled with values that no case expects as a whole, so a pixel left unwritten fails the
    // comparison.
    CmRef<UDIBitmap> out = oneRow({{1, 2, 3, 4}});
    UColorThemeBitmap::recolorPixels(*source, *out, c.r, c.g, c.b);
    EXPECT_EQ(pixelAt(*out, 0), c.want);
  }
}

TEST_F(ColorThemeTest, AThemedBitmapFollowsItsItemAndOnlyItsItem) {
  item("knob", 0.5f, 1.0f, 0.0f);
  CmRef<UDIBitmap> source = oneRow({{255, 255, 255, 128}, {30, 60, 90, 255}});
  const int32_t listenersBefore = manager().countListeners();
  // Held by a plain pointer so that the test decides when its reference is given back, with
  // release() below.
  auto* themed = new UColorThemeBitmap(*source, "knob");
  EXPECT_EQ(&themed->getSource(), source.get()) << "a 32-bit source is shared, not copied";
  EXPECT_EQ(themed->getWidth(), 2);
  // The constructor has already recoloured: grey 255 under 0.5, 1, 0 gives red 127, green 255,
  // blue 0, and alpha stays 128. No theme had to be applied.
  EXPECT_EQ(pixelAt(themed->getDelegate(), 0), (Pixel{0, 255, 127, 128}));

  UColorTheme* theme = manager().getCurrentTheme();
  UColorThemeItem* other = item("slider", 1.0f, 1.0f, 1.0f);
  // Called directly, not through the manager, to hand over a foreign item. Following it would have
  // turned this white pixel white again.
  themed->themeChanged(theme, other);
  EXPECT_EQ(pixelAt(themed->getDelegate(), 0), (Pixel{0, 255, 127, 128})) << "another item leaves it alone";

  theme->getItem("knob", false)->setChannels(1.0f, 1.0f, 1.0f);
  manager().applyTheme(theme, theme->getItem("knob", false));
  EXPECT_EQ(pixelAt(themed->getDelegate(), 1), (Pixel{60, 60, 60, 255}));
  // A whole-theme change looks its item up in the theme it is given.
  theme->getItem("knob", false)->setChannels(0.0f, 0.0f, 1.0f);
  manager().applyTheme(nullptr, nullptr);
  EXPECT_EQ(pixelAt(themed->getDelegate(), 0), (Pixel{255, 0, 0, 128}));

  CmRef<CmObject> copy(themed->clone());
  // Three holders: the local reference, the themed bitmap and its clone. A clone shares the source
  // instead of copying its pixels.
  EXPECT_EQ(source->getRefCount(), 3);
  EXPECT_EQ(manager().countListeners(), listenersBefore + 2);
  themed->release();
  // Assigning an empty reference drops the clone, which stops listening just as the first bitmap
  // did.
  copy = CmRef<CmObject>();
  EXPECT_EQ(manager().countListeners(), listenersBefore) << "both stopped listening";
  EXPECT_EQ(source->getRefCount(), 1);
}

TEST_F(ColorThemeTest, AThemedBitmapMadeForAMissingItemCreatesItBlack) {
  CmRef<UDIBitmap> source = oneRow({{200, 200, 200, 255}});
  // The constructor asks the current theme for "meter" and has it created, so the lookup below
  // finds it although it passes false.
  CmRef<UColorThemeBitmap> themed(new UColorThemeBitmap(*source, "meter"));
  UColorThemeItem* made = manager().getCurrentTheme()->getItem("meter", false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getRed() + made->getGreen() + made->getBlue(), 0.0f);
  // Black channels scale the grey 200 down to 0, while the alpha of 255 is kept.
  EXPECT_EQ(pixelAt(themed->getDelegate(), 0), (Pixel{0, 0, 0, 255}));
}

TEST_F(ColorThemeTest, ASourceOfAnotherDepthIsCopiedIntoAnOpaque32BitOne) {
  CmRef<UDIBitmap> source(new UDIBitmap(UPointCoords{2, 2}, 24, nullptr));
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) {
      // Three bytes per pixel here, against four in pixelAt. Each row is fetched by getRow, as
      // rows of a bitmap can be padded.
      uint8_t* p = source->getRow(y) + 3 * x;
      p[0] = 30, p[1] = 60, p[2] = 90;
    }
  item("panel", 1.0f, 0.0f, 0.5f);
  CmRef<UColorThemeBitmap> themed(new UColorThemeBitmap(*source, "panel"));
  EXPECT_NE(&themed->getSource(), source.get());
  EXPECT_EQ(themed->getSource().getDepth(), 32);
  EXPECT_EQ(themed->getDepth(), 32);
  // The grey of 30, 60, 90 is 60, so red 1, green 0, blue 0.5 give 60, 0 and 30. A 24-bit source
  // has no alpha, so the copy gets 255.
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(pixelAt(themed->getDelegate(), x, y), (Pixel{30, 0, 60, 255}));
}

TEST_F(ColorThemeTest, ListenersAreToldInOrderAndMayLeaveWhileTold) {
  HeardThemes first, second, third;
  manager().addListener(&first, 0);
  manager().addListener(&second, 7);
  manager().addListener(&third, 0);
  // Removes the second listener while the round is still running: it must be skipped, and the
  // third must still get its turn.
  first.onTold = [&] { manager().removeListener(&second); };
  UColorThemeItem* knob = item("knob", 1.0f, 0.0f, 0.0f);
  manager().applyTheme(nullptr, knob);
  EXPECT_EQ(first.heard, (std::vector<std::string>{"UColorTheme/knob"}));
  EXPECT_TRUE(second.heard.empty()) << "removed before its turn";
  EXPECT_EQ(third.heard, (std::vector<std::string>{"UColorTheme/knob"}));
  manager().removeListener(&second);  // no longer there: nothing happens
  manager().removeListener(&first);
  // The listeners are locals and the manager outlives them, so they have to be removed before the
  // test returns.
  manager().removeListener(&third);
  EXPECT_EQ(manager().countListeners(), 0);
}

TEST_F(ColorThemeTest, ThemesAreFoundMadeRemovedAndLoadedByName) {
  EXPECT_EQ(manager().getTheme("Dark", false), nullptr);
  UColorTheme* dark = manager().getTheme("Dark", true);
  EXPECT_EQ(manager().getTheme("Dark", true), dark);
  // Making a theme does not select it; loadTheme does that.
  EXPECT_STREQ(manager().getCurrentTheme()->getName(), "UColorTheme");

  manager().loadTheme("Dark");
  EXPECT_EQ(manager().getCurrentTheme(), dark);
  // An empty name and a null one both select the default theme.
  for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
    manager().loadTheme(empty);
    EXPECT_STREQ(manager().getCurrentTheme()->getName(), "UColorTheme");
  }
  // Selected again so that the removal below hits the current theme, and the manager has to fall
  // back to the default.
  manager().loadTheme("Dark");
  // The removed theme is handed over to the caller, whose reference keeps it alive for the pointer
  // comparison.
  CmRef<UColorTheme> removed(manager().removeTheme("Dark"));
  EXPECT_EQ(removed.get(), dark);
  EXPECT_EQ(manager().getTheme("Dark", false), nullptr);
  EXPECT_STREQ(manager().getCurrentTheme()->getName(), "UColorTheme") << "the removed theme stopped being current";
  EXPECT_EQ(manager().removeTheme("Dark"), nullptr);
}

TEST_F(ColorThemeTest, RestoringSkipsGroupsWithoutAnIdAndKeepsItemsItDoesNotName) {
  UColorTheme theme("Skin");
  theme.getItem("kept", true)->setChannels(0.1f, 0.2f, 0.3f);
  theme.getItem("knob", true)->setChannels(0.0f, 0.0f, 0.0f);
  FAttributes stored;
  // Builds one stored item. A null id leaves the entry out, while "" stores an empty one; both
  // kinds have to be skipped. Without withGreen the channel is missing, and blue is missing in all
  // of them.
  auto group = [&](const char* id, double red, bool withGreen) {
    auto* g = new FAttributes;
    if (id) g->setString("id", id);
    g->setDouble("red", red);
    if (withGreen) g->setDouble("green", 0.75);
    stored.appendAttributesToList("Items", g);
  };
  group(nullptr, 0.9, true);
  group("", 0.8, true);
  group("knob", 0.5, false);
  group("led", 1.0, true);
  ASSERT_TRUE(theme.loadAttributes(stored));
  // The two items from before plus "led", which is appended behind them; "knob" is updated where
  // it stands.
  ASSERT_EQ(theme.countItems(), 3);
  EXPECT_STREQ(theme.getItemAt(0)->getName(), "kept");
  EXPECT_FLOAT_EQ(theme.getItemAt(0)->getRed(), 0.1f);
  EXPECT_FLOAT_EQ(theme.getItemAt(1)->getRed(), 0.5f);
  EXPECT_FLOAT_EQ(theme.getItemAt(1)->getGreen(), 0.0f) << "an absent channel keeps its value";
  EXPECT_STREQ(theme.getItemAt(2)->getName(), "led");
  EXPECT_FLOAT_EQ(theme.getItemAt(2)->getGreen(), 0.75f);

  UColor color;
  EXPECT_FALSE(theme.getItemColor(color, "missing"));
  // For a missing item getItemColor reports false, while getColor has no such report and answers
  // black.
  EXPECT_EQ(theme.getColor("missing").toRgb(), 0u);
  // 0.75 times 255 is 191.25, cut to 191 or 0xBF. The group names no blue, so the new item's 0
  // stays.
  EXPECT_EQ(theme.getColor("led").toRgb(), 0xFFBF00u);
  EXPECT_EQ(theme.countItems(), 3) << "lookups without create make nothing";
}

TEST_F(ColorThemeTest, TheStateRoundTripsThroughTheDefaultsPool) {
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  UColorTheme* skin = manager().getTheme("Round", true);
  skin->getItem("scheme.frame", true)->setChannels(0.25f, 0.5f, 1.0f);
  skin->getItem("knob", true)->setChannels(1.0f, 0.0f, 0.5f);
  skin->saveState();
  // Through the pool's settings document, read back after the group is gone.
  ASSERT_TRUE(pool->saveFile("ColorThemeState", "Defaults"));
  // With the group gone from memory, the state found after loadFile can only come from the saved
  // document.
  pool->removeDefaults("UColorTheme\\Round");
  ASSERT_TRUE(pool->loadFile("ColorThemeState", "Defaults"));
  ASSERT_NE(pool->getObject("UColorTheme\\Round", "State", "FAttributes", 0), nullptr);

  // Holding on to the old theme keeps its address in use, so the new theme cannot land there and
  // the pointer comparison means something.
  CmRef<UColorTheme> gone(manager().removeTheme("Round"));
  // The name is unknown to the manager by now, so the theme is made anew and takes its items from
  // the pool.
  manager().loadTheme("Round");
  UColorTheme* again = manager().getCurrentTheme();
  ASSERT_NE(again, gone.get());
  ASSERT_EQ(again->countItems(), 2);
  EXPECT_STREQ(again->getItemAt(0)->getName(), "scheme.frame");
  EXPECT_FLOAT_EQ(again->getItemAt(0)->getBlue(), 1.0f);
  EXPECT_FLOAT_EQ(again->getItemAt(1)->getBlue(), 0.5f);

  // Loading another theme saves the current one's state first.
  again->getItem("knob", false)->setChannels(0.0f, 1.0f, 0.0f);
  manager().loadTheme("");
  // A theme outside the manager, so what it restores comes from the pool and not from a theme
  // still in memory.
  UColorTheme fresh("Round");
  fresh.restoreState();
  // Created if missing, so a lost state shows as green 0 and a failed check instead of a null
  // pointer.
  EXPECT_FLOAT_EQ(fresh.getItem("knob", true)->getGreen(), 1.0f);
  pool->removeDefaults("UColorTheme\\Round");
  // The default theme was current when "Round" was loaded, so its state was saved as well and has
  // to go too.
  pool->removeDefaults("UColorTheme\\UColorTheme");
}

TEST_F(ColorThemeTest, SavingTheDefaultsSavesTheCurrentThemesState) {
  FDefaultPool* pool = FDefaultPool::instance();
  ASSERT_NE(pool, nullptr);
  // Clears anything stored earlier, so a state found at the end was put there by this save.
  pool->removeDefaults("UColorTheme\\UColorTheme");
  // Set before restore() runs; the green of 0.5 has to survive that to reach the saved state.
  item("knob", 0.0f, 0.5f, 1.0f);
  ASSERT_TRUE(pool->restore());
  ASSERT_TRUE(pool->save(true));
  auto* state = static_cast<FAttributes*>(pool->getObject("UColorTheme\\UColorTheme", "State", "FAttributes", 0));
  ASSERT_NE(state, nullptr) << "the save hook stored it";
  UColorTheme stored("UColorTheme");
  stored.loadAttributes(*state);
  ASSERT_EQ(stored.countItems(), 1);
  EXPECT_FLOAT_EQ(stored.getItemAt(0)->getGreen(), 0.5f);
  pool->removeDefaults("UColorTheme\\UColorTheme");
}

TEST_F(ColorThemeTest, TheMenuOffersTheEditorAndThePresetsAndATagLoadsItsPreset) {
  UColorTheme* theme = manager().getCurrentTheme();
  theme->getItem("scheme.buttonface", true)->setChannels(0.0f, 0.0f, 1.0f);
  FPresetList* presets = theme->getPresetList();
  ASSERT_NE(presets, nullptr);
  while (presets->countPresets() > 0) presets->removePreset(0);
  CmRef<FAttributes> blue(manager().createPresetData(theme));
  ASSERT_TRUE(blue);
  // The argument is the preset data itself, an FAttributes and not a theme, so nothing is made.
  EXPECT_EQ(manager().createPresetData(blue.get()), nullptr) << "only themes make preset data";
  ASSERT_GE(presets->addPreset(blue.get(), "Blue", true, -1), 0);

  CmRef<UMenu> menu(manager().buildThemeMenu());
  // The editor entry plus the one preset left in the list. The preset's tag is its index, 0.
  ASSERT_EQ(menu->countItems(), 2);
  EXPECT_STREQ(menu->getTitle().text(), "Color Theme");
  EXPECT_STREQ(menu->getItem(0)->getTitle().text(), "Edit Theme...");
  EXPECT_EQ(menu->getItem(0)->getItemTag(), UColorThemeManager::kEditThemeTag);
  EXPECT_STREQ(menu->getItem(1)->getTitle().text(), "Blue");
  EXPECT_EQ(menu->getItem(1)->getItemTag(), 0);

  // Moves the theme to yellow after the preset was stored as blue, so red falling back to 0 proves
  // that the preset was loaded.
  theme->getItem("scheme.buttonface", false)->setChannels(1.0f, 1.0f, 0.0f);
  HeardThemes heard;
  manager().addListener(&heard, 0);
  FMessage select("MenuSelect");
  select.setInt("Tag", 0);
  EXPECT_EQ(manager().handleMessage(select), 1);
  EXPECT_FLOAT_EQ(theme->getItem("scheme.buttonface", false)->getRed(), 0.0f);
  EXPECT_EQ(UScheme::getDefault()->getBrush(UScheme::kButtonFace).getColor().toRgb(), 0x0000FFu) << "and applied";
  // One entry with no item: loading a preset is announced as a single change of the whole theme.
  EXPECT_EQ(heard.heard, (std::vector<std::string>{"UColorTheme/-"}));
  // A tag that matches no preset does nothing, and other messages are not the manager's.
  select.setInt("Tag", 5);
  // The answer 1 says that the message was taken, not that a preset was loaded; the listener's
  // count below stays at 1.
  EXPECT_EQ(manager().handleMessage(select), 1);
  FMessage other("Something");
  EXPECT_EQ(manager().handleMessage(other), 0);
  EXPECT_EQ(heard.heard.size(), 1u);
  manager().removeListener(&heard);
  // Leaves the list empty, as it was before "Blue" was added.
  presets->removePreset(0);
  presets->releaseList();
}

}  // namespace
