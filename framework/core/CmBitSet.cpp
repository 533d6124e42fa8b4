// Bit sets: resizing that keeps the "no bits above the size" invariant, the
// find operations and the byte-order-independent archive form.
#include "framework/core/CmBitSet.h"

#include <bit>
#include <cstring>
#include <new>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"

// Keeps a resizable run of bits in a heap array of 32-bit words, with bit i in word i / 32 at
// position i % 32. Resizing goes through setBitCount, which uses clearFrom to drop the bits past
// the new end. Size and array are separate state: after a failed allocation the size stands while
// words is null and wordCount is 0, so code that touches a word must first establish that it
// exists. The archive and attribute forms write zeros for words that are absent, which keeps their
// length in step with the stored size.
CM_DEFINE_CLASS(CmBitSet, CmObject)

namespace {
// Rounds up: 32 bits need (32 + 31) / 32 = 1 word, 33 need 2. The sum is made in 64 bits because
// adding 31 to a size near the int32 limit would overflow.
int32_t wordsFor(int32_t bits) { return bits <= 0 ? 0 : static_cast<int32_t>((static_cast<int64_t>(bits) + 31) / 32); }
}  // namespace

CmBitSet::CmBitSet(const CmBitSet& other) : CmObject(other) { assign(other); }

CmBitSet::~CmBitSet() { delete[] words; }

CmBitSet& CmBitSet::assign(const CmBitSet& other) {
  // Without this test a self-assignment would delete the words it is about to copy.
  if (&other == this) return *this;
  CmObject::assign(other);
  delete[] words;
  words = nullptr;
  wordCount = 0;
  bitCount = other.bitCount;
  if (other.words && other.wordCount > 0) {
    words = new (std::nothrow) uint32_t[static_cast<size_t>(other.wordCount)];
    if (words) {
      std::memcpy(words, other.words, static_cast<size_t>(other.wordCount) * 4);
      wordCount = other.wordCount;
    }
  }
  return *this;
}

void CmBitSet::clearFrom(int32_t first) {
  if (!words || first < 0) return;
  const int32_t limit = wordCount * 32;
  if (first >= limit) return;
  int32_t w = first / 32;
  // Keeps the low bits of a word that is cut in the middle: for first = 35 the mask is (1 << 3) -
  // 1 = 7, so bits 32 to 34 survive and clearing goes on from word 2.
  if (first % 32) {
    words[w] &= (1u << (first % 32)) - 1u;
    ++w;
  }
  for (; w < wordCount; ++w) words[w] = 0;
}

void CmBitSet::setBitCount(int32_t n) {
  if (n < 0) return;
  if (n == 0) {
    delete[] words;
    words = nullptr;
    wordCount = 0;
    bitCount = 0;
    return;
  }
  const int32_t newWords = wordsFor(n);
  // The array is reused while the word count stays the same. Growing within the last word clears
  // nothing and exposes whatever its upper bits hold.
  if (words && newWords == wordCount) {
    if (n < bitCount) clearFrom(n);
    bitCount = n;
    return;
  }
  // The trailing parentheses zero the new words, so only the old contents need copying. Going from
  // 100 to 40 bits copies 2 of 4 words, and clearFrom(40) then wipes the upper 24 bits of the
  // second.
  auto* fresh = new (std::nothrow) uint32_t[static_cast<size_t>(newWords)]();
  if (fresh && words) {
    std::memcpy(fresh, words, static_cast<size_t>(newWords < wordCount ? newWords : wordCount) * 4);
  }
  delete[] words;
  words = fresh;
  wordCount = fresh ? newWords : 0;
  bitCount = n;
  clearFrom(n);
}

void CmBitSet::setBit(int32_t i) {
  if (i < 0) return;
  if (i >= bitCount) setBitCount(i + 1);
  // Tested again after growing, because setBitCount may have kept the new size without getting any
  // words.
  if (bitInWords(i)) words[i / 32] |= 1u << (i % 32);
}

void CmBitSet::clearBit(int32_t i) {
  if (i < 0) return;
  // Clearing a bit past the end still enlarges the set, so getBitCount can change here.
  if (i >= bitCount) setBitCount(i + 1);
  if (bitInWords(i)) words[i / 32] &= ~(1u << (i % 32));
}

void CmBitSet::toggleBit(int32_t i) {
  if (i < 0) return;
  // An index past the end tests as clear and so goes to setBit, which grows the set.
  if (testBit(i)) clearBit(i);
  else setBit(i);
}

bool CmBitSet::testBit(int32_t i) const {
  return i >= 0 && i < bitCount && bitInWords(i) && (words[i / 32] >> (i % 32)) & 1u;
}

void CmBitSet::clearAll() {
  if (words) std::memset(words, 0, static_cast<size_t>(wordCount) * 4);
}

void CmBitSet::setAll() {
  if (words) std::memset(words, 0xFF, static_cast<size_t>(wordCount) * 4);
}

bool CmBitSet::isEmpty() const { return countSet(-1) == 0; }

