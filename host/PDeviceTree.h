// PDeviceTree: the tree that holds the studio's device nodes under one root device node.
#pragma once

#include "framework/core/CmStr.h"
#include "host/FNode.h"

class PDeviceNode;

class PDeviceTree : public FTree {
  CM_DECLARE_CLASS(PDeviceTree, FTree)

 public:
  static constexpr const char* kRootName = "Device Root";

  PDeviceTree();
  // The copy shares the root with a reference of its own.
  PDeviceTree(const PDeviceTree& other);
  PDeviceTree& operator=(const PDeviceTree&) = delete;
  ~PDeviceTree() override;

  FNode* getRoot() const override;
  PDeviceNode* getRootNode() const { return root; }

 private:
  PDeviceNode* root = nullptr;
  CmCharString name{"Devices"};
};
