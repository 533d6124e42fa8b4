// CmTokens: hands out the tokens of its own copy of a text one at a time,
// each ended by any byte of a delimiter set given with each call.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmString.h"

class CmTokens : public CmObject {
  CM_DECLARE_CLASS(CmTokens, CmObject)

 public:
  CmTokens() = default;
  explicit CmTokens(const char* text) : fText(text) {}
  // The copy starts again at the beginning of the text but keeps the other's
  // last token and delimiter.
  CmTokens(const CmTokens& other);
  CmTokens& operator=(const CmTokens& other) { return assign(other); }
  CmTokens& assign(const CmTokens& other);
  ~CmTokens() override = default;

  // The next token, skipping leading delimiters (runs of delimiters count as
  // one, so empty fields are never returned). The text belongs to the
  // tokenizer and stays valid until the next call. `delimiters` is a
  // terminated set of single bytes; null is the empty set.
  const char* nextToken(const char* delimiters);
  // Back to the start of the text; the last token and delimiter stay.
  void reset() { consumed = 0; }
  // The delimiter that ended the last token; 0 once the end was reached; 10
  // before the first call. A loop runs while this is not 0.
  char lastDelimiter() const { return delimiter; }
  int32_t getConsumed() const { return consumed; }
  const char* getText() const { return fText.text(); }
  const char* getToken() const { return fToken.text(); }

  // By the tokenizers' texts.
  bool isEqual(const CmObject* other) const override;
  int32_t compare(const CmObject* other) const override;
  uint32_t hash(uint32_t buckets) const override { return fText.hash(buckets); }

 private:
  CmString fText;
  int32_t consumed = 0;  // bytes between the text's start and the cursor
  CmString fToken;
  char delimiter = 10;
};
