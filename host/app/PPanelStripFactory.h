// PPanelStripFactory: the window factory through which the window manager finds the studio's
// "Devices" panel strip and makes it again when a window layout that held it is restored. It
// lives with the program rather than with the studio, because window factories belong to the
// window layouts, a layer above the studio's. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/desk/windows/layouts/UWindowLayout.h"

class PPanelStripFactory : public UWindowFactory {
  CM_CLASS_NAME_OPERATIONS(PPanelStripFactory, UWindowFactory)

 public:
  static constexpr const char* kFactoryId = "PPanelStrip";

  CmObject* clone() const override { return nullptr; }  // a registration, never copied
  PPanelStripFactory() = default;
  PPanelStripFactory(const PPanelStripFactory&) = delete;

  // Registers the one factory with the window manager unless it has one of this id (a start-up
  // hook of the program runs it). Answers the registered factory.
  static UWindowFactory* install();

  const char* getFactoryId() const override { return kFactoryId; }
  bool ownsWindow(UWindow& window) override;
  bool isLayoutWindow(UWindow* window, int32_t context) override;
  // The open strip, or the one the studio opens when none is (null without a studio).
  UWindow* createWindow(int32_t context) override;
};
