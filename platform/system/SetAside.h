// A settings file that cannot be read is not overwritten with defaults: it is renamed to
// "<name>.bad-<time>" beside itself, so the user keeps what was in it, and a note naming both
// paths waits for the program to show it.
#pragma once

#include <string>
#include <vector>

namespace plat::sys {

// Renames the file (and, for a database, its companions with the given suffixes) and records
// the note; the new path, empty when it could not be renamed (the note then says so).
std::string setAsideDamagedFile(const std::string& path, const std::vector<std::string>& companions = {});

// The notes recorded since the last call, oldest first.
std::vector<std::string> takeSetAsideNotes();

}  // namespace plat::sys