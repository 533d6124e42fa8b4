// UViewElement: a skin element as the component bridge reads it (the skin's nodes answer it when
// the skin builds views): its rectangle, texts, attributes and parameter children. And the
// description builder through which a component's skin text becomes views. Both live here, below
// the skin and the bridge above it, so that each side meets the other only through them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/URect.h"

class FControllerInterface;
class FFileSystem;
class UView;

class UViewElement : public CmObject {
  CM_CLASS_NAME_OPERATIONS(UViewElement, CmObject)
  CmObject* clone() const override { return new UViewElement(*this); }

 public:
  UViewElement() = default;
  UViewElement(const URectCoords& rect, const char* name, const char* title = "", const char* text = "");

  // Left, top, right and bottom in the parent's coordinates.
  virtual URectCoords getRect() const { return rect; }
  virtual const char* getName() const { return name.c_str(); }
  virtual const char* getTitle() const { return title.c_str(); }
  virtual const char* getText() const { return text.c_str(); }
  virtual const char* getAttribute(const char* key) const;
  virtual int32_t countParameters() const { return static_cast<int32_t>(parameters.size()); }
  // Null outside the parameters.
  virtual const char* getParameterName(int32_t index) const;
  virtual const char* getParameterValue(int32_t index) const;

  void setAttribute(const char* key, const char* value);
  void addParameter(const char* key, const char* value);

 private:
  URectCoords rect{0, 0, 0, 0};
  std::string name;
  std::string title;
  std::string text;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::pair<std::string, std::string>> parameters;
};

// Parses a skin text and builds a template of it with a controller, its files read through a
// file system. The skin installs one; none is installed until then.
class IDescriptionBuilder {
 public:
  virtual ~IDescriptionBuilder() = default;
  // The parsed description (the caller releases it), or null when the text is no skin.
  virtual CmObject* parse(const char* text, int32_t length) = 0;
  // The view of the template `name`, or null. `files` serves the skin's files while it builds.
  virtual UView* build(CmObject* description, const char* name, FControllerInterface* controller, FFileSystem* files) = 0;
};

// Not owned; null uninstalls. Answers the builder installed before.
IDescriptionBuilder* installDescriptionBuilder(IDescriptionBuilder* builder);
IDescriptionBuilder* descriptionBuilder();
