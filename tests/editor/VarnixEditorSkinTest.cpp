// The instrument's skin against the real editor and controllers, headless, on the player made
// through the library entry and opened in a host's window: the macro page and both program row templates build with every
// control bound, every view inside its parent, the names of the page map bound where the page
// map puts them, no missing template, bitmap or colour, no field (of the page, the full rows and
// the dialogs) that cuts its text at its edge; and the page as the user sees it, with the default
// bank's first program on its keyboard and in its zones overview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/EditorChildWindow.h"
#include "editor/EditorScheme.h"
#include "editor/VarnixEditor.h"
#include "editor/controllers/CPresetController.h"
#include "editor/controllers/ParamEditController.h"
#include "editor/controllers/VsKeyZonesController.h"
#include "editor/controllers/VsNavigation.h"
#include "editor/controllers/VsQuickControlsEditor.h"
#include "editor/views/KeyboardView.h"
#include "editor/views/KeyzoneMapView.h"
#include "editor/views/XFadeEditorView.h"
#include "engine/model/ProgramNode.h"
#include "framework/core/CmStr.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionNode.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UWrappedText.h"
#include "framework/ui/views/values/IMenu.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/widgets/UOptionMenu.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValue.h"
#include "platform/ui/Headless.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/Png.h"
#include "platform/ui/Window.h"
#include "support/VstPath.h"
#include "tests/common/TestFolders.h"
#include "tests/editor/PlayerFixture.h"
#include "tests/editor/SkinWalk.h"

namespace {

namespace ui = plat::ui;

using skin_walk::inRoot;
using skin_walk::Walk;

std::string withRow(const char* name, int row) {
  char text[64];
  std::snprintf(text, sizeof text, name, row);
  return text;
}

constexpr const char* kHeaderNames[] = {
    "currentProgramName", "programList", "currentSampleName", "sampleList", "VoicesAllocated", "PerformancePeak",
    "diskStatus", "diskStatusReset", "sustainPedal", "sustenutoPedal", "softPedal", "Learn", "about",
    "showOptions", "outputsEdit", "aboutContent", "showBrowser"};
constexpr const char* kMacroRowNames[] = {"PatchSelect%d", "LoadPatch%d", "PatchName%d", "PatchMenu%d",
                                          "MidiChannel%d", "ChannelVolume%d", "ChannelPan%d", "PatchSolo%d",
                                          "Output%d", "progCategory%d", "progSubCategory%d"};
constexpr const char* kFullRowNames[] = {"PatchSelect%d", "PatchSolo%d", "MidiChannel%d", "LoadPatch%d",
                                         "PatchName%d", "PatchMenu%d", "Output%d", "ChannelVolume%d",
                                         "ChannelPan%d", "ChannelLoRange%d", "ChannelHiRange%d",
                                         "ChannelTranspose%d", "VeloCurve%d", "progCategory%d",
                                         "progSubCategory%d"};
constexpr const char* kParameterNames[] = {"param:M. Volume", "param:Volume", "param:Pan"};
constexpr const char* kQuickControlNames[] = {"param%d", "select%d", "target%d", "paramType%d", "edit%d"};
constexpr const char* kPresetNames[] = {"presetList", "presetName", "addPreset", "removePreset"};

// One player with its editor open for the suite.
class VarnixEditorSkin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The skin is read afresh, as by the first editor of a process: a suite before may have ended
    // the window layer that its images and fonts were made for.
    VarnixEditor::forgetSkinLoaded();
    player = new editor_fixture::Player();
    ASSERT_NE(player->editor, nullptr);
    // The bank the installed library loads at its first instance, so the page shows its zones.
    ASSERT_TRUE(player->instrument->loadBankFile(VstPath(VARNIX_DEFAULT_BANK), nullptr)) << VARNIX_DEFAULT_BANK;
    ASSERT_EQ(player->open(), 1);
    for (int i = 0; i < 40; ++i) {
      player->host.dispatch(player->effect, effEditIdle);
      ui::sleep(12);
    }
  }
  static void TearDownTestSuite() {
    if (player != nullptr && player->effect != nullptr) player->close();
    delete player;
    player = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(player, nullptr);
    editor = player->editor;
    window = editor->getEditorWindow();
    ASSERT_NE(window, nullptr);
  }

  // The value a name of the page binds: the editor's, a controller's or a proxy.
  UValue* valueOf(const std::string& name, const char* controller = nullptr) {
    FControllerInterface* face = editor;
    if (controller != nullptr) face = editor->findController(controller);
    return face != nullptr ? face->findValue(name.c_str()) : nullptr;
  }

  // The one view bound to that name's value in a walk.
  const UView* boundView(const Walk& walk, const std::string& name, const char* controller = nullptr) {
    const UValue* value = valueOf(name, controller);
    EXPECT_NE(value, nullptr) << name << " is not offered";
    auto found = value != nullptr ? walk.bound.find(value) : walk.bound.end();
    EXPECT_TRUE(found != walk.bound.end()) << name << " has no control";
    return found != walk.bound.end() ? found->second.front() : nullptr;
  }

  static editor_fixture::Player* player;
  VarnixEditor* editor = nullptr;
  EditorChildWindow* window = nullptr;
};
editor_fixture::Player* VarnixEditorSkin::player = nullptr;

