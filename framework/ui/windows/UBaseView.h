// UBaseView: the root view of a piece of user interface that lives embedded in another view or in
// a window of its own, and moves between the two at run time ("windowize"): a document window, a
// floating panel, a popup or a dialog, and back. It keeps what its window needs (style, storage
// name, help topic, size limits, normal rectangle, background, controller, scheme), so the window
// can be made on demand, remembers the chosen mode in the settings under "State", offers "Always
// on Top" in its context menu to switch between panel and document window, and forwards messages
// to its controller.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/views/tree/UView.h"

class FControllerInterface;
class FMessage;
class UBrush;
class UScheme;
class UWindow;

class UBaseView : public UView {
  CM_DECLARE_CLASS_NAME(UBaseView, UView)

 public:
  // Window modes; 4 asks for the stored one.
  enum WindowMode : int32_t { kEmbedded = 0, kDocument = 1, kPanel = 2, kPopup = 3, kStoredMode = 4, kDialog = 5 };
  // The context-menu tag of "Always on Top".
  static constexpr int32_t kAlwaysOnTopTag = 111000;
  // baseFlags: the mode came from the stored "State".
  static constexpr int32_t kModeFromState = 0x1;
  // viewFlags.
  static constexpr int32_t kPositionSet = 0x1;
  static constexpr int32_t kBackgroundSet = 0x2;
  static constexpr int32_t kGivesControllerFocus = 0x4;

  UBaseView();
  UBaseView(const URectCoords& frame, int32_t windowStyle, const char* name);
  UBaseView(const UBaseView& other);
  ~UBaseView() override;

  // Retains the new controller. An exact UBaseView without a storage name takes the class name
  // of the controller's object as its storage name.
  void setController(FControllerInterface* newController);
  FControllerInterface* getController() const { return controller; }

  // Puts the view into a window of the mode (centred, opened as asked) or back into its former
  // parent (mode 0). Answers the new window, null for mode 0.
  UWindow* setWindowMode(int32_t mode, bool center, bool open);
  // Runs for every floating panel window a view moves into, once its native window exists (the
  // plug-in's key hook is installed so); answers the hook it replaces.
  using PanelWindowHook = void (*)(UWindow& window);
  static PanelWindowHook setPanelWindowHook(PanelWindowHook hook);
  int32_t getWindowMode() const { return windowMode; }
  // "State" = mode in the settings group of the storage name, unless one is stored already and
  // `overwrite` is false.
  void storeWindowMode(int32_t mode, bool overwrite);
  // The window while the view is its one subview; else null.
  UWindow* getOwnWindow() const;

  void setScheme(UScheme* newScheme);
  UScheme* getScheme() const override;
  void setHelpTopic(const char* topic);
  const char* getHelpTopic() const { return helpTopic.text(); }
  void setSizeLimits(const URectCoords& limits);
  const URectCoords& getSizeLimits() const { return sizeLimits; }
  void setNormalRect(const URectCoords& rect);
  // In its own window: whether the window's stored state counts as applied.
  void setStateRestored(bool restored);
  const URectCoords& getNormalRect() const { return normalRect; }
  void setBackground(const UBrush& brush);
  // A panel's position counts from the client window's client area.
  void setPosition(const UPointCoords& point);
  void getPosition(UPointCoords& out) const;
  void setSize(const UPointCoords& size);
  void getSize(UPointCoords& out) const;
  void bringWindowToFront();
  void closeWindow();
  void setGivesControllerFocus() { viewFlags |= kGivesControllerFocus; }
  void takeControllerFocus();
  void setTitle(const char* title);

  void setStorageName(const char* name) { storageName = CmStr(name ? name : ""); }
  const CmStr& getStorageName() const { return storageName; }
  void setTemplateName(const char* name) { templateName = CmStr(name ? name : ""); }
  const CmStr& getTemplateName() const { return templateName; }
  int32_t getWindowStyle() const { return windowStyle; }
  // The style of the window made for it from now on.
  void setWindowStyle(int32_t style) { windowStyle = style; }

  // --- View operations ---------------------------------------------------------------------------
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  int32_t handleMessage(FMessage& message) override;
  void show() override;
  void hide() override;
  bool mouseDown(const UPointCoords& where) override;
  bool setSubviewFrame(UView* subview, const URectCoords& frame, bool redraw) override;
  void detached(UView* parent) override;
  void attached(UView* parent) override;

 private:
  // The storage name, with the class name standing in for subclasses that have none.
  const char* groupName() const;
  // Messages go to the controller when it is neither the window's nor the view's own.
  bool forwardsTo() const;
  UWindow* makeWindow(int32_t mode);

  int32_t windowStyle = 0;
  int32_t windowMode = kEmbedded;
  int32_t baseFlags = 0;
  CmStr storageName;
  CmStr helpTopic;
  FControllerInterface* controller = nullptr;  // retained
  CmStr templateName;
  URectCoords normalRect{0, 0, 0, 0};
  URectCoords sizeLimits{80, 20, 10000, 10000};
  UBrush* background = nullptr;  // owned copy
  int32_t viewFlags = 0;
  UScheme* scheme = nullptr;  // retained
};
