// The start-up default of the file dialogs' settings group "UFileSelector".
#pragma once

// "Location" = the point (300, 200) in an empty group. Answers true always, so the
// initializers after it still run. Registered as the initializer "UFileSelector".
bool initializeFileSelectorDefaults();
