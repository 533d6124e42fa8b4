// CPresetController: the "presets" object of an editor page over one category of presets. It
// offers the skin a list of the presets' names, an editable name and add and remove buttons,
// and runs the preset list's operations on the page's preset target when they change.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/views/values/FValueTable.h"
#include "support/VstPresetListController.h"

class FMessage;
class UValue;

class CPresetController : public CmObject, public VstPresetListController, public FValueTable {
 public:
  CM_CLASS_NAME_OPERATIONS(CPresetController, CmObject)

  enum Tag : int32_t { kPresetList = 0, kPresetName = 1, kAddPreset = 2, kRemovePreset = 3 };

  // The list works on a category of the store, which it does not own.
  CPresetController(VstPresetStore* store, int32_t category, IVstPresetListener* target, int32_t context);
  // The list owns the source.
  CPresetController(VstPresetList* source, IVstPresetListener* target, int32_t context);
  // A list of its own over the same entries, the same target, context and selection, and copies
  // of the values bound to the copy.
  CPresetController(const CPresetController& other);
  CPresetController& operator=(const CPresetController&) = delete;
  ~CPresetController() override;
  CmObject* clone() const override;

  // A change of one of the four values; other senders are ignored.
  void update(CmObject* sender, int32_t code) override;

  // ---- The list's view ----
  void showText(const char* text) override;
  void readText(char* buffer) override;
  // The list value holds the names in the source's order and shows the selected one.
  void refresh() override;

  // ---- The controller face: the skin finds the four values by name ----
  void retain() override;
  uint32_t release() override;
  CmObject* getObject() override;
  int32_t handleMessage(FMessage& message) override;

 private:
  void makeValues();
  // The values the copy constructor cloned still name the original as their controller.
  void bindValuesToThis(const CmObject* original);
};
