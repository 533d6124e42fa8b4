// FRegistryBackup: changes string values of the settings store and keeps each
// previous value in a backup value beside it, so the change can be undone.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FPath;

class FRegistryBackup : public CmObject {
 public:
  CM_DECLARE_CLASS(FRegistryBackup, CmObject)

  // Stored as the backup when the value did not exist before the change.
  static constexpr const char* kNoValue = "~~~";

  // A null or empty name gives the application's name followed by ".bak".
  explicit FRegistryBackup(const char* name = nullptr);
  FRegistryBackup(const FRegistryBackup& other) = default;
  FRegistryBackup& operator=(const FRegistryBackup& other) = default;

  // The path of the backup value for a location; the caller releases it.
  FPath* backupPathFor(const FPath* path) const;
  // Nothing is written when the value already holds `text`.
  bool setValueWithBackup(int32_t root, const FPath* path, const char* text);
  bool restoreValue(int32_t root, const FPath* path);

  const CmStr& getBackupName() const { return backupName; }

  // The application object names the program here; "Uninitialized" until then.
  static void setApplicationName(const char* name);
  static const char* applicationName();

 private:
  CmStr backupName;
};
