// The font table over the test fonts: faces sorted, the default font, finding faces by equality
// and by containment, and private fonts from a module folder's "Fonts" folder.
#include "framework/ui/graphics/UFontTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "framework/ui/graphics/UFont.h"
#include "platform/ui/Gdi.h"
#include "tests/common/TestFolders.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"

namespace graphics_test {
namespace {

// Checks a shared table of installed font faces against what the display really lists. Tests reach
// the table through instance(), and a ControllerStub tells it which module folder to search for
// private fonts. The helpers supply independent evidence: renamedFont() writes a font file with an
// unused family name, and displayLists() asks the display directly, without going through the
// table. Order matters for private fonts, because the stub and the files must be in place before
// instance() is called.
class UFontTableTest : public GraphicsTest {};

const char* const kMono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";

// Liberation Mono under another family name, as a file the layer does not know yet.
std::string renamedFont(const std::string& folder, const std::string& newName) {
  // newName needs exactly as many characters as "Liberation Mono", 15: the loop below indexes it
  // by the old name's length, and a replacement of another length would shift the font's later
  // bytes away from the offsets stored in the file. The name is replaced both as single bytes and
  // as two-byte characters with the high byte first.
  std::ifstream in(kMono, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string from = "Liberation Mono";
  std::string wideFrom, wideTo;
  for (size_t i = 0; i < from.size(); ++i) {
    wideFrom += std::string(1, '\0') + from[i];
    wideTo += std::string(1, '\0') + newName[i];
  }
  for (const auto& [a, b] : {std::pair{from, newName}, std::pair{wideFrom, wideTo}})
    for (size_t at = bytes.find(a); at != std::string::npos; at = bytes.find(a, at + 1)) bytes.replace(at, b.size(), b);
  const std::string path = folder + "/" + UFontTable::kFontsFolder + "/renamed.ttf";
  testing_support::writeFile(path, bytes);
  return path;
}

bool displayLists(const char* face) {
  bool found = false;
  const plat::ui::Hdc display = plat::ui::createDisplayDC();
  // The comparison is exact, including case. The callback keeps an earlier match through the
  // "found ||" and returns 1 so that the enumeration goes on.
  plat::ui::enumFontFamilies(display, [&](const plat::ui::LogFont& lf, const plat::ui::TextMetric&, uint32_t) {
    found = found || std::string(lf.lfFaceName) == face;
    return 1;
  });
  plat::ui::deleteDC(display);
  return found;
}

TEST_F(UFontTableTest, ListsTheDisplaysFacesSortedWithArialAsDefault) {
  UFontTable* table = UFontTable::instance();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(UFontTable::instance(), table);
  ASSERT_GT(table->count(), 4);
  // Strictly less rules out duplicate names as well as wrong order. The count check above keeps
  // this loop from passing on an empty table.
  for (int32_t i = 1; i < table->count(); ++i)
    EXPECT_LT(std::string(table->at(i - 1)->getName()), std::string(table->at(i)->getName())) << i;
  ASSERT_NE(table->getDefaultFont(), nullptr);
  EXPECT_STREQ(table->getDefaultFont()->getName(), "Arial");
  UFontDesc* mono = table->findFont("Liberation Mono");
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(mono->getFamilyCode() & 0x0F, plat::ui::FIXED_PITCH) << "pitch and family in the low byte";
}

TEST_F(UFontTableTest, FindsFacesIgnoringCaseThenByContainment) {
  UFontTable* table = UFontTable::instance();
  struct Case {
    const char* asked;
    const char* found;
  };
  // An equal name wins over a contained one: "DejaVu Sans Mono" finds itself, although "DejaVu
  // Sans" comes earlier in the table and is contained in it.
  const Case cases[] = {
      {"arial", "Arial"},
      {"ARIAL", "Arial"},
      {"DejaVu Sans Mono", "DejaVu Sans Mono"},
      {"Liberation Sans Bold", "Liberation Sans"},
      // Both "DejaVu Sans" and "DejaVu Sans Mono" stand in the name: the first in the table, the
      // shorter one.
      {"dejavu sans mono oblique", "DejaVu Sans"},
      {"Arial Black", "Arial"},
  };
  for (const Case& c : cases) {
    UFontDesc* found = table->findFont(c.asked);
    ASSERT_NE(found, nullptr) << c.asked;
    EXPECT_STREQ(found->getName(), c.found) << c.asked;
  }
  EXPECT_EQ(table->findFont("Nonexistent Face"), nullptr);
  EXPECT_EQ(table->findFont(""), nullptr);
  EXPECT_EQ(table->findFont(nullptr), nullptr);
}

TEST_F(UFontTableTest, PrivateFontsComeFromTheModulesFontsFolderWhileTheTableLives) {
  const std::string module = testing_support::makeTempFolder("module");
  renamedFont(module, "Varnixprobe Mon");
  testing_support::writeFile(module + "/" + UFontTable::kFontsFolder + "/notes.txt", "not a font");
  ControllerStub controller(module);
  // Checked after the stub exists but before instance(), so the face that shows up next can only
  // come from building the table.
  ASSERT_FALSE(displayLists("Varnixprobe Mon"));

  UFontTable* table = UFontTable::instance();
  EXPECT_TRUE(displayLists("Varnixprobe Mon"));
  UFontDesc* found = table->findFont("varnixprobe mon");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->getName(), "Varnixprobe Mon");
  found = table->findFont("Varnixprobe Mon Regular");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->getName(), "Varnixprobe Mon");

  UFontTable::destroyInstance();
  EXPECT_FALSE(displayLists("Varnixprobe Mon")) << "the table's end removes its private fonts";
  // The static call works without a table and returns the number of fonts it handled. Each call
  // with true needs one with false, or the face stays listed for later tests.
  EXPECT_EQ(UFontTable::addPrivateFonts(false), 0) << "nothing left to remove";
  EXPECT_EQ(UFontTable::addPrivateFonts(true), 1) << "one TrueType file; the text file is no font";
  EXPECT_EQ(UFontTable::addPrivateFonts(false), 1);
}

TEST_F(UFontTableTest, AModuleWithoutFontsAddsNothing) {
  ControllerStub controller(testing_support::makeTempFolder("bare"));
  // No removal has to follow, since nothing was added. The default font comes from the display's
  // own faces.
  EXPECT_EQ(UFontTable::addPrivateFonts(true), 0);
  EXPECT_NE(UFontTable::instance()->getDefaultFont(), nullptr);
}

}  // namespace
}  // namespace graphics_test
