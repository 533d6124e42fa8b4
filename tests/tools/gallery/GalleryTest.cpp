// VarnixGallery from outside: its page list, its pages, the framework program's capture and its
// popup menu against the goldens (headless and read back from X11 windows), and --image on a BMP
// and on a file no handler reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/ImageCodec.h"
#include "tests/common/TestFolders.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the gallery with `arguments`; its standard output goes to `output`.
int gallery(const std::string& arguments, std::string* output = nullptr) {
  const std::string folder = testing_support::makeTempFolder("gallery");
  const std::string out = folder + "/stdout.txt";
  const int status = std::system((std::string(VARNIX_GALLERY) + " " + arguments + " > '" + out + "'").c_str());
  if (output) *output = slurp(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

plat::ui::Image decoded(const std::string& path) {
  const std::string bytes = slurp(path);
  plat::ui::Image image;
  plat::ui::decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image);
  return image;
}

// What `arguments` and --png (or `writeOption`) write equals the golden pixel for pixel;
// VARNIX_UPDATE_GOLDEN=1 rewrites the golden.
void expectGolden(const std::string& page, const std::string& arguments, std::string* output = nullptr,
                  const char* writeOption = "--png") {
  const std::string golden = std::string(VARNIX_TEST_DATA) + "/golden/gallery/" + page + ".png";
  const std::string made = testing_support::makeTempFolder("page") + "/" + page + ".png";
  ASSERT_EQ(gallery(arguments + " " + writeOption + " '" + made + "'", output), 0);
  if (const char* update = std::getenv("VARNIX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    testing_support::writeFile(golden, slurp(made));
    return;
  }
  const plat::ui::Image want = decoded(golden), got = decoded(made);
  ASSERT_GT(want.width, 0) << golden;
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  size_t differing = 0;
  for (size_t i = 0; i < want.pixels.size(); ++i) differing += (want.pixels[i] & 0xFFFFFFu) != (got.pixels[i] & 0xFFFFFFu);
  EXPECT_EQ(differing, 0u) << page << ": " << made;
}

// No pixel of `got` differs from `want` by more than `delta` in a channel, except at most `share`
// of them.
void expectPixelsNear(const plat::ui::Image& got, const plat::ui::Image& want, int32_t delta, double share) {
  ASSERT_GT(want.width, 0);
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  size_t differing = 0;
  for (size_t i = 0; i < want.pixels.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8) {
      const int32_t a = static_cast<int32_t>((want.pixels[i] >> shift) & 0xFF), b = static_cast<int32_t>((got.pixels[i] >> shift) & 0xFF);
      if (a - b > delta || b - a > delta) {
        ++differing;
        break;
      }
    }
  EXPECT_LE(static_cast<double>(differing), share * static_cast<double>(want.pixels.size())) << differing << " pixels differ";
}

// --capture runs the framework program, writes its window's client area after the first complete
// paint and says so; the picture is the page's golden within `delta`.
// `golden` names the reference when the shown window differs from the rendered page: the program's
// start-up gave its schemes the system's colours and fonts, which a page rendered alone draws
// without, and a window gives its first text edit the focus, so the edit field shows over it.
void expectCapture(const std::string& page, int32_t delta, double share, const std::string& golden = "") {
  const std::string made = testing_support::makeTempFolder("capture") + "/" + page + ".png";
  std::string said;
  ASSERT_EQ(gallery("--page " + page + " --capture '" + made + "'", &said), 0);
  const plat::ui::Image want =
      decoded(std::string(VARNIX_TEST_DATA) + "/golden/gallery/" + (golden.empty() ? page : golden) + ".png");
  EXPECT_EQ(said, "capture " + std::to_string(want.width) + "x" + std::to_string(want.height) + " " + made + "\n");
  expectPixelsNear(decoded(made), want, delta, share);
}

TEST(GalleryHeadless, ListsItsPagesAndTheyEqualTheirGoldens) {
  std::string listed;
  ASSERT_EQ(gallery("--list", &listed), 0);
  EXPECT_EQ(listed, "devices\nbitmaps\nelements\nstrips\nwindows\ncontrols\nlists\nlists-selected\ndragdrop\nswitches\nswitches-pressed\nchoices\ndisplays\neditor\nboxes\ncolors\ncontainers\nthemes\ntrees\ncrosshair\ntools\n");
  for (const char* page : {"devices", "bitmaps", "elements", "strips", "windows", "controls", "dragdrop", "switches", "switches-pressed", "choices"}) {
    SCOPED_TRACE(page);
    expectGolden(page, "--page " + std::string(page));
  }
  EXPECT_NE(gallery("--page nowhere --png /dev/null"), 0);
}

// Bitmap displays and scales, up/down boxes, text views, the combo box, password, bitmap text,
// option toggle and a stopped ticker.
TEST(GalleryHeadless, TheDisplaysPageEqualsItsGolden) { expectGolden("displays", "--page displays"); }

// The lists as built, and after the page's input script selected rows 2, 4 and 5 of the table and
// typed "b" into the string list.
TEST(GalleryHeadless, TheListsPagesEqualTheirGoldens) {
  for (const char* page : {"lists", "lists-selected"}) {
    SCOPED_TRACE(page);
    expectGolden(page, "--page " + std::string(page));
  }
}

// The editor page's text editor holds its word found and selected beside a default text button.
TEST(GalleryHeadless, TheEditorPageEqualsItsGolden) { expectGolden("editor", "--page editor"); }

// Colour cells of each style, the named-colour array, the colour selector dialog's content with a
// colour picked, and a colour set pop-up with its strip open.
TEST(GalleryHeadless, TheColorsPageEqualsItsGolden) { expectGolden("colors", "--page colors"); }
// Separators with bitmaps, an expanded and a collapsed expand view, an extensible view with its
// extension on the right, and the text and login prompts as their dialogs lay them out.
TEST(GalleryHeadless, TheContainersPageEqualsItsGolden) { expectGolden("containers", "--page containers"); }

// The colour theme panel's rows over a theme of three items, a themed bitmap and a text switch
// after the page applied a red button face and recoloured the bitmap's item.
TEST(GalleryHeadless, TheThemesPageEqualsItsGolden) { expectGolden("themes", "--page themes"); }

// A tree viewer with columns, its selection, focus frame and drop-target row, and an explorer view.
TEST(GalleryHeadless, TheTreesPageEqualsItsGolden) { expectGolden("trees", "--page trees"); }

// A tree viewer whose selected row the page's script dragged 30 pixels right: the dotted frame,
// the position tip and the cross-hair lines.
TEST(GalleryHeadless, TheCrossHairPageEqualsItsGolden) { expectGolden("crosshair", "--page crosshair"); }

// The tool group with the size tool chosen, the tool popup of ten tools, and a size gesture
// captured at its last move: the edge's band, the text box beside the pointer and the cross-hair.
TEST(GalleryHeadless, TheToolsPageEqualsItsGolden) { expectGolden("tools", "--page tools"); }

TEST(GalleryHeadless, TheWindowsPageCapturedFromTheFrameworkProgramEqualsItsGolden) {
  setenv("VARNIX_UI", "headless", 1);
  setenv("VARNIX_HOME", testing_support::makeTempFolder("home").c_str(), 1);
  expectCapture("windows", 0, 0.0, "windows-window");
  expectCapture("controls", 0, 0.0, "controls-window");
  // A capture needs a page, and writes no --png beside it.
  EXPECT_EQ(gallery("--capture /dev/null"), 2);
  EXPECT_EQ(gallery("--page windows --capture /dev/null --png /dev/null"), 2);
  unsetenv("VARNIX_UI");
}

// The value boxes, row, rack and bitmap bars as the framework program's window shows them (the
// first box has the focus and is being typed into).
TEST(GalleryHeadless, TheBoxesPageCapturedFromTheFrameworkProgramEqualsItsGolden) {
  setenv("VARNIX_UI", "headless", 1);
  setenv("VARNIX_HOME", testing_support::makeTempFolder("home").c_str(), 1);
  expectCapture("boxes", 0, 0.0);
  unsetenv("VARNIX_UI");
}

TEST(GalleryHeadless, ImagesDrawInFiveCellsOrTellWhyNot) {
  const std::string folder = testing_support::makeTempFolder("image");
  std::string said;
  ASSERT_EQ(gallery("--image '" + std::string(VARNIX_TEST_DATA) + "/images/bmp3_8.bmp' --png '" + folder + "/a.png'", &said), 0);
  EXPECT_EQ(said, "size 6 4 depth 8\n");
  const plat::ui::Image cells = decoded(folder + "/a.png");
  EXPECT_EQ(cells.width, 5 * 6 + 16);
  EXPECT_EQ(cells.height, 4);
  // The gaps between the cells show the mid-grey page.
  EXPECT_EQ(cells.pixels[6] & 0xFFFFFFu, 0x808080u);
  ASSERT_EQ(gallery("--image '" + std::string(VARNIX_TEST_DATA) + "/images/bmp3_rle.bmp' --png '" + folder + "/b.png'", &said), 1);
  EXPECT_EQ(said, "Bitmap decompression not supported!\n");
}

TEST(GalleryHeadless, CursorFilesReportTheirImageOrTheArrow) {
  const std::string cursors = std::string(VARNIX_TEST_DATA) + "/cursors/";
  struct Case {
    const char* file;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"two-sizes.cur", 0, "cursor 32 32 hotspot 5 7\n"},
      {"small-only.cur", 0, "arrow\n"},
      {"two-icons.ico", 0, "arrow\n"},
      {"absent.cur", 1, ""},
  };
  for (const Case& c : cases) {
    std::string said;
    EXPECT_EQ(gallery("--cursor '" + cursors + c.file + "'", &said), c.status) << c.file;
    EXPECT_EQ(said, c.said) << c.file;
  }
}

TEST(GalleryHeadless, ParseCountsASkinsSectionsAndXmlWritesItBackOrTheLineOfAMisplacedElementIsTold) {
  const std::string folder = testing_support::makeTempFolder("skinparse");
  testing_support::writeFile(folder + "/skin.xml",
                             "<skin>\n<header><info name=\"Skin-Name\" value=\"T\"/></header>\n"
                             "<resources><bitmap name=\"a\" path=\"a.png\"/><bitmap name=\"b\" path=\"b.png\"/></resources>\n"
                             "<scheme><color name=\"c\" value=\"#010203\"/></scheme>\n"
                             "<template name=\"t\"><button name=\"ok\"/></template>\n"
                             "<scripts><script name=\"s\">x</script></scripts>\n"
                             "<definitions><define name=\"W\" value=\"4\"/></definitions>\n</skin>\n");
  std::string said;
  ASSERT_EQ(gallery("parse '" + folder + "'", &said), 0);
  EXPECT_EQ(said, "header 1\nresources 2\nscheme 1\ntemplates 1\nscripts 1\ndefinitions 1\nok\n");
  ASSERT_EQ(gallery("parse '" + folder + "/skin.xml' --mask 1", &said), 0);
  EXPECT_EQ(said, "header 1\nresources 0\nscheme 0\ntemplates 0\nscripts 0\ndefinitions 0\nok\n");
  ASSERT_EQ(gallery("xml '" + folder + "'", &said), 0);
  EXPECT_NE(said.find("<bitmap name=\"b\" data=\"\" path=\"b.png\""), std::string::npos) << said;
  EXPECT_EQ(said.find("<skin"), std::string::npos) << said;

  // A colour among the resources is out of place: the parse stops at its line.
  testing_support::writeFile(folder + "/bad.xml",
                             "<skin>\n<resources>\n  <bitmap name=\"a\" path=\"a.png\"/>\n"
                             "  <color name=\"x\" value=\"#000000\"/>\n</resources>\n</skin>\n");
  EXPECT_EQ(gallery("parse '" + folder + "/bad.xml'", &said), 1);
  EXPECT_EQ(said, "error: Unexpected Tag! Line 4\n");
}

TEST(GalleryHeadless, BuildListsTheTemplatesTreeWithTheProbesValuesAfterDefinesAndConditions) {
  const std::string folder = testing_support::makeTempFolder("skinbuild");
  testing_support::writeFile(folder + "/skin.xml",
                             "<skin><templates>\n"
                             "<template name=\"cell\" size=\"0,0,30,20\"><view title=\"dot\" size=\"2,2,4,4\"/></template>\n"
                             "<template name=\"main\" title=\"Main\" size=\"0,0,200,100\">\n"
                             "  <for variable=\"$i\" range=\"1,2\" offset=\"0,20\"><view name=\"cell\" size=\"10,10,0,0\"/></for>\n"
                             "  <variant condition=\"Asked\"><view title=\"asked\" size=\"100,0,10,10\"/></variant>\n"
                             "  <variant condition=\"Defined\"><view title=\"defined\" size=\"120,0,10,10\"/></variant>\n"
                             "  <control class=\"NoSuchClass\" size=\"0,0,5,5\"/>\n"
                             "</template>\n</templates></skin>\n");
  const std::string listing =
      "UBaseView 0,0,200,100 title=\"Main\"\n"
      "  UBaseView 10,10,40,30 title=\"cell\"\n"
      "    UView 2,2,6,6 title=\"dot\"\n"
      "  UBaseView 10,30,40,50 title=\"cell\"\n"
      "    UView 2,2,6,6 title=\"dot\"\n";
  const struct {
    const char* options;
    std::string said;
  } rows[] = {
      {"--dump", listing},
      {"--dump --condition Asked --define Defined",
       listing + "  UView 100,0,110,10 title=\"asked\"\n  UView 120,0,130,10 title=\"defined\"\n"},
      {"", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.options);
    std::string said;
    ASSERT_EQ(gallery("build '" + folder + "/skin.xml' main " + row.options, &said), 0);
    EXPECT_EQ(said, row.said);
  }
  std::string said;
  ASSERT_EQ(gallery("build '" + folder + "/skin.xml' main --png '" + folder + "/main.png'", &said), 0);
  EXPECT_EQ(said, "capture 200x100 " + folder + "/main.png\n");
  EXPECT_EQ(decoded(folder + "/main.png").width, 200);
  EXPECT_EQ(gallery("build '" + folder + "/skin.xml' absent 2>/dev/null"), 1);
  EXPECT_EQ(gallery("build '" + folder + "/missing.xml' main 2>/dev/null"), 1);
  EXPECT_EQ(gallery("build '" + folder + "/skin.xml' 2>/dev/null"), 2);
}

TEST(GalleryHeadless, BuildShowsACustomViewWithTheViewsOfItsVisibleItemsOnly) {
  const std::string folder = testing_support::makeTempFolder("customview");
  const std::string home = testing_support::makeTempFolder("customview-home");
  setenv("VARNIX_HOME", home.c_str(), 1);
  testing_support::writeFile(folder + "/skin.xml",
                             "<skin><resources><customsettings name=\"galleryPanels\" title=\"Panels\">\n"
                             "  <customitem name=\"first\" title=\"First\"/>\n"
                             "  <customitem name=\"second\" title=\"Second\" style=\"hidden\"/>\n"
                             "  <customitem name=\"third\" title=\"Third\"/>\n"
                             "</customsettings></resources><templates>\n"
                             "<template name=\"first\" size=\"0,0,80,40\"/>\n"
                             "<template name=\"second\" size=\"0,0,70,40\"/>\n"
                             "<template name=\"third\" size=\"0,0,60,40\"/>\n"
                             "<template name=\"page\" size=\"0,0,300,100\"><customview name=\"galleryPanels\" size=\"0,0,240,40\"/></template>\n"
                             "</templates></skin>\n");
  std::string said;
  ASSERT_EQ(gallery("build '" + folder + "/skin.xml' page --dump", &said), 0);
  EXPECT_NE(said.find("  UCustomView 0,0,140,40\n"
                      "    UBaseView 0,0,80,40 title=\"first\"\n"
                      "    UBaseView 80,0,140,40 title=\"third\"\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("second"), std::string::npos) << said;

  // The run stored the settings in "Defaults" as the program would, and the next run builds from
  // what is stored there: an item shown since then is among the views.
  std::string stored = slurp(home + "/VarnixGallery/Defaults.xml");
  const std::string hidden = "<member name=\"second\">";
  const size_t at = stored.find(hidden);
  ASSERT_NE(at, std::string::npos) << stored;
  const size_t mark = stored.find("<int name=\"Hidden\" value=\"1\"/>", at);
  ASSERT_NE(mark, std::string::npos) << stored;
  stored.replace(mark, std::strlen("<int name=\"Hidden\" value=\"1\"/>"), "<int name=\"Hidden\" value=\"0\"/>");
  testing_support::writeFile(home + "/VarnixGallery/Defaults.xml", stored);
  ASSERT_EQ(gallery("build '" + folder + "/skin.xml' page --dump", &said), 0);
  EXPECT_NE(said.find("title=\"second\""), std::string::npos) << said;
}

std::vector<std::string> nulSeparated(const std::string& all) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t nul; (nul = all.find('\0', from)) != std::string::npos; from = nul + 1) out.push_back(all.substr(from, nul - from));
  return out;
}

TEST(GalleryHeadless, OpenAsksTheHelperInZenitysPlaceAndModalTakesReturnAndEsc) {
  const std::string folder = testing_support::makeTempFolder("dialogs");
  const std::string log = folder + "/arguments";
  const std::string helper = std::string(VARNIX_TEST_DATA) + "/dialogs/helper-standin";
  setenv("VARNIX_UI", "headless", 1);
  setenv("VARNIX_STANDIN_LOG", log.c_str(), 1);
  struct Case {
    const char* arguments;
    const char* status;
    const char* answer;
    const char* said;
  };
  const std::string open = "--open --helper '" + helper + "'";
  const Case cases[] = {
      {open.c_str(), "0", "/tmp/my takes/it's \"one\".wav\n", "selected /tmp/my takes/it's \"one\".wav\n"},
      {open.c_str(), "1", "", "cancelled\n"},
      {"--modal --type 'Kick 01' --press return", "0", "", "confirmed Kick 01\n"},
      {"--modal --type 'Kick 01' --press escape", "0", "", "cancelled\n"},
      {"--prompt text --type 'Warm Pad' --press return", "0", "", "confirmed Warm Pad\n"},
      {"--prompt password --type s3cret --press escape", "0", "", "cancelled\n"},
      {"--prompt integer --type 12 --press return", "0", "", "12\n"},
      {"--prompt integer --type 12 --press escape", "0", "", "0\n"},
      {"--prompt login --type user --type secret --press return", "0", "", "confirmed user secret\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    setenv("VARNIX_STANDIN_STATUS", c.status, 1);
    setenv("VARNIX_STANDIN_ANSWER", c.answer, 1);
    std::string said;
    EXPECT_EQ(gallery(c.arguments, &said), 0);
    EXPECT_EQ(said, c.said);
  }
  // The open dialog's default title, and its types with the combined entry first, preselected.
  const std::vector<std::string> arguments = nulSeparated(slurp(log));
  EXPECT_EQ(arguments, (std::vector<std::string>{"--file-selection", "--title=Select",
                                                 "--file-filter=All Types: (*.wav;*.aif) | *.wav *.aif",
                                                 "--file-filter=Wave (.wav) | *.wav", "--file-filter=AIFF (.aif) | *.aif",
                                                 "--file-filter=Any Type (*.*) | *.*"}));
  for (const char* name : {"VARNIX_UI", "VARNIX_STANDIN_LOG", "VARNIX_STANDIN_STATUS", "VARNIX_STANDIN_ANSWER"}) unsetenv(name);
}

// --alert captures its two-button alert after the first paint, then its default button answers;
// --progress captures the dialog 20 % done 12 s after its start.
struct GalleryDialogCase {
  const char* command;
  const char* golden;
  const char* said;
};
constexpr GalleryDialogCase kGalleryDialogs[] = {
    {"--alert", "alert", "alert 1\n"},
    {"--progress", "progress", "progress Estimated Time Remaining: 48sec\n"},
};

TEST(GalleryHeadless, TheAlertAndTheProgressDialogEqualTheirGoldens) {
  setenv("VARNIX_UI", "headless", 1);
  setenv("VARNIX_HOME", testing_support::makeTempFolder("home").c_str(), 1);
  for (const GalleryDialogCase& c : kGalleryDialogs) {
    SCOPED_TRACE(c.command);
    std::string said;
    expectGolden(c.golden, c.command, &said, "--capture");
    EXPECT_EQ(said, c.said);
  }
  unsetenv("VARNIX_UI");
}

TEST(GalleryX11, TheAlertAndTheProgressDialogOnXvfbMatchTheirGoldens) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  setenv("VARNIX_HOME", testing_support::makeTempFolder("home").c_str(), 1);
  for (const GalleryDialogCase& c : kGalleryDialogs) {
    SCOPED_TRACE(c.command);
    const std::string made = testing_support::makeTempFolder("dialog") + "/" + c.golden + ".png";
    std::string said;
    ASSERT_EQ(gallery(std::string(c.command) + " --capture '" + made + "'", &said), 0);
    EXPECT_EQ(said, c.said);
    expectPixelsNear(decoded(made), decoded(std::string(VARNIX_TEST_DATA) + "/golden/gallery/" + c.golden + ".png"), 8,
                     0.002);
  }
}

TEST(GalleryX11, PagesReadBackFromAWindowEqualTheirGoldens) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  for (const char* page : {"devices", "bitmaps", "elements", "strips", "windows", "controls", "dragdrop", "switches", "switches-pressed", "choices",
                           "displays", "lists", "lists-selected", "editor", "colors", "containers", "themes", "trees", "crosshair", "tools"}) {
    SCOPED_TRACE(page);
    expectGolden(page, "--page " + std::string(page) + " --x11");
  }
}