TEST_F(VarnixEditorSkin, TheSkinNamesNoMissingTemplateBitmapOrColour) {
  UIDescription* skin = UIWizard::instance().getDescription();
  ASSERT_NE(skin, nullptr);
  // The page, its rows, and the content dialogs of the browser.
  constexpr const char* kTemplates[] = {"macroEditor",      "global:macroProgramRow", "global:programRow",
                                        "globalEditor",     "ArchiveInfoDialog",      "zudeVivizoUser",
                                        "zudeVivizoScan",   "quickParamEditDialog",   "importEditor"};
  std::string text;
  for (const char* name : kTemplates) {
    UIDescriptionNode* node = skin->findTemplate(name);
    EXPECT_NE(node, nullptr) << name;
    // Every resource an element names is in the skin.
    if (node != nullptr) text += UIDescription::describeNode(*node);
  }
  const std::regex named(R"re(\b(bitmap|background|handle|icon|bitmaps|bitmapfont)="([^"]+)")re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), named); it != std::sregex_iterator(); ++it)
    EXPECT_NE(skin->findBitmapNode((*it)[2].str().c_str()), nullptr) << (*it)[0].str();
  // The colours the editor reads and the scheme's own.
  for (const char* name : {"kbUsedKey1", "kbUsedKey2", "windowback", "labelcolor", "text", "datafieldback", "frame"}) {
    UColor colour;
    EXPECT_TRUE(skin->findColor(name, colour)) << name;
  }
}

TEST_F(VarnixEditorSkin, TheSkinsImagesReachTheEditorsSchemeAtTheFirstLoad) {
  EditorScheme* scheme = EditorScheme::getInstalled();
  ASSERT_NE(scheme, nullptr);
  UIDescription* skin = UIWizard::instance().getDescription();
  ASSERT_NE(skin, nullptr);
  // The progress dialogs draw the skin's bar, the file lists its drive icon.
  UBitmap* bar = scheme->getProgressImage();
  ASSERT_NE(bar, nullptr) << "the scheme's progressBar is unresolved";
  ASSERT_NE(skin->findBitmapNode("progressBar"), nullptr);
  ISkinLookup* lookup = ISkinLookup::get();
  ASSERT_NE(lookup, nullptr);
  UBitmap* skinBar = lookup->findBitmap("progressBar");
  ASSERT_NE(skinBar, nullptr);
  EXPECT_EQ(bar->getWidth(), skinBar->getWidth());
  EXPECT_EQ(bar->getHeight(), skinBar->getHeight());
  UBitmap* drive = scheme->getDiscDriveIcon();
  ASSERT_NE(drive, nullptr);
  UBitmap* skinDrive = lookup->findBitmap("discDriveIcon");
  ASSERT_NE(skinDrive, nullptr);
  EXPECT_EQ(drive->getWidth(), skinDrive->getWidth());
  EXPECT_EQ(drive->getHeight(), skinDrive->getHeight());
}

