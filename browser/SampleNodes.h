// Stand-in until the sample preview subsystem is built.
// VstSampleNode (a zone's sample listed under its program) and AudioFileNode (an audio file),
// as far as the program listings and the node registry need them: a name, a zone index, a path.
#pragma once

#include <cstdint>

#include "browser/BrowserNode.h"

class VstSampleNode : public BrowserNode {
 public:
  BROWSER_NODE_CLASS(VstSampleNode, BrowserNode)

  VstSampleNode(BrowserNode* parent, const char* name, int32_t zoneIndex)
      : BrowserNode(parent, name), zoneIndex(zoneIndex) {
    childState = kLeaf;
  }
  const char* getTypeName() override { return "Sample"; }
  int32_t getZoneIndex() const { return zoneIndex; }

 private:
  int32_t zoneIndex = 0;
};

class AudioFileNode : public FileNode {
 public:
  BROWSER_NODE_CLASS(AudioFileNode, FileNode)

  AudioFileNode(BrowserNode* parent, const FPath* path) : FileNode(parent, path) { childState = kLeaf; }
};