TEST(GalleryX11, APageAsAChildInAnotherConnectionsWindowEqualsItsGolden) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  std::string said;
  expectGolden("devices", "--page devices --host", &said, "--capture");
  EXPECT_EQ(said.rfind("capture 320x220 ", 0), 0u) << said;
}

TEST(GalleryX11, TheWindowsPageCapturedOnXvfbMatchesItsGolden) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  setenv("VARNIX_HOME", testing_support::makeTempFolder("home").c_str(), 1);
  expectCapture("windows", 8, 0.002, "windows-window");
  expectCapture("controls", 8, 0.002, "controls-window");
}

TEST(GalleryX11, TheBoxesPageCapturedOnXvfbMatchesItsGolden) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  setenv("VARNIX_HOME", testing_support::makeTempFolder("home").c_str(), 1);
  expectCapture("boxes", 8, 0.002);
}

// The Edit menu's popup as the layer draws it, captured while open; then closed, or answered by
// keys posted to it.
void expectMenuPopup() {
  setenv("VARNIX_HOME", testing_support::makeTempFolder("home").c_str(), 1);
  std::string said;
  expectGolden("menu", "menu", &said);
  EXPECT_NE(said.find("C&opy<TAB>Ctrl+C\n"), std::string::npos) << said;
  EXPECT_NE(said.find("\nchose none\n"), std::string::npos) << said;
  const std::string made = testing_support::makeTempFolder("menu") + "/chosen.png";
  ASSERT_EQ(gallery("menu --choose 4 --png '" + made + "'", &said), 0);
  EXPECT_NE(said.find("\nchose Edit/Copy\n"), std::string::npos) << said;
  EXPECT_EQ(decoded(made).width, decoded(std::string(VARNIX_TEST_DATA) + "/golden/gallery/menu.png").width);
}

