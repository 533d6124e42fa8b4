// UMenuValue: an integer value whose choices are the items of a menu, by index or by tag.
#pragma once

#include "framework/ui/views/values/IMenu.h"
#include "framework/ui/views/values/UValueKinds.h"

class UMenuValue : public UIntValue {
 public:
  // Keeps the integer value's class record: menu values are not made by name.
  CM_DECLARE_CLASS_NAME(UMenuValue, UIntValue)
  static constexpr uint32_t kTagMode = 0x1;
  static constexpr const char* kNoItemText = " - ";

  // Holds a reference on the menu; without one an empty menu is made.
  explicit UMenuValue(IMenu* menu = nullptr, bool tagMode = false);
  UMenuValue(const UMenuValue& other);
  ~UMenuValue() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  int32_t clamp(int32_t number) const override;
  void decrement() override;
  void increment() override;
  void toString(CmStr& text) const override;

  // Hooks for derived menu values, in slot order; the first runs on menuChanged.
  virtual void menuChangedHook() {}
  virtual void secondHook() {}
  // Told around every popup of its menu, so a derived value may bring its items up to date when
  // it opens and let go of what it made when it closed.
  virtual void menuOpens() {}
  virtual void menuClosed() {}

  void setTagMode(bool state);
  bool isTagMode() const { return (options & kTagMode) != 0; }
  IMenu* getMenu() const { return menu; }
  // The range taken from the menu. The option menu calls it before it pops the menu up, so a
  // derived value may bring the menu's items up to date here first.
  virtual void updateRange();
  IMenuValue* asMenuValue() { return &menuFace; }

 private:
  class MenuFace final : public UValueMemberFace<IMenuValue, UMenuValue> {
   public:
    using UValueMemberFace::UValueMemberFace;
    HRESULT setTagMode(bool state) override {
      self->setTagMode(state);
      return S_OK;
    }
    bool isTagMode() override { return self->isTagMode(); }
    IMenu* getMenu() override { return self->getMenu(); }
    HRESULT updateRange() override {
      self->updateRange();
      return S_OK;
    }
    HRESULT menuChanged() override {
      self->menuChangedHook();
      return S_OK;
    }
  };
  void step(int32_t direction);

  MenuFace menuFace{this};
  IMenu* menu = nullptr;
  uint32_t options = 0;
};
