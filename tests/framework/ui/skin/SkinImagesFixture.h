// What the skin tests that read image files share: the headless layer, the process-wide schemes
// and the image handlers, started before each test and released after it.
#pragma once

#include <gtest/gtest.h>

#include "framework/ui/graphics/UBitmapFileHandler.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UScheme.h"
#include "platform/ui/Window.h"

namespace skin_test {

inline void startImages() {
  ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
  UScheme::prepareProcessSchemes();
  UBitmapFileHandler::registerHandler();
  GDIGraphicHandler::startUp();
}

inline void stopImages() {
  releaseImageHandlers();
  UCursor::releaseShared();
  UScheme::releaseProcessSchemes();
  plat::ui::shutdown();
}

}  // namespace skin_test
