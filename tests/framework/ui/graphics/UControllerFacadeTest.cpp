// The controller facade: the modifier texts both ways, and the answers without a controller.
#include <gtest/gtest.h>

#include <string>

#include "framework/ui/graphics/UControllerFacade.h"

namespace graphics_test {
namespace {

// The tests pin the bit values of the modifier keys (Shift 1, Alt 2, Ctrl 4, Meta 8), their names
// in both directions, and the base class's answers for a controller that overrides just one
// method. Texts are written in the order Shift, Ctrl, Alt, Meta, which is not the order of the
// bits.
TEST(ControllerFacadeTest, ModifierTextsRunShiftCtrlAltMeta) {
  const struct {
    int32_t bits;
    const char* text;
  } cases[] = {{0, ""}, {1, "Shift"}, {4, "Ctrl"}, {6, "Ctrl+Alt"}, {9, "Shift+Meta"}, {15, "Shift+Ctrl+Alt+Meta"}};
  for (const auto& c : cases) EXPECT_STREQ(UControllerFacade::modifiersToString(c.bits), c.text) << c.bits;
}

TEST(ControllerFacadeTest, ParseModifiersFindsEachNameAnywhereCaseSensitively) {
  // Names are found as substrings, so no separator is needed: "AltShiftCtrl" is 2 + 1 + 4 = 7.
  // "Control" is not "Ctrl": it gives 8, while "Command" gives 4.
  const struct {
    const char* text;
    int32_t bits;
  } cases[] = {
      {"Shift", 1},         {"Alt+Option", 2}, {"Command+Q", 4},    {"Control", 8}, {"Ctrl+Meta", 12},
      {"shift+ctrl", 0},    {"", 0},           {"AltShiftCtrl", 7}, {"Shift+Ctrl+Alt+Meta", 15},
  };
  for (const auto& c : cases) EXPECT_EQ(UControllerFacade::parseModifiers(c.text), c.bits) << c.text;
  EXPECT_EQ(UControllerFacade::parseModifiers(nullptr), 0);
  // The two directions agree.
  for (int32_t bits = 0; bits < 16; ++bits)
    EXPECT_EQ(UControllerFacade::parseModifiers(std::string(UControllerFacade::modifiersToString(bits)).c_str()), bits);
}

// Only the module folder is the controller's own; the rest answers as without focus or input.
class FolderOnly final : public UControllerFacade {
 public:
  const char* getModuleFolder() override { return "/m"; }
};

TEST(ControllerFacadeTest, AControllerThatKeepsNothingAnswersNothing) {
  FolderOnly controller;
  UControllerFacade* previous = UControllerFacade::install(&controller);
  EXPECT_EQ(UControllerFacade::get(), &controller);
  EXPECT_STREQ(UControllerFacade::moduleFolderOrProgramFolder(), "/m");
  EXPECT_EQ(controller.getFocusView(), nullptr);
  EXPECT_EQ(controller.getTrackingView(), nullptr);
  EXPECT_EQ(controller.getMouseButtons(), 0);
  EXPECT_EQ(controller.getMouseEventButtons(), 0);
  EXPECT_EQ(controller.getModifierKeys(), 0);
  // The controller is a local object, so the previous one must be installed again before it goes
  // out of scope.
  UControllerFacade::install(previous);
}

}  // namespace
}  // namespace graphics_test
