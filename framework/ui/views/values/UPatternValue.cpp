// Evaluation of patterns and the tracking of the values they name.
#include "framework/ui/views/values/UPatternValue.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UStreamTokenizer.h"
#include "framework/ui/views/values/ValueFormat.h"

namespace {

// Names start with a letter and go on with letters, digits and dots ("%5" is a dropped percent
// sign and a 5).
class PatternValueExpander final : public UPatternExpander {
 public:
  // The dot is added after the base constructor has already read the first character. That is
  // early enough, because the set is consulted only when an identifier is read.
  PatternValueExpander(FStream* stream, UPatternValue& owner) : UPatternExpander(stream), owner(owner) {
    setIdentifierChars(".");
  }
  bool readIdentifier(CmStr& out) override {
    // The cast matters for bytes above 127: a negative char passed to isalpha is undefined
    // behaviour.
    if (!std::isalpha(static_cast<unsigned char>(getCurrent()))) return false;
    return UPatternExpander::readIdentifier(out);
  }
  int32_t findFunction(const char* name) override { return UPatternValue::formatKind(name); }
  void callFunction(int32_t number, const CmStr& argument, CmStr& result) override {
    // formatValue takes the value's name from result and overwrites it with the formatted text.
    // When no value has that name the argument stays, so "%timeSegments(foo)" then prints "foo".
    result = argument;
    owner.formatValue(number, result);
  }
  bool findVariable(const char* name, CmStr& text) override { return owner.variableText(name, text); }

 private:
  UPatternValue& owner;
};

}  // namespace

UPatternValue::UPatternValue(const char* text, FControllerInterface* owner) : pattern(text), controller(owner) {
  // The first pass only gathers sources: lookUp registers each value it finds and answers null, so
  // the text is worthless. The flag must be off again before recompute, or every placeholder would
  // come out empty.
  collecting = true;
  CmStr discarded;
  evaluate(discarded);
  collecting = false;
  recompute();
}

UPatternValue::UPatternValue(const UPatternValue& other)
    : UStringValue(other), pattern(other.pattern), controller(other.controller), sources(other.sources),
      collecting(other.collecting) {
  // The copied list alone would not bring notifications. Registering here also gives each
  // removeDependent in the destructor its counterpart.
  for (UValue* source : sources) source->addDependent(this);
}

UPatternValue::~UPatternValue() {
  for (UValue* source : sources) source->removeDependent(this);
  sources.clear();
}

void UPatternValue::update(CmObject* changedObject, int32_t code) {
  // Code 2 is what a UValue sends from its destructor. Dropping the pointer here keeps recompute
  // and this destructor from touching a dead object.
  if (code == 2) {
    // A source that goes is no longer asked for its text or state.
    sources.erase(std::remove(sources.begin(), sources.end(), changedObject), sources.end());
  }
  recompute();
}

void UPatternValue::recompute() {
  CmStr text;
  evaluate(text);
  editText(text.text());
  // A pattern without sources counts as enabled; a single disabled source disables the whole text.
  bool allEnabled = true;
  for (UValue* source : sources) allEnabled = allEnabled && source->isEnabled();
  setEnabled(allEnabled);
}

int32_t UPatternValue::formatKind(const char* name) {
  if (!name) return kPlain;
  if (strcasecmp(name, "timeSegments") == 0) return kTimeSegments;
  if (strcasecmp(name, "timeVerbose") == 0) return kTimeVerbose;
  // kPlain is 0, which the expander reads as "no such function", so the name is then tried as a
  // variable.
  return kPlain;
}

UValue* UPatternValue::lookUp(const char* name) {
  if (!controller || !name) return nullptr;
  UValue* value = controller->findValue(name);
  if (!value) return nullptr;
  if (collecting) {
    // A value named twice, as in "%a %a", is entered once, so one removeDependent per entry is
    // enough. The value never follows itself, which would make each recompute trigger another.
    if (std::find(sources.begin(), sources.end(), value) == sources.end() && value != this) {
      sources.push_back(value);
      value->addDependent(this);
    }
    return nullptr;
  }
  return value;
}

bool UPatternValue::formatValue(int32_t kind, CmStr& text) {
  UValue* value = lookUp(text.text());
  if (!value) return false;
  const int32_t seconds = value->getValue();
  if (kind == kTimeSegments) {
    char buffer[valueformat::kBufferSize];
    text = valueformat::formatDuration(buffer, seconds, false, 0);
  } else if (kind == kTimeVerbose) {
    valueformat::formatDurationWords(text, seconds, false);
  }
  return true;
}

bool UPatternValue::variableText(const char* name, CmStr& text) {
  UValue* value = lookUp(name);
  if (!value) return false;
  value->toString(text);
  return true;
}

void UPatternValue::evaluate(CmStr& out) {
  // Read in place: the stream only borrows the pattern's bytes.
  FMemoryStream stream(const_cast<char*>(pattern.text()), pattern.length());
  // The expander keeps using the stream while it expands, so the stream is declared first and
  // destroyed last.
  PatternValueExpander expander(&stream, *this);
  expander.expand(out);
}
