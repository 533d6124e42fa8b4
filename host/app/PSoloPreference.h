// The solo manager's one preference, "Group Channels: Mute Sources as well": it lives here
// because the preference manager is a library above the studio model's.
#pragma once

// Registers the switch bound to PSoloManager::muteGroupSources under the folder "VST", stored as
// VST / "Mute Group Sources", and loads the stored value into the flag. False without a
// preference manager.
bool addSoloManagerPreference();
