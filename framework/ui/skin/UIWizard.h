// UIWizard: from a skin on disk (an XML file in a folder, or a resource-archive package whose
// entry is "skin.xml") to the current UIDescription, with its includes merged; the defines and
// loop variables that skin conditions read while views are built; and the listeners told when
// the skin is reloaded. The first wizard installs the skin lookup and the template factory,
// both of which answer through the active wizard. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FControllerInterface;
class FFileSystem;
class FMessage;
class FPath;
class FStream;
class UIDescription;
class UIDescriptionNode;
class UView;

// One loop variable of a "for" being built: its name is the node's text, borrowed.
class UIWizardVariable : public CmObject {
  CM_CLASS_NAME_OPERATIONS(UIWizardVariable, CmObject)

 public:
  explicit UIWizardVariable(const char* name = nullptr) : name(name) {}
  CmObject* clone() const override { return new UIWizardVariable(*this); }
  const char* getName() const { return name != nullptr ? name : ""; }
  int32_t getValue() const { return value; }
  void setValue(int32_t number) { value = number; }

 private:
  const char* name;
  int32_t value = 0;
};

// Objects that refresh when the skin is reloaded; each registers with the process-wide wizard
// while it lives.
class UIDescriptionListener {
 public:
  UIDescriptionListener();
  UIDescriptionListener(const UIDescriptionListener&) = delete;
  UIDescriptionListener& operator=(const UIDescriptionListener&) = delete;
  virtual ~UIDescriptionListener();
  virtual void descriptionReloaded() = 0;
};

class UIWizard : public CmObject {
  CM_CLASS_NAME_OPERATIONS(UIWizard, CmObject)

 public:
  // Skin option bits: reset the default scheme's skin items before a top-level load (0), comments
  // become nodes (1), includes are followed (2), resources and templates stay sorted by name (3),
  // titles and tips are translated when read (4).
  enum Options : uint32_t {
    kResetScheme = 1,
    kKeepComments = 2,
    kFollowIncludes = 4,
    kSortedSections = 8,
    kTranslateTitles = 16,
    kDefaultOptions = 29,
  };
  // Includes nest at most this many levels below the main file.
  static constexpr int32_t kMaxIncludeDepth = 3;

  UIWizard();
  UIWizard(const UIWizard&) = delete;
  UIWizard& operator=(const UIWizard&) = delete;
  ~UIWizard() override;
  CmObject* clone() const override { return nullptr; }

  // The process-wide wizard, made on the first call and kept for the life of the process, or,
  // in a plug-in library, until the library ends and destroys it (a later call makes a new one).
  static UIWizard& instance();
  static void destroyInstance();
  // The wizard whose description lookups and conditions use; null while none is active.
  static UIWizard* getActive();
  static void setActive(UIWizard* wizard);
  static uint32_t getSkinOptions();
  static void setSkinOptions(uint32_t options);
  static void setResetsScheme(bool on);

  // --- Description -----------------------------------------------------------------------------
  // Made empty when there is none yet; borrowed.
  UIDescription* getDescription();
  // The description or null, without making one.
  UIDescription* currentDescription() const { return description; }
  // Takes a reference on the new one; loads its presets, runs its "onLoad" and loads its cursors;
  // the process-wide wizard then hands it to the skin theme hook.
  void setDescription(UIDescription* next);

  // --- Loading (false on failure, with the error message and position set) --------------------
  // A new file system and the entry name for an XML file or a package path, or null.
  static FFileSystem* openSkinSource(FPath& path, std::string& entry);
  bool load(FPath& path);
  // A new description (one reference) or null.
  UIDescription* loadDescription(FFileSystem& source, const FPath& entry, int32_t depth);
  bool loadFromStream(FStream& stream, bool merge);
  bool loadPackageFromStream(FStream& stream);
  void parseDescription(const char* text);
  // A description of its own (one reference) for a text held in memory, the current one left as
  // it was; null when the text does not parse.
  UIDescription* parseText(const char* text);
  // The first template of the parsed text (borrowed from the description), or null.
  UIDescriptionNode* parseTemplateText(const char* text);
  bool reload();
  const CmStr& getErrorMessage() const { return errorMessage; }
  const CmStr& getErrorPosition() const { return errorPosition; }
  // "Skin validation failed: " with the message and, on a second line, the position.
  void showValidationError();
  int32_t handleMessage(FMessage& message) override;
  void update(CmObject* changedObject, int32_t code) override {
    (void)changedObject;
    (void)code;
  }