TEST_F(VarnixEditorSkin, TheMacroPageBindsEveryControlInsideItsParentWhereThePageMapSaysFor) {
  const UView& page = *window;
  ASSERT_EQ(page.getFrame().width(), 769);
  ASSERT_EQ(page.getFrame().height(), 460);
  Walk walk;
  walk.visit(page, "");
  for (const std::string& view : walk.outside) ADD_FAILURE() << "outside its parent: " << view;
  for (const std::string& view : walk.unbound) ADD_FAILURE() << "unbound: " << view;

  const URect header(0, 0, 769, 40), programs(4, 44, 765, 236), controls(4, 240, 765, 320);
  auto expectIn = [&](const UView* view, const URect& area, const std::string& name) {
    if (view == nullptr) return;
    const URect r = inRoot(*view, page);
    EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom)
        << name << " at " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  };
  for (const char* name : kHeaderNames) expectIn(boundView(walk, name), header, name);
  for (int n = 1; n <= 16; ++n) {
    expectIn(boundView(walk, withRow("midiActivity%d", n)), header, withRow("midiActivity%d", n));
    expectIn(boundView(walk, withRow("midiSelected%d", n)), header, withRow("midiSelected%d", n));
  }
  expectIn(boundView(walk, "tipValue", "tipDisplay"), header, "tipValue");
  // No two of the header's controls share a pixel: a click aimed at one lands on it.
  std::vector<std::pair<std::string, URect>> placed;
  auto place = [&](const UView* view, const std::string& name) {
    if (view != nullptr) placed.emplace_back(name, inRoot(*view, page));
  };
  for (const char* name : kHeaderNames) place(boundView(walk, name), name);
  for (int n = 1; n <= 16; ++n) {
    place(boundView(walk, withRow("midiActivity%d", n)), withRow("midiActivity%d", n));
    place(boundView(walk, withRow("midiSelected%d", n)), withRow("midiSelected%d", n));
  }
  place(boundView(walk, "tipValue", "tipDisplay"), "tipValue");
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t j = i + 1; j < placed.size(); ++j) {
      const URect& a = placed[i].second;
      const URect& b = placed[j].second;
      EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
          << placed[i].first << " overlaps " << placed[j].first;
    }
  for (const char* name : kParameterNames) expectIn(boundView(walk, name), controls, name);
  // The quick controls' strip: eight columns left to right, the buttons and the presets.
  int previousLeft = -1;
  for (int c = 1; c <= 8; ++c) {
    for (const char* name : kQuickControlNames) expectIn(boundView(walk, withRow(name, c), "quickControls"), controls, withRow(name, c));
    const UView* knob = boundView(walk, withRow("param%d", c), "quickControls");
    if (knob == nullptr) continue;
    EXPECT_GT(inRoot(*knob, page).left, previousLeft) << c;
    previousLeft = inRoot(*knob, page).left;
  }
  for (const char* name : {"bypassFX", "setDefault"}) expectIn(boundView(walk, name, "quickControls"), controls, name);
  FControllerInterface* quick = editor->findController("quickControls");
  ASSERT_NE(quick, nullptr);
  FControllerInterface* presets = quick->findController("presets");
  ASSERT_NE(presets, nullptr);
  for (const char* name : kPresetNames) {
    auto found = walk.bound.find(presets->findValue(name));
    EXPECT_TRUE(found != walk.bound.end()) << name;
    if (found != walk.bound.end()) expectIn(found->second.front(), controls, name);
  }

  // Eight rows of two channels: r on the left, r + 8 beside it on the same line.
  for (int r = 1; r <= 16; ++r)
    for (const char* name : kMacroRowNames) {
      const std::string bound = withRow(name, r);
      const UView* view = boundView(walk, bound, "global");
      expectIn(view, programs, bound);
      if (view == nullptr) continue;
      const URect at = inRoot(*view, page);
      const int line = (r - 1) % 8;
      EXPECT_EQ(at.top, 44 + line * 24 + 4) << bound;
      EXPECT_EQ(at.left < 4 + 380, r <= 8) << bound;
      EXPECT_EQ(walk.bound[valueOf(bound, "global")].size(), 1u) << bound;
    }
}

