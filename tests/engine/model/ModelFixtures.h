// Sample files written in code for the model tests, and a tree with its sample manager.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "support/VstMessageBoxes.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/common/TestFolders.h"

namespace model_fixtures {

// A sine of `frames` frames at 44.1 kHz, 16 bits; the extension picks WAV or AIFF.
// Empty when the file cannot be written.
inline std::string makeSample(const std::string& folder, const std::string& fileName, int frames, int channels = 1) {
  const std::string path = folder + "/" + fileName;
  const sample_files::Pcm16 content = sample_files::sine(frames, channels);
  const bool aiff = path.ends_with(".aif") || path.ends_with(".aiff");
  return (aiff ? sample_files::writeAiff(path, content) : sample_files::writeWav(path, content)) ? path : std::string();
}


// A manager with its root, as the instrument sets them up.
struct Tree {
  Tree() : root(new ProgramNode(&manager, nullptr, "ROOT")) { manager.setRoot(root); }
  ~Tree() { root->release(); }

  ProgramNode* addProgram(const char* name = nullptr) {
    ProgramNode* program = root->createChild();
    if (name != nullptr) program->setName(name);
    return program;
  }
  // A zone on the keys and velocities, added to the node.
  Zone* addZone(ProgramNode* node, int startKey, int endKey, int startVelocity = 0, int endVelocity = 127) {
    Zone* zone = manager.allocateZone(node);
    zone->startKey = startKey;
    zone->endKey = endKey;
    zone->startVelocity = startVelocity;
    zone->endVelocity = endVelocity;
    zone->orderIndex = node->getZoneCount();
    node->addZone(zone);
    return zone;
  }

  SampleManager manager;
  ProgramNode* root;
};

// A manager and root that belong to an instrument, as the host stands in for it.
template <typename Host>
struct HostedTree {
  HostedTree() : manager(nullptr, &host), root(new ProgramNode(&manager, nullptr, "ROOT")) { manager.setRoot(root); }
  ~HostedTree() { root->release(); }
  Host host;
  SampleManager manager;
  ProgramNode* root;
};

// Collects the error messages the model shows the user, for its lifetime.
struct Boxes : IVstMessageBoxes {
  Boxes() { setVstMessageBoxes(this); }
  ~Boxes() override { setVstMessageBoxes(nullptr); }
  void showError(const char* text, const char*) override { errors.emplace_back(text); }
  bool ask(const char*, const char*) override { return false; }
  std::vector<std::string> errors;
};

// The node's first own zone of that name, or null.
inline Zone* zoneNamed(const ProgramNode* node, const char* name) {
  for (int32_t i = 0; i < node->getZoneCount(); ++i)
    if (std::string(node->zoneAt(i)->name) == name) return node->zoneAt(i);
  return nullptr;
}

}  // namespace model_fixtures
