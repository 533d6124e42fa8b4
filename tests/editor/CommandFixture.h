// What the command tests share: the real player with its editor, a current program emptied to be
// filled with zones, the change codes the editor passes on, and commands sent as the framework's
// "Interpret" action.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/VarnixPlayerEditor.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "framework/app/GAction.h"
#include "framework/core/FMessage.h"
#include "support/VstPath.h"
#include "tests/editor/KeyzoneMapViewFixture.h"
#include "tests/editor/PlayerFixture.h"

namespace command_fixture {

// The change codes the editor passes to its dependents, in order.
class Codes : public CmObject {
 public:
  void update(CmObject* sender, int32_t code) override {
    (void)sender;
    if (code >= 1000 && code <= 1005) seen.push_back(code);
  }
  std::vector<int32_t> seen;
};

struct Commands {
  Commands() {
    editor = player.editor;
    instrument = player.instrument;
    if (editor) editor->addDependent(&codes);
    program = instrument ? instrument->getCurrentProgram() : nullptr;
    if (program) {
      program->removeAllChildren(false);
      program->removeAllZones(false);
    }
  }
  ~Commands() {
    if (editor) editor->removeDependent(&codes);
  }
  Commands(const Commands&) = delete;
  Commands& operator=(const Commands&) = delete;

  static Zone* addZone(ProgramNode* node, int lowKey, int highKey, const char* name = "Zone", int lowVelocity = 0,
                       int highVelocity = 127) {
    return keyzone_test::MapFixture::addZone(node, lowKey, highKey, lowVelocity, highVelocity, name);
  }
  static bool selected(const Zone* zone) { return (zone->zoneFlags & ZoneValues::kSelected) != 0; }
  // The file the zone names, empty for none.
  static std::string pathOf(const Zone* zone) {
    char text[VstPath::kBufferSize] = {};
    if (zone->samplePath) zone->samplePath->getTextOrEmpty(text);
    return text;
  }
  static bool muted(const Zone* zone) { return (zone->muteFlags & Zone::kMuted) != 0; }

  // As a key command or a menu item delivers it: the framework's action in an "Interpret".
  int32_t interpret(const char* category, const char* name) {
    CmRef<GAction> action(new GAction(category, name));
    FMessage message("Interpret");
    message.setObject("Action", action.get(), false);
    return editor->handleMessage(message);
  }
  // The codes since the last call.
  std::vector<int32_t> takeCodes() {
    std::vector<int32_t> out;
    out.swap(codes.seen);
    return out;
  }

  editor_fixture::Player player;
  VarnixPlayerEditor* editor = nullptr;
  SamplerInstrument* instrument = nullptr;
  ProgramNode* program = nullptr;
  Codes codes;
};

}  // namespace command_fixture
