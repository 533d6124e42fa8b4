#include "host/PDeviceTree.h"

#include "host/PDeviceNode.h"

CM_DEFINE_CLASS(PDeviceTree, FTree)

PDeviceTree::PDeviceTree() : root(new (std::nothrow) PDeviceNode(kRootName, nullptr, nullptr)) {}

PDeviceTree::PDeviceTree(const PDeviceTree& other) : FTree(other), root(other.root), name(other.name) {
  if (root) root->addRef();
}

PDeviceTree::~PDeviceTree() { cmRelease(root); }

FNode* PDeviceTree::getRoot() const { return root; }