// The quick control's edit dialog, built on the controller the quick controls make for it.
TEST_F(VarnixEditorSkin, TheQuickControlDialogBindsItsValuesTheCurveEditorAndThePresets) {
  auto* quick = static_cast<VsQuickControlsEditor*>(editor->findNamedController("quickControls", "VsQuickControlsEditor"));
  ASSERT_NE(quick, nullptr);
  ProgramNode* top = player->instrument->getCurrentProgram()->getTopProgram();
  CmRef<ParamEditController> dialog(new ParamEditController(editor, top->getQuickControls(true), 0, top));
  dialog->setParamType(quick->findValue("paramType1"));
  FControllerInterface* face = dialog.get();
  UView* built = UIWizard::instance().createView("quickParamEditDialog", face, nullptr);
  ASSERT_NE(built, nullptr);
  Walk walk;
  walk.visit(*built, "");
  for (const std::string& view : walk.outside) ADD_FAILURE() << "outside its parent: " << view;
  for (const std::string& view : walk.unbound) ADD_FAILURE() << "unbound: " << view;
  for (const char* name : {"patchUrl", "patchSelect", "paramMode", "paramType", "closeDialog"})
    EXPECT_TRUE(walk.bound.count(dialog->findValue(name))) << name;
  for (const char* name : kPresetNames) EXPECT_TRUE(walk.bound.count(dialog->getPresets()->findValue(name))) << name;
  ASSERT_NE(dialog->getCurveView(), nullptr);
  EXPECT_EQ(dialog->getCurveView()->getParent() != nullptr, true);
  EXPECT_EQ(dialog->getCurveView()->getEnvelope(), dialog->getCurve());
  built->release();
  EXPECT_EQ(dialog->getCurveView(), nullptr) << "the view went with the dialog";
}

TEST_F(VarnixEditorSkin, TheFullProgramRowsBuildAllSixteenChannelsBound) {
  FControllerInterface* face = editor;
  UView* built = UIWizard::instance().createView("globalEditor", face, nullptr);
  ASSERT_NE(built, nullptr);
  Walk walk;
  walk.visit(*built, "");
  for (const std::string& view : walk.outside) ADD_FAILURE() << "outside its parent: " << view;
  for (const std::string& view : walk.unbound) ADD_FAILURE() << "unbound: " << view;
  for (int r = 1; r <= 16; ++r)
    for (const char* name : kFullRowNames) {
      const UView* view = boundView(walk, withRow(name, r), "global");
      if (view == nullptr) continue;
      EXPECT_EQ(inRoot(*view, *built).top, 32 + (r - 1) * 24 + 4) << withRow(name, r);
    }
  for (const char* name : {"clearAll", "clearSelect", "rangeMode", "resetProgram", "resetMidiChannel", "volumeMode",
                           "resetPan", "resetTranspose", "resetCurve"})
    boundView(walk, name, "global");
  built->release();
}

// What a field of the page would show of a text that is cut at its field's edge: the text as the
// field draws it (shortened with "..." when the field's style asks and the text is long enough),
// with its width and the room it has, when it is wider than the field's text area; empty when it
// shows whole. A field without a text area (a menu that is its button only) shows no text.
std::string cutText(const UTextDisplay& field, const std::string& text) {
  if (field.getWidth() <= 0) return std::string();
  const int32_t room = field.getWidth() - field.textMargin();
  const UFont font = field.getTextFont();
  CmStr shown(text.c_str());
  if (field.getStyle() & UTextDisplay::kEllipsis)
    elideText(shown, room, /*at the end*/ 0, [&font](const char* line) { return measureTextWidth(font, line); });
  const int32_t wide = measureTextWidth(font, shown.text());
  return wide > room ? std::string(shown.text()) + " (" + std::to_string(wide) + " pixels in " + std::to_string(room) + ")"
                     : std::string();
}

