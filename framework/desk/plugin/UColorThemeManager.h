// UColorThemeManager: the process's colour themes, the current one, the listeners told when a
// theme or an item changes, the theme menu, and the preset provider that turns themes into
// preset data and back. IColorThemeListener is what listeners implement. User-interface thread
// only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/app/UPresetListValue.h"
#include "framework/core/CmObject.h"

class FAttributes;
class UColorTheme;
class UColorThemeItem;
class UMenu;

class IColorThemeListener {
 public:
  // `item` is null when the whole theme changed.
  virtual void themeChanged(UColorTheme* theme, UColorThemeItem* item) = 0;

 protected:
  ~IColorThemeListener() = default;
};

class UColorThemeManager : public CmObject, public IPresetProvider {
 public:
  CM_CLASS_NAME_OPERATIONS(UColorThemeManager, CmObject)
  CmObject* clone() const override { return nullptr; }  // one per process

  // The theme menu's item that opens the theme panel.
  static constexpr int32_t kEditThemeTag = 10000;

  // The process-wide manager, made at its first use.
  static UColorThemeManager& instance();

  UColorThemeManager() = default;
  UColorThemeManager(const UColorThemeManager&) = delete;
  UColorThemeManager& operator=(const UColorThemeManager&) = delete;
  ~UColorThemeManager() override;

  // The first theme of that name; with `create` a missing one is appended.
  UColorTheme* getTheme(const char* name, bool create);
  // The caller gets the manager's reference (null when no theme has the name); a removed current
  // theme stops being current.
  UColorTheme* removeTheme(const char* name);
  // The current theme; without one, "UColorTheme" (made when missing) becomes current.
  UColorTheme* getCurrentTheme();

  // Recolours the default scheme from the theme's "scheme." items and tells every listener, in
  // registration order, under the wait cursor. A null theme is the current one; a null item
  // says the whole theme changed.
  void applyTheme(UColorTheme* theme, UColorThemeItem* item);
  // At a skin load, with its "Skin-Name": the current theme saves its state, the theme panel
  // closes, and the theme of that name (an empty or null name is "UColorTheme", made when
  // missing) becomes current and restores its state. Callers apply it.
  void loadTheme(const char* name);

  // Listeners are not held; each removes itself before it goes. Removing one that is not
  // registered does nothing.
  void addListener(IColorThemeListener* listener, int32_t value);
  void removeListener(IColorThemeListener* listener);
  int32_t countListeners() const { return static_cast<int32_t>(listeners.size()); }

  // "Color Theme": "Edit Theme..." (kEditThemeTag), then the current theme's presets tagged with
  // their flat index, every item aimed at the manager. The caller owns the menu.
  UMenu* buildThemeMenu();
  // "MenuSelect": kEditThemeTag opens the panel; another tag loads that preset of the current
  // theme when its data exists. Answers 1; other messages 0.
  int32_t handleMessage(FMessage& message) override;
  // Brings the open theme panel to the front, or opens a new one centred on the desktop
  // (UColorThemePanel.cpp).
  void openPanel();

  // The preset provider: a new attribute set with the theme's stored form (null for anything but
  // a theme); a theme restores itself from an attribute set and, when it is current, is applied.
  FAttributes* createPresetData(CmObject* object);
  bool applyPresetData(CmObject* object, CmObject* data);
  CmObject* makePreset(CmObject* context) override;
  void applyPreset(CmObject* context, CmObject* preset) override { applyPresetData(context, preset); }

  // Tests: every theme, the current one and every listener record forgotten.
  void reset();

 private:
  struct ListenerRecord {
    IColorThemeListener* listener;
    int32_t value;
  };
  bool isListening(const IColorThemeListener* listener) const;

  std::vector<UColorTheme*> themes;  // owned
  UColorTheme* currentTheme = nullptr;
  std::vector<ListenerRecord> listeners;
};
