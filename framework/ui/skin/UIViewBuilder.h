// What the view builder hands controllers: the controller interface speaks in objects, and
// description nodes are no counted objects, so each node goes out behind a small face that lives
// for the one call (a controller that keeps it must take a reference of its own). The builder asks
// `createView` (face, the node's UIDescription) of every "view" and "control" element first,
// tells `viewCreated` (view, face) of every view it made and `viewReady` (view, face of the
// template) of every template it built. The face is the bridge's view element, so a component's
// controller reads the node's rectangle, texts, attributes and "property" children as it would
// any element's.
#pragma once

#include <memory>

#include "framework/ui/views/tree/UViewElement.h"

class UIAttributes;
class UIDescriptionNode;

class UINodeObject : public UViewElement {
  CM_CLASS_NAME_OPERATIONS(UINodeObject, UViewElement)

 public:
  explicit UINodeObject(UIDescriptionNode& described);
  ~UINodeObject() override;
  CmObject* clone() const override { return new UINodeObject(*node); }
  UIDescriptionNode& getNode() const { return *node; }

  // The node behind an object the builder handed out; null for any other object.
  static UIDescriptionNode* nodeOf(CmObject* object);

  // Zero for nodes that are no views.
  URectCoords getRect() const override;
  const char* getName() const override;
  const char* getTitle() const override;
  // The node's character data, else its "data" text.
  const char* getText() const override;
  // As the node would write it back; null when it would write no such attribute.
  const char* getAttribute(const char* key) const override;
  int32_t countParameters() const override;
  const char* getParameterName(int32_t index) const override;
  const char* getParameterValue(int32_t index) const override;

 private:
  UIDescriptionNode* node;
  mutable std::unique_ptr<UIAttributes> written;  // made on the first attribute asked
};
