// The prompts' settings of a running layer: the installed handler and providers, the helper
// program, and whether the no-dialog alert was shown.
#pragma once

#include <string>

#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowCore.h"

namespace plat::ui {

struct DialogSettings final : ControlState {
  MessageBoxHandler messageBox;
  FileDialogProvider files;
  ColorDialogProvider colors;
  bool helperSet = false;
  std::string helper;
  DialogHelperKind helperKind = DialogHelperKind::Zenity;
  bool alerted = false;
};

// Null without the layer.
DialogSettings* dialogSettings();

}  // namespace plat::ui
