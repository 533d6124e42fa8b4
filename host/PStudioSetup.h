// Beside the studio:
// - PStudioSetup: a storable list of device entries (category and name) that stored documents
//   and presets create by class name;
// - PPanelStrip: the floating "Devices" panel, one push button per panel item of the studio,
//   each opening its item's panel;
// - UFormLayouter: the form layouts' equal-width operation the strip uses.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/CmStr.h"
#include "framework/ui/windows/UPanel.h"

class UView;
class URowColumn;

class PStudioSetupItem : public CmObject {
  CM_CLASS_NAME_OPERATIONS(PStudioSetupItem, CmObject)
  CmObject* clone() const override { return new (std::nothrow) PStudioSetupItem(*this); }

 public:
  PStudioSetupItem(const char* category, const char* name) : category(category), name(name) {}
  PStudioSetupItem(const PStudioSetupItem& other) = default;

  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  CmCharString category;
  CmCharString name;
};

class PStudioSetup : public CmObject {
  CM_DECLARE_CLASS(PStudioSetup, CmObject)

 public:
  static constexpr const char* kDeviceClass = "Device Class";

  PStudioSetup();
  PStudioSetup(const PStudioSetup& other);

  // The binary form is read only: a list whose strings become items of the category
  // "Device Class"; storing writes nothing.
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  int32_t countItems() const { return items.count(); }
  PStudioSetupItem* getItem(int32_t index) const { return static_cast<PStudioSetupItem*>(items.at(index)); }
  void addItem(const char* category, const char* name);

 private:
  CmArray items{0, 10};  // owned
};

class UFormLayouter {
 public:
  // Every view gets the width of the widest (at least the minimum), keeping its left edge and
  // without a redraw; with a container each is added to it. Answers the largest right edge.
  static int32_t equalWidth(const std::vector<UView*>& views, UView* container, int32_t minimumWidth);
};

class PPanelStrip : public UPanel {
  CM_CLASS_NAME_OPERATIONS(PPanelStrip, UPanel)
  CmObject* clone() const override { return nullptr; }  // one per studio

 public:
  static constexpr int32_t kFirstTag = 1000;
  static constexpr uint32_t kStyle = 0x20d2;

  // Builds the strip over the studio's panel items; `open` places it at the right of the
  // desktop's work area and opens it.
  explicit PPanelStrip(bool open = true);

  void update(CmObject* sender, int32_t code) override;
  URowColumn* getButtons() const { return buttons; }

 private:
  URowColumn* buttons = nullptr;  // a subview
};
