// The file dialogs' start-up default.
#include "framework/app/UFileSelectorDefaults.h"

#include "framework/core/FInitializer.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/URect.h"

namespace {
[[maybe_unused]] FInitializer fileSelectorStart(&initializeFileSelectorDefaults, "UFileSelector");
}  // namespace

bool initializeFileSelectorDefaults() {
  FDefaultPool* pool = FDefaultPool::instance();
  FDefaults* group = pool != nullptr ? pool->getDefaults("UFileSelector", 0, true) : nullptr;
  // A group that holds any value already, stored or set before, keeps it as it is.
  if (group != nullptr && group->isEmpty()) group->setObject("Location", new UPoint(300, 200));
  return true;
}
