// UCursor: one mouse cursor: the system arrow, a module cursor (numbers 1-22 are the module's
// cursor resources 1000 + number), a standard system cursor, or one read from a cursor file.
// Cursors by number are shared through a process-wide cache, so views ask for the beam by number
// or name without making handles. Showing one is the controller's business: views hand it
// UCursor objects. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UResourceRef.h"
#include "platform/system/Handle.h"

class FStream;

class UCursor : public CmObject {
  CM_DECLARE_CLASS_NAME(UCursor, CmObject)

 public:
  // The numbers that have names (the index into the name table).
  enum Number : int32_t {
    kArrow = 0, kThinCross, kBeam, kCross, kPointHand, kMoveHand, kSizeHorizontal, kSizeVertical,
    kSplitHorizontal, kSplitVertical, kWait, kPencil, kErasor, kScissor, kBrush, kMagnifier, kPaint,
    kMute, kSpeaker, kNamedCount
  };
  // The first module cursor resource; the module carries 1000-1022.
  static constexpr int32_t kFirstResource = 1000;
  static constexpr int32_t kSystemCursorCount = 12;

  // A clone copies the handle and the resource; it never owns a handle it did not create.
  UCursor(const UCursor& other);
  ~UCursor() override;

  // The cached cursor of the number, with a new reference for the caller; made and cached at
  // the first request (the cache keeps one reference).
  static UCursor* get(int32_t number);
  // The named cursor (the name as it stands, case-sensitive), or null for a name not in the table.
  static UCursor* getByName(const char* name);
  // The name of a number, or null.
  static const char* nameOf(int32_t number);
  // A new, uncached cursor on the system cursor of that index (0-11); out of range has no handle.
  static UCursor* create(int32_t index);
  // Makes the cursor (a new reference is taken) the shared one of the number, replacing and
  // releasing any cached one.
  static void setShared(int32_t number, UCursor* cursor);
  // A new, uncached cursor from a cursor file: its first 32 x 32 image. A file that is not one,
  // has no such image, or ends or lies about its sizes gives the shared arrow's handle.
  static UCursor* fromStream(FStream& stream);
  // Releases every cached cursor (the end of the process).
  static void releaseShared();

  // Null when the resource is missing: the controller then shows nothing for it.
  plat::ui::Hcursor getHandle() const { return handle; }
  // Whether the handle was made from a cursor file and is destroyed with the object.
  bool ownsHandle() const { return createdHandle && createdHandle == handle; }
  const UResourceRef& getResource() const { return resource; }

 private:
  UCursor();
  static UCursor* load(int32_t number);
  bool read(FStream& stream);

  plat::ui::Hcursor handle;
  plat::ui::Hcursor createdHandle;
  UResourceRef resource;
};