TEST(GalleryHeadless, MenuPopupEqualsItsGoldenAndAnswersItsChoice) { expectMenuPopup(); }

TEST(GalleryX11, MenuPopupInAnX11WindowEqualsItsGolden) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  setenv("VARNIX_UI", "x11", 1);
  expectMenuPopup();
  unsetenv("VARNIX_UI");
}

// --about: the box with the application's name in its middle, the version against its
// bottom-right edge and the info line against its bottom-left one, on an even face elsewhere.
void expectAboutBox() {
  setenv("VARNIX_HOME", testing_support::makeTempFolder("home").c_str(), 1);
  const std::string made = testing_support::makeTempFolder("about") + "/about.png";
  std::string said;
  ASSERT_EQ(gallery("--about --capture '" + made + "'", &said), 0);
  EXPECT_EQ(said, "capture 300x200 " + made + "\n");
  const plat::ui::Image shot = decoded(made);
  ASSERT_EQ(shot.width, 300);
  ASSERT_EQ(shot.height, 200);
  const uint32_t face = shot.pixels[0] & 0xFFFFFFu;
  const auto inked = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t count = 0;
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x) count += (shot.pixels[static_cast<size_t>(y * shot.width + x)] & 0xFFFFFFu) != face;
    return count;
  };
  EXPECT_GT(inked(90, 85, 210, 115), 100);   // "VarnixGallery"
  EXPECT_GT(inked(200, 175, 295, 198), 50);  // "Version 1.0"
  EXPECT_GT(inked(5, 175, 150, 198), 50);    // "Initializing: Gallery"
  EXPECT_EQ(inked(0, 0, 300, 80), 0);
}

