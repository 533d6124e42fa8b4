// The tokenizer: the cursor is kept as a byte count into the text copy.
#include "framework/core/CmTokens.h"

#include <cstring>

// Cuts a text copy into tokens on demand. Each call resumes at the consumed count, skips
// delimiters, copies the next token out and records what ended it. Assigning rewinds the count,
// while comparing looks at the texts alone.
CM_DEFINE_CLASS(CmTokens, CmObject)

namespace {
// strchr also finds the set's terminator, so without the test for 0 the skipping loop would run
// past the text's end.
bool inSet(const char* set, char c) { return c != 0 && set && std::strchr(set, c) != nullptr; }
}  // namespace

CmTokens::CmTokens(const CmTokens& other)
    : CmObject(other), fText(other.fText), fToken(other.fToken), delimiter(other.delimiter) {}

CmTokens& CmTokens::assign(const CmTokens& other) {
  if (&other == this) return *this;
  CmObject::assign(other);
  fText.assign(&other.fText);
  consumed = 0;
  fToken.assign(&other.fToken);
  delimiter = other.delimiter;
  return *this;
}

const char* CmTokens::nextToken(const char* delimiters) {
  const char* text = fText.text();
  const char* cursor = text + consumed;
  if (*cursor == 0) {
    fToken.fText.assign(nullptr);
    delimiter = 0;
    return fToken.text();
  }
  while (inSet(delimiters, *cursor)) ++cursor;
  consumed = static_cast<int32_t>(cursor - text);
  if (*cursor == 0) {
    // A trailing run of delimiters: one empty token, the delimiter kept.
    fToken.fText.assign(nullptr);
    return fToken.text();
  }
  // "a,b" with "," gives "a" and ',' with the count at 1, on the comma; the next call skips it,
  // gives "b" and 0, and ends at 3.
  const char* end = cursor;
  while (*end && !inSet(delimiters, *end)) ++end;
  delimiter = *end;
  const auto length = static_cast<int32_t>(end - cursor);
  fToken.fText.assign(cursor, length);
  consumed += length;
  return fToken.text();
}

bool CmTokens::isEqual(const CmObject* other) const {
  if (other && other->isKindOf("CmTokens")) return fText.isEqual(&static_cast<const CmTokens*>(other)->fText);
  return CmObject::isEqual(other);
}

int32_t CmTokens::compare(const CmObject* other) const {
  if (other && other->isKindOf("CmTokens")) return fText.compare(&static_cast<const CmTokens*>(other)->fText);
  return CmObject::compare(other);
}
