// FRegistryEntry: one string value of the settings store that should hold a
// given text, applied and undone through an FRegistryBackup.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FPath;
class FRegistryBackup;

class FRegistryEntry : public CmObject {
 public:
  CM_DECLARE_CLASS(FRegistryEntry, CmObject)

  FRegistryEntry() = default;
  // The entry takes its own reference to the path.
  FRegistryEntry(int32_t root, FPath* path, const char* text);
  FRegistryEntry(const FRegistryEntry& other);
  FRegistryEntry& operator=(const FRegistryEntry& other);
  ~FRegistryEntry() override;

  // Writes the text, keeping the previous value in the backup when one is given.
  virtual bool apply(FRegistryBackup* backup);
  // Puts the value from before apply back; false without a backup.
  virtual bool restore(FRegistryBackup* backup);
  // Whether the location holds the entry's text.
  virtual bool isCurrent() const;

  int32_t getRoot() const { return root; }
  FPath* getPath() const { return path; }
  const CmStr& getText() const { return text; }

 private:
  int32_t root = 0;
  FPath* path = nullptr;
  CmStr text;
};
