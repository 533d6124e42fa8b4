// The editing framework's preferences: whether a right click in an editing window pops up its
// toolbox ("Popup Toolbox on right Click", under "Editing" / "Tools").
#pragma once

// Adds the preference to the process-wide preference manager; false without one.
bool registerPopupToolboxPreference();
