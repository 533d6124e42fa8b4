// What the view builder hands controllers: the controller interface speaks in objects, and
// description nodes are no counted objects, so each node goes out behind a small face that lives
// for the one call (a controller that keeps it must take a reference of its own). The builder asks
// `createView` (face, the node's UIDescription) of every "view" and "control" element first,
// tells `viewCreated` (view, face) of every view it made and `viewReady` (view, face of the
// template) of every template it built.
#pragma once

#include "framework/core/CmObject.h"

class UIDescriptionNode;

class UINodeObject : public CmObject {
  CM_CLASS_NAME_OPERATIONS(UINodeObject, CmObject)

 public:
  explicit UINodeObject(UIDescriptionNode& described) : node(&described) {}
  CmObject* clone() const override { return new UINodeObject(*node); }
  UIDescriptionNode& getNode() const { return *node; }

  // The node behind an object the builder handed out; null for any other object.
  static UIDescriptionNode* nodeOf(CmObject* object);

 private:
  UIDescriptionNode* node;
};