TEST(GalleryHeadless, TheAboutBoxShowsTheApplicationsNameVersionAndInfoLine) {
  setenv("VARNIX_UI", "headless", 1);
  expectAboutBox();
  unsetenv("VARNIX_UI");
}

TEST(GalleryX11, TheAboutBoxFadedInOnXvfbShowsTheApplicationsNameVersionAndInfoLine) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  expectAboutBox();
}

}  // namespace

namespace {

// --link and --mail click a link view through the layer: the first "xdg-open" and "xdg-email" on
// PATH (stand-ins here) get the address as their one argument.
TEST(GalleryHeadless, LinksOpenTheBrowserAndMailsTheMailProgramWithTheAddressAsOneArgument) {
  const std::string folder = testing_support::makeTempFolder("links");
  const std::string helper = std::string(VARNIX_TEST_DATA) + "/dialogs/helper-standin";
  for (const char* name : {"xdg-open", "xdg-email"}) ASSERT_EQ(symlink(helper.c_str(), (folder + "/" + name).c_str()), 0);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (folder + ":" + path).c_str(), 1);
  setenv("VARNIX_UI", "headless", 1);
  struct Case {
    const char* command;
    const char* address;
    const char* said;
  };
  const Case cases[] = {
      {"--link", "https://example.org/a b?c=1&d=2", "opened https://example.org/a b?c=1&d=2\n"},
      {"--mail", "someone@example.org", "mailed someone@example.org\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string log = folder + "/" + (c.command + 2) + ".log";
    setenv("VARNIX_STANDIN_LOG", log.c_str(), 1);
    std::string said;
    EXPECT_EQ(gallery(std::string(c.command) + " '" + c.address + "'", &said), 0);
    EXPECT_EQ(said, c.said);
    // The browser is started, not waited for.
    for (int i = 0; i < 500 && slurp(log).empty(); ++i) usleep(10000);
    usleep(20000);
    EXPECT_EQ(nulSeparated(slurp(log)), std::vector<std::string>{c.address});
  }
  setenv("PATH", path.c_str(), 1);
  for (const char* name : {"VARNIX_UI", "VARNIX_STANDIN_LOG"}) unsetenv(name);
}


// Skin pages built by "build": the fixture page of the controls skins use most (a text display, a
// label, a scheme knob and a film-strip knob, bitmap switches on and off and the scheme's slider
// over the template's background image), and the instrument's own editor page (from a built copy
// of its skin, where its art is).
struct SkinPage {
  const char* golden;
  std::string skin;
  const char* templateName;
};
std::vector<SkinPage> skinPages() {
  return {{"skin-elements", std::string(VARNIX_TEST_DATA) + "/skins/elements/skin.xml", "page"},
          {"macro-editor", VARNIX_BUILT_SKIN, "macroEditor"}};
}

TEST(GalleryHeadless, SkinPagesBuiltFromTheirSkinsEqualTheirGoldens) {
  for (const SkinPage& page : skinPages()) {
    SCOPED_TRACE(page.golden);
    std::string said;
    expectGolden(page.golden, "build '" + page.skin + "' " + page.templateName, &said);
  }
}

TEST(GalleryX11, SkinPagesInAnX11WindowMatchTheirGoldens) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  setenv("VARNIX_UI", "x11", 1);
  for (const SkinPage& page : skinPages()) {
    SCOPED_TRACE(page.golden);
    const std::string made = testing_support::makeTempFolder("skinpage") + "/" + page.golden + ".png";
    ASSERT_EQ(gallery("build '" + page.skin + "' " + page.templateName + " --png '" + made + "'"), 0);
    expectPixelsNear(decoded(made), decoded(std::string(VARNIX_TEST_DATA) + "/golden/gallery/" + page.golden + ".png"), 8,
                     0.002);
  }
  unsetenv("VARNIX_UI");
}

}  // namespace
