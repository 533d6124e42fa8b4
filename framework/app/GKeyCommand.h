// GKeyCommand: one key assigned to one command. The key is kept as assigned (lower-case
// character) and looked up by the value of its normalized form, so Ctrl+S typed as 's' or 'S'
// is one key. Ordered by category, then name; equal when they name the same command.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/views/tree/UKeyCode.h"

class GKeyCommand : public CmObject {
 public:
  CM_DECLARE_CLASS(GKeyCommand, CmObject)

  // Longest text a legacy record may hold.
  static constexpr int32_t kMaxTextLength = 50000;

  GKeyCommand() = default;
  GKeyCommand(const char* category, const char* name, const UKeyCode& key);
  GKeyCommand(const GKeyCommand& other) = default;

  static int32_t valueOf(const UKeyCode& key);

  UKeyCode keyCode() const { return key; }
  int32_t keyValue() const { return value; }
  const CmStr& category() const { return categoryText; }
  const CmStr& name() const { return nameText; }
  void setName(const char* text) { nameText = text ? text : ""; }
  bool names(const char* category, const char* name) const;

  bool isEqual(const CmObject* other) const override;
  int32_t compare(const CmObject* other) const override;
  // The legacy record: two counted texts, then character, virtual key and modifiers.
  bool loadFromArchive(FBinaryArchive& archive) override;
  bool storeToArchive(FBinaryArchive& archive) const override;

 private:
  void setKey(const UKeyCode& code);

  UKeyCode key;
  int32_t value = 0;
  CmStr categoryText;
  CmStr nameText;
};
