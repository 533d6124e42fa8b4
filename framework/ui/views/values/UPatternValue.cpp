// Evaluation of patterns and the tracking of the values they name.
#include "framework/ui/views/values/UPatternValue.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/ValueFormat.h"

namespace {
bool startsIdentifier(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool continuesIdentifier(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.'; }
char closingOf(char c) {
  switch (c) {
    case '(':
      return ')';
    case '[':
      return ']';
    case '{':
      return '}';
    default:
      return 0;
  }
}
}  // namespace

UPatternValue::UPatternValue(const char* text, FControllerInterface* owner) : pattern(text), controller(owner) {
  collecting = true;
  size_t position = 0;
  CmStr discarded;
  evaluate(position, discarded, 0, 0);
  collecting = false;
  recompute();
}

UPatternValue::UPatternValue(const UPatternValue& other)
    : UStringValue(other), pattern(other.pattern), controller(other.controller), sources(other.sources),
      collecting(other.collecting) {
  for (UValue* source : sources) source->addDependent(this);
}

UPatternValue::~UPatternValue() {
  for (UValue* source : sources) source->removeDependent(this);
  sources.clear();
}

void UPatternValue::update(CmObject* changedObject, int32_t code) {
  if (code == 2) {
    // A source that goes is no longer asked for its text or state.
    sources.erase(std::remove(sources.begin(), sources.end(), changedObject), sources.end());
  }
  recompute();
}

void UPatternValue::recompute() {
  size_t position = 0;
  CmStr text;
  evaluate(position, text, 0, 0);
  editText(text.text());
  bool allEnabled = true;
  for (UValue* source : sources) allEnabled = allEnabled && source->isEnabled();
  setEnabled(allEnabled);
}

int32_t UPatternValue::formatKind(const char* name) {
  if (!name) return kPlain;
  if (strcasecmp(name, "timeSegments") == 0) return kTimeSegments;
  if (strcasecmp(name, "timeVerbose") == 0) return kTimeVerbose;
  return kPlain;
}

UValue* UPatternValue::lookUp(const char* name) {
  if (!controller || !name) return nullptr;
  UValue* value = controller->findValue(name);
  if (!value) return nullptr;
  if (collecting) {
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

void UPatternValue::evaluate(size_t& position, CmStr& out, char closing, int32_t depth) {
  const char* p = pattern.text();
  const size_t length = static_cast<size_t>(pattern.length());
  while (position < length) {
    const char c = p[position++];
    if (closing && c == closing) return;
    if (c != '%') {
      out.append(&c, 1);
      continue;
    }
    if (position >= length) return;
    const char next = p[position];
    if (next == '%') {
      ++position;
      out.append("%");
      continue;
    }
    if (next == '_') {
      ++position;
      continue;
    }
    if (!startsIdentifier(next)) continue;  // the percent sign is dropped; `next` is read as usual
    const size_t start = position;
    while (position < length && continuesIdentifier(p[position])) ++position;
    const CmStr name(p + start, static_cast<int32_t>(position - start));
    const int32_t kind = formatKind(name.text());
    if (kind == kPlain) {
      CmStr text;
      if (variableText(name.text(), text)) out.appendString(text);
      continue;
    }
    const char inner = position < length ? closingOf(p[position]) : 0;
    if (!inner) continue;
    if (depth >= kMaxNesting) {
      // Too deep to follow: the rest stays as it is written.
      out.append("%");
      out.appendString(name);
      continue;
    }
    ++position;
    CmStr nested;
    evaluate(position, nested, inner, depth + 1);
    formatValue(kind, nested);
    out.appendString(nested);
  }
}
