// PPresetChoiceValue: a device node's current preset as a value, a global index into its bank
// tree whose text is the preset's name.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/views/values/UValue.h"

class PDeviceNode;
class PPresetBank;

class PPresetChoiceValue : public UValue {
  CM_DECLARE_CLASS(PPresetChoiceValue, UValue)

 public:
  static constexpr int32_t kStyle = 4;

  PPresetChoiceValue();
  PPresetChoiceValue(PDeviceNode* node, PPresetBank* bank, int32_t index);
  PPresetChoiceValue(const PPresetChoiceValue& other);
  ~PPresetChoiceValue() override;

  void update(CmObject* sender, int32_t code) override;
  int32_t getValue() const override { return index; }
  void setValue(int32_t number) override;
  int32_t getMax() const override;
  void toString(CmStr& text) const override;

  void setDisplayText(const char* text) { displayText.assign(text ? text : ""); }
  // Refused without a bank or without a node.
  bool setBank(PPresetBank* newBank, int32_t newIndex);
  PPresetBank* getBank() const { return bank; }
  PDeviceNode* getNode() const { return node; }

 private:
  void leaveBank();

  int32_t index = 0;
  PDeviceNode* node = nullptr;
  PPresetBank* bank = nullptr;
  CmCharString displayText;
};
