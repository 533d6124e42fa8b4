// UCustomView and UExtCustomView: the views that show custom view settings. The settings fill
// the view with the views of their visible items (for extended settings with groups, a tree of
// UCustomGroupViews); the view restores the settings' state when it is first attached, stores it
// when it goes, and offers the settings' "Customize View" menu on a right click or in the
// context menu. UCustomViewLayouts switches an extended custom view between several settings
// whose names share a prefix. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmStr.h"
#include "framework/ui/views/tree/URowColumn.h"
#include "framework/ui/views/values/FValueTable.h"

class UCustomViewLayouts;
class UCustomViewSettings;
class UIDescription;
class UMenu;

class UCustomView : public UView {
  CM_DECLARE_CLASS_NAME(UCustomView, UView)

 public:
  enum State : int32_t { kRestorePending = 1 };

  // Takes a reference on the settings; null settings make an empty view.
  UCustomView(UCustomViewSettings* settings, FControllerInterface* controller, const URectCoords& frame);
  ~UCustomView() override;

  UCustomViewSettings* getSettings() const { return settings; }
  URowColumnLayout& getLayout() { return layout; }
  // Takes a reference on the new settings (null: none) and attaches them to this view.
  void takeSettings(UCustomViewSettings* newSettings, FControllerInterface* controller);
  void setRestorePending(bool on) { state = on ? (state | kRestorePending) : (state & ~kRestorePending); }
  bool isRestorePending() const { return (state & kRestorePending) != 0; }

  void attached(UView* parent) override;
  bool setSubviewFrame(UView* subview, const URectCoords& frame, bool redraw) override;
  int32_t handleMessage(FMessage& message) override;
  bool mouseDown(const UPointCoords& where) override;

 protected:
  URowColumnLayout layout;
  UCustomViewSettings* settings = nullptr;
  int32_t state = 0;
};

class UExtCustomView : public UCustomView {
  CM_DECLARE_CLASS_NAME(UExtCustomView, UCustomView)

 public:
  // Shows the layouts' current settings; takes a reference on the layouts.
  UExtCustomView(UCustomViewLayouts* layouts, FControllerInterface* controller, const URectCoords& frame);
  ~UExtCustomView() override;

  UCustomViewLayouts* getLayouts() const { return layouts; }
  int32_t handleMessage(FMessage& message) override;

 private:
  UCustomViewLayouts* layouts = nullptr;
};

// The named layouts of one extended custom view: every "customsettings" element whose name
// begins with the prefix. The chosen one is kept in the settings store under the prefix as
// "Layout".
class UCustomViewLayouts : public CmObject, public FControllerInterface {
  CM_DECLARE_CLASS_NAME(UCustomViewLayouts, CmObject)

 public:
  enum EntryFlag : int32_t { kDefault = 2 };
  struct Entry {
    CmStr name;
    CmStr title;
    int32_t flags = 0;
  };

  // The description is borrowed: it outlives the views built from it.
  UCustomViewLayouts(UIDescription* description, const char* prefix);
  ~UCustomViewLayouts() override;

  void addEntry(const char* name, const char* title, int32_t flags);
  const std::vector<Entry>& getEntries() const { return entries; }

  // The settings of the stored layout, else the default, else the first; made on first request
  // and kept (borrowed by the caller).
  UCustomViewSettings* getCurrentSettings();
  void selectLayout(const Entry& entry);
  void saveLayout();
  // A new menu for the caller: one checked entry per layout.
  UMenu* buildMenu();

  void setCustomView(UExtCustomView* view, FControllerInterface* controller);
  void forgetCustomView(UExtCustomView* view);

  // The controller face: "customview.visible.<item>" values that follow the current layout.
  void retain() override { addRef(); }
  uint32_t release() override { return CmObject::release(); }
  CmObject* getObject() override { return this; }
  int32_t handleMessage(FMessage& message) override;
  UValue* findValue(const char* name) override;

 private:
  UCustomViewSettings* makeSettings(const char* name);
  void bindProxies();
  bool declaresItem(const char* itemName) const;

  UIDescription* description;
  CmStr prefix;
  std::vector<Entry> entries;
  FValueTable proxies;
  UCustomViewSettings* current = nullptr;  // one reference
  UExtCustomView* customView = nullptr;
  FControllerInterface* controller = nullptr;  // one reference
};

// Installs the "customview" element, the description's settings and layouts makers and the
// group and floating hooks of the settings; idempotent.
void installCustomViewHooks();
