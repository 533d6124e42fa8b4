// The fixture of the skin classes above the application: the shared headless command layer.
#pragma once

#include "tests/common/commands/CommandLayer.h"

namespace skin_upper_test {

using HeadlessLayer = command_test::HeadlessCommandLayer;

}  // namespace skin_upper_test
