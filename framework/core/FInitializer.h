// Start-up and shut-down hooks: FPreInitializer, FInitializer, FPostInitializer, FTerminator.
// Static hook objects enter their list when constructed; the application runs each list once.
// All of it runs on the loading / user-interface thread and is not locked.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"

using FHookFunction = bool (*)();

// Runs first, sorted by ascending order number; a false result stops the list.
class FPreInitializer : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(FPreInitializer, CmObject)

  FPreInitializer(FHookFunction function, const char* name, int32_t order);
  FPreInitializer(const FPreInitializer& other) = default;  // a clone joins no list

  int32_t compare(const CmObject* other) const override;

  static bool runAll();
  static void clearList();

  FHookFunction function;
  const char* name;
  int32_t order;
};

// Runs when the application starts. A hook naming a predecessor waits until that one ran; when
// a whole pass makes no progress the rest run regardless, in list order. A false result stops
// everything and fails the start.
class FInitializer : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(FInitializer, CmObject)

  FInitializer(FHookFunction function, const char* name, const char* predecessor = nullptr);
  FInitializer(const FInitializer& other) = default;

  static bool runAll();
  static void clearList();
  // Set once `runAll` was entered, even when a hook then failed.
  static bool wasStarted();

  const char* name;
  const char* predecessor;
  FHookFunction function;
};

// Runs once the application has started; a false result stops the list.
class FPostInitializer : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(FPostInitializer, CmObject)

  FPostInitializer(FHookFunction function, intptr_t value = 0);
  FPostInitializer(const FPostInitializer& other) = default;

  static bool runAll();
  static void clearList();

  FHookFunction function;
  intptr_t value;  // kept for the hook's owner; running does not pass it on
};

// Runs at shut-down, only when the initializers were run; a false result does not stop the rest.
class FTerminator : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(FTerminator, CmObject)

  FTerminator(FHookFunction function, const char* name);
  FTerminator(const FTerminator& other) = default;

  // False without calling anything when the initializers never ran (true when there is no list).
  static bool runAll();
  static void clearList();

  const char* name;
  FHookFunction function;
};

// Empties the four lists unrun: a start that was refused or failed, and the application's end.
void clearEveryHookList();
