// UResourceRef: names a built-in resource of a module (this program or library, or another one)
// by number or by name, and loads it as a cursor or opens it as a memory stream over its bytes.
// Skins, bitmaps and cursors built into the module come through it.
#pragma once

#include <cstdint>

#include "platform/system/Handle.h"

class FMemoryStream;

class UResourceRef {
 public:
  enum Kind : int16_t { kBitmap = 0, kCursor = 1, kRawData = 2 };

  // A null module means this module: the one the framework is built into.
  UResourceRef(int16_t kind, int32_t id, uintptr_t module);
  // The name is not copied; the caller keeps it alive.
  UResourceRef(int16_t kind, const char* name, uintptr_t module);
  virtual ~UResourceRef() = default;

  int16_t getKind() const { return kind; }
  int32_t getId() const { return id; }
  const char* getName() const { return name; }
  uintptr_t getModule() const { return module; }

  // Null unless the kind is a cursor.
  plat::ui::Hcursor loadCursor() const;
  // The raw-data resource's size, found once and kept; 0 for other kinds or when it is missing.
  int32_t getSize();
  // A new stream that reads the raw-data resource of this number or name in place (whatever the
  // kind), or null when there is none. The caller releases it.
  FMemoryStream* openStream();

 private:
  int16_t kind;
  int32_t id;          // -1 when a name is used
  const char* name;    // null: the id names it
  uintptr_t module;
  int32_t size = 0;    // 0 until known
};
