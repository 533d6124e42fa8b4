// The support library's message boxes: an error notice and a yes/no question.
#pragma once

// The support library sits below the user interface, so the boxes are shown by whoever the
// application installs; until then an error goes to the standard error stream and a question
// is answered No, so nothing destructive follows an unanswered question.
class IVstMessageBoxes {
 public:
  virtual ~IVstMessageBoxes() = default;
  virtual void showError(const char* text, const char* title) = 0;
  // True when the user chose Yes.
  virtual bool ask(const char* text, const char* title) = 0;
};

// Not owned; null restores the default answers.
void setVstMessageBoxes(IVstMessageBoxes* boxes);
IVstMessageBoxes* getVstMessageBoxes();

// Titled "Error" when the title is null (titles are cut to 255 characters).
void showErrorBox(const char* text, const char* title);
// Titled "Question" when the title is null; true when the user chose Yes.
bool askQuestion(const char* text, const char* title);