int32_t CmBitSet::countSet(int32_t n) const {
  // Limiting n to the size keeps bits that setAll left above it out of the count, and therefore
  // out of isEmpty.
  if (n < 0 || n > bitCount) n = bitCount;
  if (!words) return 0;
  int32_t count = 0;
  const int32_t full = n / 32;
  for (int32_t w = 0; w < full && w < wordCount; ++w) count += std::popcount(words[w]);
  if (n % 32 && full < wordCount) count += std::popcount(words[full] & ((1u << (n % 32)) - 1u));
  return count;
}

int32_t CmBitSet::findFirstSet() const {
  if (isEmpty()) return -2;
  for (int32_t w = 0; w < wordCount; ++w) {
    if (!words[w]) continue;
    const int32_t i = w * 32 + std::countr_zero(words[w]);
    return i < bitCount ? i : -1;
  }
  return -1;
}

int32_t CmBitSet::findFirstClear() const {
  // Handles absent words too: a set of some size without words counts as empty and its first clear
  // bit is 0.
  if (isEmpty()) return bitCount > 0 ? 0 : -2;
  for (int32_t w = 0; w < wordCount; ++w) {
    if (words[w] == 0xFFFFFFFFu) continue;
    // The trailing ones give the position: a last word of 0xFF in a 40-bit set yields 32 + 8 = 40,
    // which is not below the size, so the answer is -1.
    const int32_t i = w * 32 + std::countr_one(words[w]);
    return i < bitCount ? i : -1;
  }
  return -1;
}

int32_t CmBitSet::findLastSet() const {
  if (isEmpty()) return -2;
  for (int32_t i = bitCount - 1; i >= 0; --i) {
    // The isEmpty test above has found a set bit, which proves that words is not null.
    const uint32_t word = words[i / 32];
    if (!word) {
      // From i = 70 this moves to 64, and the loop's own decrement then lands on 63, the top bit
      // of the word below.
      i -= i % 32;  // skip the rest of an empty word
      continue;
    }
    if ((word >> (i % 32)) & 1u) return i;
  }
  return -1;
}

bool CmBitSet::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (!stream || !stream->writeInt32(bitCount)) return false;
  if (bitCount <= 0) return true;
  const int16_t order = stream->byteOrder;
  // The order is switched only after the size has been written, and is put back below even when a
  // write fails.
  stream->byteOrder = 0;
  bool ok = true;
  for (int32_t w = 0; w < wordsFor(bitCount) && ok; ++w) ok = stream->writeUInt32(bitInWords(w * 32) ? words[w] : 0);
  stream->byteOrder = order;
  return ok;
}

bool CmBitSet::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  int32_t size = 0;
  if (!stream || !stream->readInt32(size)) return false;
  if (size < 0) return true;
  // A size larger than the bytes left marks damaged data; refuse it before allocating.
  if (!archive.canHold(wordsFor(size), 4)) return false;
  setBitCount(size);
  if (size == 0) return true;
  const int16_t order = stream->byteOrder;
  stream->byteOrder = 0;
  bool ok = true;
  for (int32_t w = 0; w < wordsFor(size) && ok; ++w) {
    uint32_t word = 0;
    ok = stream->readUInt32(word);
    // Words are read from the stream even when there is no memory to keep them, so the stream
    // still ends up past this set.
    if (ok && bitInWords(w * 32)) words[w] = word;
  }
  stream->byteOrder = order;
  // The stored last word can carry bits above the size, for instance after setAll; they are
  // dropped here.
  clearFrom(size);
  return ok;
}

bool CmBitSet::storeAttributes(FAttributes& attributes) const {
  if (bitCount <= 0) return true;
  const int32_t count = wordsFor(bitCount);
  auto* bytes = new (std::nothrow) uint8_t[static_cast<size_t>(count) * 4];
  if (!bytes) return false;
  for (int32_t w = 0; w < count; ++w) {
    const uint32_t word = bitInWords(w * 32) ? words[w] : 0;
    for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<uint8_t>(word >> (8 * b));
  }
  // A copy that cannot be kept is reported, so a caller never saves a set with its bits lost.
  const bool stored = attributes.setInt64("Bitsize", bitCount) && attributes.setBinary("Bits", bytes, count * 4, true);
  delete[] bytes;
  return stored;
}

bool CmBitSet::loadAttributes(FAttributes& attributes) {
  int32_t size = 0;
  if (!attributes.queryInt32("Bitsize", size)) size = 0;
  // Going through size 0 discards the old words. A direct resize would keep them, and words the
  // block does not cover would show old bits.
  setBitCount(0);
  setBitCount(size);
  if (bitCount <= 0 || !attributes.hasAttribute("Bits")) return true;
  const auto* bytes = static_cast<const uint8_t*>(attributes.getBinaryData("Bits"));
  const int32_t available = attributes.getBinarySize("Bits");
  if (!bytes && available > 0) return false;
  if (!words) return true;
  // Only complete words count: 10 bytes cover 2 words and the last 2 bytes are ignored.
  const int32_t covered = available / 4 < wordCount ? available / 4 : wordCount;
  for (int32_t w = 0; w < covered; ++w) {
    uint32_t word = 0;
    for (int b = 0; b < 4; ++b) word |= static_cast<uint32_t>(bytes[w * 4 + b]) << (8 * b);
    words[w] = word;
  }
  clearFrom(bitCount);
  return true;
}