  // --- Conditions and variables ---------------------------------------------------------------
  void addDefine(const char* name);
  void removeDefine(const char* name);
  // True for a defined name, and always for "WINDOWS".
  bool isDefined(const char* name) const;
  // Words joined by NOT, AND and OR from left to right, without precedence; empty is false.
  bool evaluateCondition(const char* condition, FControllerInterface* controller);
  // The first occurrence of each variable's name, innermost first, replaced by its value. Valid
  // until the next call; the argument itself while no variable is pushed.
  const char* substituteVariables(const char* text);
  void pushVariable(UIWizardVariable* variable) { variables.push_back(variable); }
  void popVariable() {
    if (!variables.empty()) variables.pop_back();
  }

  // --- Views ----------------------------------------------------------------------------------
  // The template's view, built into `existing` when given; null without a description or such a
  // template.
  UView* createView(const char* templateName, FControllerInterface* controller, UView* existing);
  // The builder of one template's view tree; `existing`, when given, receives the content.
  UView* instantiateTemplate(UIDescriptionNode& templateNode, FControllerInterface* controller, UView* existing);
  // Runs the template's view in a modal dialog of the dialog scheme, centred, with the first
  // default text button of its tree as the dialog's default button. A null title takes the
  // view's name; a negative margin the scheme's. True when the template built and the dialog ran
  // (its own answer is the controller's to read).
  bool runDialog(const char* templateName, FControllerInterface* controller, uint32_t dialogStyle,
                 const char* title, int32_t margin);
  // Opens the template's view in a document window of the default scheme. True when it built.
  bool openWindow(const char* templateName, FControllerInterface* controller, uint32_t windowStyle,
                  const char* title, int32_t margin);
  // Builds every child of `node` into `parent`, structural elements steering the walk.
  void buildChildren(UView* parent, UIDescriptionNode& node, FControllerInterface* controller);
  // The view of one view element, inserted into `parent` when given (then borrowed), else with one
  // reference for the caller; null when the element makes nothing.
  UView* buildView(UView* parent, UIDescriptionNode& node, FControllerInterface* controller);

  // What the application makes of a "control" whose class no registry holds; null when it makes
  // nothing. The application object installs it; none is installed by default.
  using ControlFallback = UView* (*)(UIDescriptionNode& node, FControllerInterface* controller);
  static void setControlFallback(ControlFallback fallback);
  static ControlFallback getControlFallback();

  // What the colour themes make of each skin the process-wide wizard takes (a load, a package,
  // a reload): the theme named by its "Skin-Name" becomes current and is applied. The theme
  // layer above installs it; without it a skin load touches no theme.
  using SkinThemeHook = void (*)(UIDescription& description);
  static void setSkinThemeHook(SkinThemeHook hook);

  // --- Listeners ------------------------------------------------------------------------------
  void addListener(UIDescriptionListener* listener);
  void removeListener(UIDescriptionListener* listener);
  // Every registered listener in registration order, then the drawing layer's listeners.
  void notifyListeners();

 private:
  bool parseInto(FStream& stream, FFileSystem* source, UIDescription*& out);
  // A top-level load that becomes the description, or leaves description and scheme as they were.
  bool loadAndSet(FFileSystem& source, const FPath& entry);
  void takeParserError(const char* text, int32_t code, const CmStr& line);

  UIDescription* description = nullptr;
  CmStr errorMessage;
  CmStr errorPosition;
  std::vector<std::string> defines;
  std::vector<UIWizardVariable*> variables;  // not owned
  std::string substituted;
  std::vector<UIDescriptionListener*> listeners;  // not owned
};
