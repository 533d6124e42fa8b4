// The output configuration: fixed while the plug-in runs, so a new one is stored for the next
// load; a bank saved with another one asks whether to take it.
#include <cstdio>
#include <string>

#include "editor/VarnixEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstSystemHelpers.h"

// Returns true when the counts already match the instrument or have just been stored, and false
// without an instrument, with all counts zero or when the user declines. Only the settings are
// written, so the instrument's getters go on giving the running configuration, and
// askOutputConfiguration relies on this result for its own.
bool VarnixEditor::applyOutputConfiguration(int32_t mono, int32_t stereo, int32_t surround) {
  if (!instrument) return false;
  if (mono == instrument->getMonoOutputs() && stereo == instrument->getStereoOutputs() &&
      surround == instrument->getSurroundOutputs())
    return true;
  if (mono + stereo + surround == 0) {
    editor_texts::notify("You need to have minimum 1 output!");
    return false;
  }
  if (editor_texts::ask("Are you sure you want to change the number of Outputs?", "Apply", "Cancel") != 1) return false;
  VstSettings settings(instrument->getSettingsName());
  settings.setInt("numMonoOutputs", mono);
  settings.setInt("numStereoOutputs", stereo);
  settings.setInt("num51Outputs", surround);
  editor_texts::storeSetting("configuration", "OutputsUserChange", 1);
  char text[256];
  std::snprintf(text, sizeof text, editor_texts::tr("You have to reload %s to apply changes..."), "VarnixPlayer");
  editor_texts::notifyText(text);
  return true;
}

// Gives 2 when the user chose "Apply" and the configuration was accepted, 1 for "Apply without
// Loading", and 0 for cancel, no instrument or a refused apply.
int32_t VarnixEditor::askOutputConfiguration(int32_t mono, int32_t stereo, int32_t surround) {
  if (!instrument) return 0;
  // Both texts are cut at 159 characters by snprintf, so a long translation loses its end but
  // cannot overrun the buffer.
  char bank[160];
  char current[160];
  std::snprintf(bank, sizeof bank, editor_texts::tr("\t=> %d  Mono\n\t=> %d  Stereo\n\t=> %d  5.1\n"), mono, stereo,
                surround);
  std::snprintf(current, sizeof current,
                editor_texts::tr("The current Configuration is:\n\t=> %d  Mono\n\t=> %d  Stereo\n\t=> %d  5.1\n"),
                instrument->getMonoOutputs(), instrument->getStereoOutputs(), instrument->getSurroundOutputs());
  const std::string message = std::string(editor_texts::tr(
                                  "The Bank you are trying to load needs another Ouput Configuration:\n")) +
                              bank + current + editor_texts::tr("Do you want to apply this new Output Configuration?");
  const int32_t answer = editor_texts::askText3(message.c_str(), "Apply", "Apply without Loading", "Cancel");
  // applyOutputConfiguration asks its own question when the counts differ, so a Cancel there turns
  // this "Apply" into 0.
  if (answer == 1) return applyOutputConfiguration(mono, stereo, surround) ? 2 : 0;
  if (answer == 2) {
    applyOutputConfiguration(mono, stereo, surround);
    return 1;
  }
  return 0;
}
