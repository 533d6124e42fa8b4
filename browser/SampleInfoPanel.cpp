/*
 * Fills a table of named values that describes one sample, and answers the view's yes/no
 * conditions from the same table. The constructor creates the values in a fixed order, and later
 * code finds them by name or by position. Each call to show() first settles a state from its
 * arguments, rewrites the detail texts only when there is audio to describe, then enables or
 * disables the details to match. testCondition() reads back what show() last stored, so its
 * answers change only through the table.
 */
#include "browser/SampleInfoPanel.h"

#include <cstdio>
#include <cstring>

#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/views/values/UValue.h"
#include "support/VstNoteHelpers.h"

namespace {

// In the panel's order: from the third one on they show only for a sample in full.
constexpr const char* kPanelValues[] = {"name", nullptr, "channels", "sampleSize", "sampleRate", "size", "length",
                                       "pitch", "tune", nullptr, "loopTitle", "loopStart", "loopEnd"};

}  // namespace

SampleInfoPanel::SampleInfoPanel() {
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kPanelValues)); ++i) {
    // Slots 1 and 9 are the null entries of the name table, held as numbers rather than text;
    // moving an entry means changing these indices too.
    if (i == 1)
      values.addIntValue(kNothing, kShown, this, i, "state");
    else if (i == 9)
      values.addBoolValue(this, i, "hasLoop");
    else
      values.addStringValue(this, i, kPanelValues[i]);
  }
  // Must follow the loop, since show() looks the values up by name.
  show(nullptr, nullptr);
}

bool SampleInfoPanel::testCondition(const char* name) {
  if (name && std::strcmp(name, "hasLoop") == 0) return values.getIntByName("hasLoop") != 0;
  // A sample without audio counts as no sample here, although its name is displayed.
  if (name && std::strcmp(name, "hasSample") == 0) return values.getIntByName("state") == kShown;
  return false;
}

void SampleInfoPanel::show(const browser::SampleInfo* info, const char* name) {
  ITranslator& translator = ITranslator::get();
  int32_t state = kNothing;
  if (!info || !name) {
    values.setTextByName("name", translator.translate("No Selection"));
  } else {
    values.setTextByName("name", name);
    state = info->channels == 0 ? kNoAudio : kShown;
  }
  values.setIntByName("state", state);
  if (state == kShown) {
    const char* channels = info->channels == 2 ? "Stereo" : "Mono";
    // A selected single channel overrides the Stereo or Mono label.
    if (info->channelSelect == 1) channels = "Left Ch.";
    if (info->channelSelect == 2) channels = "Right Ch.";
    values.setTextByName("channels", translator.translate(channels));
    char text[64];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(info->bitsPerSample));
    values.setTextByName("sampleSize", text);
    std::snprintf(text, sizeof text, "%d", static_cast<int>(info->sampleRate));
    values.setTextByName("sampleRate", text);
    // In 64 bits: bits x frames x channels passes 32 bits for long multichannel files.
    const uint64_t frames = static_cast<uint32_t>(info->lastFrame - info->firstFrame + 1);
    // Shifting by 13 divides by 8 bits and 1024 bytes, rounding down: 16 bits x 44100 frames x 2
    // channels gives 172.
    const uint64_t kilobytes = (static_cast<uint64_t>(info->bitsPerSample) * frames * info->channels) >> 13;
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(kilobytes));
    values.setTextByName("size", text);
    const double seconds = info->sampleRate > 0.0f ? static_cast<double>(frames) / info->sampleRate : 0.0;
    std::snprintf(text, sizeof text, "%.2f", seconds);
    values.setTextByName("length", text);
    char note[16];
    formatNoteName(info->rootKey, note);
    std::snprintf(text, sizeof text, translator.translate("Pitch: %s (%d)"), note, static_cast<int>(info->rootKey));
    values.setTextByName("pitch", text);
    std::snprintf(text, sizeof text, translator.translate("Tune: %.2f"), info->tune / 100.0);
    values.setTextByName("tune", text);
    const bool loop = info->loopOn != 0;
    values.setIntByName("hasLoop", loop ? 1 : 0);
    values.setTextByName("loopTitle", translator.translate(loop ? "----Loop Info----" : "----No Loop----"));
    std::snprintf(text, sizeof text, "%d", loop ? static_cast<int>(info->loopStart - info->firstFrame) : 0);
    values.setTextByName("loopStart", text);
    // Positions count from firstFrame, and the end is one past the last looped frame: with
    // firstFrame 50, a loop from 150 to 249 shows 100 and 200.
    std::snprintf(text, sizeof text, "%d", loop ? static_cast<int>(info->loopEnd - info->firstFrame + 1) : 0);
    values.setTextByName("loopEnd", text);
  }
  // Starts at 2 so the name and state stay enabled; without audio the details keep their earlier
  // texts, disabled.
  for (int32_t i = 2; i < values.countValues(); ++i)
    if (UValue* value = values.getValueAt(i)) value->setEnabled(state == kShown);
}
