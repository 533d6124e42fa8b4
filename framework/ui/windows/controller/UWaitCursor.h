// UWaitCursor: the controller's wait cursor for as long as it lives (nothing without a controller).
#pragma once

#include "framework/ui/windows/controller/UController.h"

class UWaitCursor {
 public:
  UWaitCursor() {
    if (UController::instance) UController::instance->setWaitCursor(true);
  }
  ~UWaitCursor() {
    if (UController::instance) UController::instance->setWaitCursor(false);
  }
  UWaitCursor(const UWaitCursor&) = delete;
  UWaitCursor& operator=(const UWaitCursor&) = delete;
};
