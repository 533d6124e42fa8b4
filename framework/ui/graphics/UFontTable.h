// UFontTable: the process-wide table of the font faces the display offers, including the
// program's private fonts from the "Fonts" folder beside its module.
#pragma once

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"

class UFontDesc;

class UFontTable : public CmObject {
  CM_CLASS_NAME_OPERATIONS(UFontTable, CmObject)
  CmObject* clone() const override { return nullptr; }  // one per process

  static constexpr const char* kFontsFolder = "Fonts";

  // Made on first request: private fonts first, then every face of the display, sorted by face.
  static UFontTable* instance();
  // Removes the private fonts and frees the table (a terminator does it at the end of the
  // process; the drawing layer's owner before the layer ends).
  static void destroyInstance();

  UFontTable(const UFontTable&) = delete;
  UFontTable& operator=(const UFontTable&) = delete;
  ~UFontTable() override;

  // The entry whose face equals the name ignoring case; else the first entry (in table order)
  // whose face occurs in the name, ignoring case; else null.
  UFontDesc* findFont(const char* faceName) const;
  // The "Arial" entry, or null.
  UFontDesc* getDefaultFont() const { return defaultFont; }
  int32_t count() const { return fonts.count(); }
  UFontDesc* at(int32_t index) const;

  // Adds (or removes) every TrueType file in "<module folder>/Fonts" as a font of this process
  // only; answers how many calls succeeded.
  static int32_t addPrivateFonts(bool add);

 private:
  UFontTable();

  CmArray fonts{64, 32};
  UFontDesc* defaultFont = nullptr;  // an entry of fonts
};
