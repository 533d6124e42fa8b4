// ITemplateFactory: builds a skin template's view for a name and a controller and answers the
// template node's dialog data. The skin wizard installs it; before that there is none, and code
// that needs a template builds its own view or answers that nothing was built.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ui/graphics/URect.h"

class CmObject;
class UView;

struct UTemplateNodeData {
  static constexpr uint32_t kOkButton = 0x1, kCancelButton = 0x2;
  uint32_t dialogFlags = 0;
  std::string helpTopic;  // empty: none
  std::string title;      // empty: none
  uint32_t windowStyle = 0;
  bool hasSizeLimits = false;
  URectCoords sizeLimits{};  // minimum width and height, maximum width and height
  CmObject* dropTarget = nullptr;  // not retained
};

class ITemplateFactory {
 public:
  virtual ~ITemplateFactory() = default;
  // A new view with one reference for the caller, or null when the template builds none.
  virtual UView* createView(const char* name, CmObject* controller) = 0;
  // False when the description has no template of that name.
  virtual bool findTemplate(const char* name, UTemplateNodeData& out) = 0;

  static ITemplateFactory* get() { return installed(); }
  // Answers the factory it replaces; null removes it. Not owned.
  static ITemplateFactory* install(ITemplateFactory* factory) {
    ITemplateFactory* old = installed();
    installed() = factory;
    return old;
  }

 private:
  static ITemplateFactory*& installed() {
    static ITemplateFactory* factory = nullptr;
    return factory;
  }
};