// Walks the shown views below `view` (a view hidden hides what it holds); counts the fields.
void collectCutTexts(const UView& view, const std::string& path, std::vector<std::string>& cut, int32_t& fields) {
  for (const UView* sub : view.getSubviews()) {
    if (!(sub->getFlags() & UView::kVisible)) continue;
    const std::string at = path + "/" + (sub->getName() && *sub->getName() ? sub->getName() : sub->getClassName());
    if (const auto* field = dynamic_cast<const UTextDisplay*>(sub);
        field && !(field->getStyle() & UTextDisplay::kInvisible)) {
      ++fields;
      std::vector<std::string> texts;
      const auto* menu = dynamic_cast<const UOptionMenu*>(field);
      if (!menu || !menu->has(UOptionMenu::kCommandMenu)) {
        CmStr text;
        field->getText(text);
        if (*field->getUnit()) text.append(" "), text.append(field->getUnit());
        texts.emplace_back(text.text());
      }
      for (const std::string& text : texts)
        if (const std::string shown = cutText(*field, text); !text.empty() && !shown.empty())
          cut.push_back(at + ": \"" + shown + "\"");
    }
    collectCutTexts(*sub, at, cut, fields);
  }
}

// No field of the page cuts its text at its edge: every text it shows (and every choice of a menu
// field) fits its field whole, or is shortened with "..." where its style asks for that and the
// text is long enough to be.
TEST_F(VarnixEditorSkin, NoFieldOfThePageCutsItsText) {
  std::vector<std::string> cut;
  int32_t fields = 0;
  collectCutTexts(*window, "", cut, fields);
  EXPECT_GT(fields, 100) << "the page's fields";
  for (const char* name : {"globalEditor", "PlayerOptionsDialog", "PlayerOutputsDialog", "quickParamEditDialog"}) {
    SCOPED_TRACE(name);
    FControllerInterface* face = editor;
    UView* built = UIWizard::instance().createView(name, face, nullptr);
    ASSERT_NE(built, nullptr);
    const int32_t before = fields;
    collectCutTexts(*built, name, cut, fields);
    EXPECT_GT(fields, before) << "its fields";
    built->release();
  }
  for (const std::string& field : cut) ADD_FAILURE() << field;
}

// The page as a user first sees it; VARNIX_UPDATE_GOLDEN=1 rewrites the golden (look at it).
TEST_F(VarnixEditorSkin, TheMacroPageEqualsItsGolden) {
  const std::string golden = std::string(VARNIX_TEST_DATA) + "/golden/editor/macro-page.png";
  const ui::Surface shown = ui::headless::capture(window->getHandle());
  ASSERT_EQ(shown.width(), 769);
  ASSERT_EQ(shown.height(), 460);
  if (const char* update = std::getenv("VARNIX_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(ui::writePng(shown, golden));
    return;
  }
  std::ifstream in(golden, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ui::Image want;
  ASSERT_TRUE(ui::decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), want)) << golden;
  ASSERT_EQ(want.width, shown.width());
  ASSERT_EQ(want.height, shown.height());
  size_t differing = 0;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      differing += (want.pixels[static_cast<size_t>(y * want.width + x)] & 0xFFFFFFu) != shown.rgbAt(x, y);
  if (differing != 0) ui::writePng(shown, testing_support::makeTempFolder("editorpage") + "/shown.png");
  EXPECT_EQ(differing, 0u);
}

