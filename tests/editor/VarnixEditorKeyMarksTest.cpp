// The keyboard's marks of a program: key-switch keys numbered up, reset keys numbered down, both
// in key order whatever order the zones come in.
#include <gtest/gtest.h>

#include <map>

#include "editor/controllers/VsKeyMarks.h"
#include "tests/engine/model/ModelFixtures.h"

namespace {

constexpr uint8_t kKeySwitchController = 122;
constexpr uint8_t kResetController = 121;

// A zone whose first trigger row takes `key` from the controller.
void addTriggerZone(model_fixtures::Tree& tree, ProgramNode* program, uint8_t controller, int32_t key) {
  Zone* zone = tree.addZone(program, 0, 127);
  zone->trigCont[0] = controller;
  zone->trigCond[0] = 5;
  zone->trigLo[0] = zone->trigHi[0] = static_cast<float>(key) / 127.0f;
}

TEST(VarnixPlayerEditorValuesTest, KeyMarksOfSwitchAndResetKeys) {
  model_fixtures::Tree tree;
  ProgramNode* program = tree.addProgram("Switches");
  ProgramNode* folder = program->createChild();
  addTriggerZone(tree, program, kKeySwitchController, 30);
  addTriggerZone(tree, folder, kKeySwitchController, 24);
  addTriggerZone(tree, program, kResetController, 100);
  addTriggerZone(tree, program, kKeySwitchController, 26);
  addTriggerZone(tree, folder, kResetController, 96);
  tree.addZone(program, 40, 60);  // plays, marks nothing

  int8_t marks[128];
  collectKeyMarks(program, marks);
  std::map<int, int> marked;
  for (int key = 0; key < 128; ++key)
    if (marks[key] != 0) marked[key] = marks[key];
  EXPECT_EQ(marked, (std::map<int, int>{{24, 1}, {26, 2}, {30, 3}, {96, -1}, {100, -2}}));

  collectKeyMarks(nullptr, marks);
  for (int key = 0; key < 128; ++key) EXPECT_EQ(marks[key], 0);
}

}  // namespace
