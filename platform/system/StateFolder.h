// Where per-user state (settings store, user data, caches) lives.
#pragma once

#include <string>

namespace plat::sys {

// $VARNIX_HOME when set and non-empty, else $XDG_CONFIG_HOME/Quillmark, else
// ~/.config/Quillmark. The folder is not created here.
std::string stateFolder();

}  // namespace plat::sys