// ProgramNode: a folder or program of the program tree.
// Stand-in until the program tree subsystem is built.
#pragma once

#include <cstdint>

class VoiceGroupRecord;

class ProgramNode {
 public:
  static constexpr int32_t kVoiceGroupCount = 16;

  // The ancestor just below the root, or the topmost node of a chain that
  // does not reach the root (detached trees).
  ProgramNode* getTopProgram() {
    ProgramNode* node = this;
    while (node->parent != nullptr && !node->parent->isRoot) node = node->parent;
    return node;
  }

  ProgramNode* parent = nullptr;
  bool isRoot = false;
  VoiceGroupRecord* voiceGroupLists[kVoiceGroupCount] = {};
};
