// RexLibraryLoader: renders a REX loop through the REX library into a 16-bit AIFF file whose
// "REX " chunk keeps the tempo and the slice table.
#pragma once

#include "support/VstPlugObject.h"

class VstPath;

class RexLibraryLoader : public VstPlugObject {
 public:
  static constexpr int32_t kOutputRate = 44100;

  // Loads the library at once; isLoaded tells whether it is there.
  RexLibraryLoader();
  ~RexLibraryLoader() override;
  RexLibraryLoader(const RexLibraryLoader&) = delete;
  RexLibraryLoader& operator=(const RexLibraryLoader&) = delete;

  bool load();
  void unload();
  bool isLoaded() const { return loaded; }

  // True only when the AIFF file was written whole; a file left half-written is removed, so a
  // later import never opens it as a finished conversion. An existing file at aiffPath is never
  // written over: the call refuses.
  bool convert(const VstPath* rexPath, const VstPath* aiffPath);

 private:
  bool loaded = false;
};

// Converts source into target when the REX library is there; false otherwise.
bool prepareRex(const VstPath* source, const VstPath* target);