// The page map holds where a user clicks: row 4's channel button, pressed and released inside the
// editor's window in a host's window away from the screen's corner, makes channel 4 current, and
// the header's channel LEDs follow at the next idles.
TEST_F(VarnixEditorSkin, AClickOnRowFoursChannelButtonMakesChannelFourCurrent) {
  ASSERT_EQ(player->instrument->getCurrentPart(), 0);
  ui::Rect r;
  ASSERT_TRUE(ui::getWindowRect(window->getHandle(), r));
  ASSERT_GT(r.left, 0);
  const ui::Point press{r.left + 12, r.top + 44 + 3 * 24 + 12};
  // The host shows its window in front, as a user sees it before clicking.
  ui::bringWindowToTop(player->parent);
  ASSERT_EQ(ui::getAncestor(ui::windowFromPoint(press), ui::GA_ROOT), player->parent);
  ui::headless::click(press);
  for (int i = 0; i < 80; ++i) {
    player->host.dispatch(player->effect, effEditIdle);
    ui::sleep(12);
  }
  EXPECT_EQ(player->instrument->getCurrentPart(), 3);
  EXPECT_EQ(valueOf("PatchSelect4", "global")->getValue(), 1);
  EXPECT_EQ(valueOf("PatchSelect1", "global")->getValue(), 0);
  EXPECT_EQ(valueOf("midiSelected4")->getValue(), 1);
  EXPECT_EQ(valueOf("midiSelected1")->getValue(), 0);
  // The header names the program of the channel now current, as its row does.
  CmStr header, row;
  valueOf("currentProgramName")->toString(header);
  valueOf("PatchName4", "global")->toString(row);
  EXPECT_STREQ(header.text(), row.text());
  EXPECT_NE(std::string(header.text() != nullptr ? header.text() : ""), "");
  // Back as it was for the suite's other cases.
  valueOf("PatchSelect1", "global")->editValue(1);
  EXPECT_EQ(player->instrument->getCurrentPart(), 0);
}

// The zones strip stands over the keyboard: a zone of one key spans, on the page, the pixels the
// keyboard gives that key above its black keys' lower edge, for the first and the last key it
// shows and white and black keys between, as the page opens and after the keyboard scrolls and
// zooms.
TEST_F(VarnixEditorSkin, TheZonesStripStandsOverTheKeysItsZonesCover) {
  auto* keyzones = static_cast<VsKeyZonesController*>(editor->findNamedController("keyzones", "VsKeyZonesController"));
  ASSERT_NE(keyzones, nullptr);
  const KeyzoneOverviewView* strip = keyzones->getOverview();
  const auto* keyboard = dynamic_cast<const KeyboardView*>(keyzones->getKeyboard());
  ASSERT_NE(strip, nullptr);
  ASSERT_NE(keyboard, nullptr);
  const UView& page = *window;
  const int32_t stripLeft = inRoot(*strip, page).left;
  const int32_t keysLeft = inRoot(*keyboard, page).left;
  const int32_t width = keyboard->getFrame().width();
  const int32_t upperRow = keyboard->getBlackKeyHeight();
  ASSERT_GT(upperRow, 0);
  auto expectLinedUp = [&](const char* when) {
    SCOPED_TRACE(when);
    const KeyGeometry& keys = keyboard->getGeometry();
    int32_t last = keys.firstKey;
    while (last < 127 && keys.upperKeyX(last + 2) <= width) ++last;
    const int32_t middleC = std::max(60, keys.firstKey);
    for (int32_t key : {keys.firstKey, keys.firstKey + 1, middleC + 4, middleC + 6, last}) {
      const URectCoords zone = strip->getLayout().rangeRect(key, key, 0, 127);
      const int32_t left = static_cast<int32_t>(keys.upperKeyX(key));
      const int32_t right = static_cast<int32_t>(keys.upperKeyX(key + 1));
      EXPECT_EQ(stripLeft + zone.left, keysLeft + left) << key;
      EXPECT_EQ(stripLeft + zone.right, keysLeft + right) << key;
      EXPECT_EQ(keys.keyAt((left + right) / 2.0, 0, upperRow), key) << key;
    }
  };
  expectLinedUp("as the page opens");
  const NavigationState before = keyzones->getNavigation()->getState();
  const struct {
    const char* what;
    NavigationState state;
    double scale;
  } moves[] = {{"zoomed in and scrolled", {0.4, 0.5, 1.0, 0.5}, 1.0},
               {"zoomed out between the steps", {0.1, 0.5, 0.2, 0.5}, 0.25}};
  for (const auto& move : moves) {
    editor->navigationChanged(&move.state);
    ASSERT_EQ(keyboard->getGeometry().scale, move.scale) << move.what;
    expectLinedUp(move.what);
  }
  editor->navigationChanged(&before);
}

}  // namespace
