// ITemplateFactory: what views and dialogs ask of the skin for a template, a view tree the skin
// describes under a name. The skin wizard installs its factory when it exists; until then there
// is none and every caller builds its own content.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/URect.h"

class CmObject;
class FControllerInterface;
class UView;

// What a template's node says about the window around it.
struct UTemplateNodeData {
  // Flag bits of the node: the dialog gets an OK, a Cancel button.
  static constexpr int32_t kOkButton = 0x1;
  static constexpr int32_t kCancelButton = 0x2;

  int32_t flags = 0;
  CmStr helpTopic;
  CmStr title;
  int32_t windowStyle = 0;
  // Minimum width and height, maximum width and height; all 0 when the node gives none.
  URectCoords sizeLimits{};
  // The drop target named by the node (not counted), or null.
  CmObject* dropTarget = nullptr;
};

class ITemplateFactory {
 public:
  // The template's view with one reference for the caller, or null when the skin has no template
  // of that name. The controller answers the names the template binds; `data`, when given,
  // receives the node's data.
  virtual UView* createTemplateView(const char* name, FControllerInterface* controller, UTemplateNodeData* data) = 0;
  // Whether the skin has a template of that name; a factory that cannot tell answers false.
  virtual bool hasTemplate(const char* name) {
    (void)name;
    return false;
  }
  // Adds the templates of a description text to the skin's, for built-in templates a skin may
  // lack; false when the factory takes none.
  virtual bool mergeTemplates(const char* description) {
    (void)description;
    return false;
  }

  // A built-in template for the installed factory's skin: true when the skin has one of that name
  // (a skin's own wins) or takes the description text's; false without a factory.
  static bool provideTemplate(const char* name, const char* description);

  // The installed factory, or null.
  static ITemplateFactory* get();
  // Null removes it. Answers the one installed before. The caller keeps it alive while installed.
  static ITemplateFactory* install(ITemplateFactory* factory);

 protected:
  ~ITemplateFactory() = default;
};
