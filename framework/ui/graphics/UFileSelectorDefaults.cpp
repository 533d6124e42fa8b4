// The file dialogs' start-up default. It lives with UPoint, the lowest library holding what it
// stores, so the libraries below the user interface need not link the drawing values.
#include "framework/ui/graphics/UFileSelectorDefaults.h"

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
