// UClipboard: the process's clipboard package, what the Edit commands copy to and paste from.
// An object added to it that the converter registry can write as text also puts that text on
// the system clipboard, so other programs can paste it; everything else stays in the package.
#pragma once

#include <cstdint>

#include "framework/core/CmString.h"
#include "framework/ui/views/tree/UDataPackage.h"

class UClipboard : public UDataPackage {
  CM_DECLARE_CLASS_NAME(UClipboard, UDataPackage)

 public:
  // The text formats of the class operations.
  enum Format : int32_t { kPlainText = 0, kRichText = 1, kBitmap = 2 };

  UClipboard() = default;
  UClipboard(const UClipboard& other) = default;

  // The one package of the process, made on first use and released at exit.
  static UClipboard& instance();

  // Also empties the system clipboard.
  void removeAll() override;
  // Added in any case; its text, when it has one, replaces what the system clipboard holds.
  bool add(CmObject* object) override;

  // A "CmString" in format 0 or 1 with its terminating zero, added to what the clipboard holds;
  // the bitmap format is not written. False when refused or the clipboard cannot be opened.
  static bool putText(CmObject* object, int32_t format);
  static bool hasFormat(int32_t format);
  // A new string (the caller releases it), or null.
  static CmString* getText(int32_t format);
};
