// What the editor's commands show the user: translated texts, questions and alerts, text input.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/CmStr.h"

class ProgramNode;

namespace editor_texts {

// Equal texts; a null text equals none.
bool same(const char* text, const char* expected);
// The last component of a path.
std::string fileNameOf(const std::string& path);
// A node with child nodes or zones.
bool hasContent(const ProgramNode* node);
// Key numbers on the black keys (notes 1, 3, 6, 8, 10 of the octave).
bool isBlackKey(int32_t key);

// The translation of an English text (the text itself without a translation).
const char* tr(const char* english);
// A question with up to three buttons (translated); the pressed button, 0 when closed otherwise.
// A check box when checkState is given, which receives its state.
int32_t ask(const char* message, const char* button1, const char* button2 = nullptr, const char* button3 = nullptr,
            uint8_t* checkState = nullptr);
// The same for a message made (and translated) already; the buttons are translated.
int32_t askText3(const char* text, const char* button1, const char* button2, const char* button3,
                 uint8_t* checkState = nullptr);
// A notice with an "Ok" button: a text to translate, or one made already.
void notify(const char* message);
void notifyText(const char* text);
// The notice of a format to translate with one "%s" that the name fills.
void notifyWithName(const char* format, const std::string& name);
// Whether the user goes on with resetting the parameters (of a zone or of the selection).
bool confirmResetParameters();
// The text input dialog; false when cancelled.
bool askText(const char* title, const char* label, const char* initial, CmStr& text);
// A stored int of the editor's settings, or the fallback.
int32_t setting(const char* group, const char* name, int32_t fallback);
void storeSetting(const char* group, const char* name, int32_t value);

}  // namespace editor_texts
