/*
 * Small helpers for editor commands: translated texts, alerts, and integer settings in the default
 * pool. Fixed messages go through tr() on their way to the alert, while askText3() and
 * notifyText() show a message as given, because their callers have already translated and
 * formatted it; button texts are translated in both cases.
 */
#include "editor/commands/EditorCommandTexts.h"

#include <cstdio>
#include <cstring>

#include "engine/model/ProgramNode.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/windows/UModalDialog.h"

namespace editor_texts {

// A null on either side is unequal, even to another null.
bool same(const char* text, const char* expected) { return text && expected && std::strcmp(text, expected) == 0; }

// Only '/' separates: "a/kick.wav" gives "kick.wav", and a path ending in a slash gives an empty
// name.
std::string fileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool hasContent(const ProgramNode* node) { return node && (node->getChildCount() > 0 || node->getZoneCount() > 0); }

bool isBlackKey(int32_t key) {
  // The second step brings negative keys into 0 to 11, as % keeps the sign: -2 becomes 10, a black
  // key.
  const int32_t note = ((key % 12) + 12) % 12;
  return note == 1 || note == 3 || note == 6 || note == 8 || note == 10;
}

// The result is not null, so it can go straight to snprintf as a format.
const char* tr(const char* english) {
  if (!english) return "";
  const char* text = ITranslator::get().translate(english);
  return text ? text : english;
}

int32_t ask(const char* message, const char* button1, const char* button2, const char* button3, uint8_t* checkState) {
  return FAlertFromThread::show(FAlertFromThread::kQuestion, tr(message), button1 ? tr(button1) : nullptr,
                               button2 ? tr(button2) : nullptr, button3 ? tr(button3) : nullptr, checkState);
}

int32_t askText3(const char* text, const char* button1, const char* button2, const char* button3, uint8_t* checkState) {
  return FAlertFromThread::show(FAlertFromThread::kQuestion, text, button1 ? tr(button1) : nullptr,
                                button2 ? tr(button2) : nullptr, button3 ? tr(button3) : nullptr, checkState);
}

void notify(const char* message) {
  FAlertFromThread::show(FAlertFromThread::kNotice, tr(message), tr("Ok"), nullptr, nullptr, nullptr);
}

void notifyText(const char* text) { FAlertFromThread::show(FAlertFromThread::kNotice, text, tr("Ok"), nullptr, nullptr, nullptr); }

// A translated format must keep exactly one %s; longer results are cut to 1199 bytes.
void notifyWithName(const char* format, const std::string& name) {
  char text[1200];
  std::snprintf(text, sizeof text, tr(format), name.c_str());
  notifyText(text);
}

bool confirmResetParameters() {
  return ask("Are you sure you want to Reset Parameters?", "Reset Parameters", "Cancel") == 1;
}

bool askText(const char* title, const char* label, const char* initial, CmStr& text) {
  return UModalDialog::askText(tr(title), tr(label), initial ? initial : "", text);
}

int32_t setting(const char* group, const char* name, int32_t fallback) {
  int32_t value = fallback;
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool || !pool->queryInt(group, name, value)) return fallback;
  return value;
}

// Without a pool the value is dropped silently, and setting() goes on returning the caller's
// fallback.
void storeSetting(const char* group, const char* name, int32_t value) {
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->setInt(group, name, value);
}

}  // namespace editor_texts
