// CmBitSet: a growable set of bits indexed from 0, kept in 32-bit words.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"

class CmBitSet : public CmObject {
  CM_DECLARE_CLASS(CmBitSet, CmObject)

 public:
  CmBitSet() = default;
  explicit CmBitSet(int32_t bitCount) { setBitCount(bitCount); }
  CmBitSet(const CmBitSet& other);
  CmBitSet& operator=(const CmBitSet& other) { return assign(other); }
  CmBitSet& assign(const CmBitSet& other);
  ~CmBitSet() override;

  // Bits at and above the new size become clear. When memory for more words
  // cannot be had the size is kept with no words: every bit reads clear and
  // setting has no effect until a later resize succeeds.
  void setBitCount(int32_t n);
  int32_t getBitCount() const { return bitCount; }
  int32_t getWordCount() const { return wordCount; }
  const uint32_t* getWords() const { return words; }

  // Set, clear and toggle grow the set to i + 1 bits when needed; a negative
  // index changes nothing.
  void setBit(int32_t i);
  void clearBit(int32_t i);
  void toggleBit(int32_t i);
  bool testBit(int32_t i) const;

  void clearAll();
  // Fills whole words, so the unused bits of the last word are set as well and
  // show up when the set later grows within that word.
  void setAll();
  bool isEmpty() const;
  // Set bits among 0..n-1; -1 counts the whole size.
  int32_t countSet(int32_t n = -1) const;
  // The find operations answer -2 for an empty set and -1 when no bit below
  // the size qualifies (findFirstClear answers 0 for an empty set of some size).
  int32_t findFirstSet() const;
  int32_t findFirstClear() const;
  int32_t findLastSet() const;

  // The size as int32 in the stream's byte order, then the words least
  // significant byte first whatever the stream's order.
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  // "Bitsize" and the binary block "Bits" (words least significant byte first), only for a size
  // above 0. Loading leaves words the block does not cover clear.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  bool bitInWords(int32_t i) const { return words && i / 32 < wordCount; }
  void clearFrom(int32_t first);  // clears from bit `first` to the end of the last word

  int32_t bitCount = 0;
  int32_t wordCount = 0;
  uint32_t* words = nullptr;
};
