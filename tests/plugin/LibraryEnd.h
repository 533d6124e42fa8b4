// For test programs that start the plug-in library in-process: its application and the window
// layer it started end with the program, as at the library's unload, so that what they hold
// (fonts among it) is let go.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/Window.h"
#include "plugin/PluginEntry.h"

namespace testing_support {

class LibraryEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    terminateLibrary();
    plat::ui::shutdown();
  }
};
inline ::testing::Environment* const libraryEnd = ::testing::AddGlobalTestEnvironment(new LibraryEnd);

}  // namespace testing_support
