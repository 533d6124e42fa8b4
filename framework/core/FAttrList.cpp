// The typed attribute lists, their attribute and archive forms, and the lent byte block.
#include "framework/core/FAttrList.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/core/FAttributes.h"

// Keeps attribute values in typed lists that are filled by append() and read back in order by
// next(). The lists share one cursor scheme: take() hands out the next position, or -1 at the end,
// and each next() turns that into a value or an end signal. Ownership differs by list: texts and
// objects are owned or borrowed as the list is set up, while attribute sets are owned.
CM_DEFINE_ABSTRACT_CLASS(FAttrList, CmObject)
CM_DEFINE_CLASS(FIntList, FAttrList)
CM_DEFINE_CLASS(FFloatList, FAttrList)
CM_DEFINE_CLASS(FStringList, FAttrList)
CM_DEFINE_CLASS(FObjectList, FAttrList)
CM_DEFINE_CLASS(FSubList, FAttrList)
CM_DEFINE_CLASS(FAttrBuffer, CmObject)

IBinaryBlock* IBinaryBlock::of(const CmObject* object) {
  // The block interface is not reached through CmObject, so a dynamic_cast looks for it on the
  // actual object and gives null where it is absent.
  return object ? dynamic_cast<IBinaryBlock*>(const_cast<CmObject*>(object)) : nullptr;
}

namespace {
// The value arrays grow through std::vector; running out of memory there surfaces as bad_alloc.
template <class T>
bool pushBack(std::vector<T>& values, T value) {
  values.push_back(value);
  return true;
}

// The text must not be null. The copy includes the terminator and is released with free().
char* copyText(const char* text) {
  const size_t length = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(length));
  if (copy) std::memcpy(copy, text, length);
  return copy;
}
}  // namespace

// Reaching the end rewinds the cursor, so the following call starts a new pass: with two values
// the results run 0, 1, -1, 0. A loop should therefore stop at the first end signal.
int32_t FAttrList::take() {
  if (cursor < 0 || cursor >= getCount()) {
    cursor = 0;
    return -1;
  }
  return cursor++;
}

bool FIntList::append(int64_t value) { return pushBack(values, value); }

bool FIntList::next(int64_t& value) {
  const int32_t at = take();
  if (at < 0) return false;
  value = values[static_cast<size_t>(at)];
  return true;
}

bool FIntList::next32(int32_t& value) {
  int64_t wide = 0;
  if (!next(wide)) return false;
  // Keeps the low 32 bits, so a stored 4294967295 comes back as -1.
  value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
  return true;
}

bool FIntList::next16(int16_t& value) {
  int64_t wide = 0;
  if (!next(wide)) return false;
  // Keeps the low 16 bits: 65535 becomes -1 and 70000 becomes 4464.
  value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(wide)));
  return true;
}

bool FFloatList::append(double value) { return pushBack(values, value); }

bool FFloatList::next(double& value) {
  const int32_t at = take();
  if (at < 0) return false;
  value = values[static_cast<size_t>(at)];
  return true;
}

// Follows the source's ownership: an owning list duplicates each text, a borrowing one shares the
// pointers. A failed duplicate ends the loop, leaving the texts copied so far.
FStringList::FStringList(const FStringList& other) : FAttrList(other), ownsTexts(other.ownsTexts) {
  for (const char* text : other.texts) {
    const char* kept = ownsTexts ? copyText(text) : text;
    if (!kept || !pushBack(texts, kept)) {
      if (ownsTexts) std::free(const_cast<char*>(kept));
      break;
    }
  }
}

FStringList::~FStringList() {
  if (ownsTexts)
    for (const char* text : texts) std::free(const_cast<char*>(text));
}

bool FStringList::append(const char* text) {
  if (!text) return false;
  // A borrowing list keeps the caller's pointer, so that text must outlive the list or a later
  // makeOwned().
  const char* kept = ownsTexts ? copyText(text) : text;
  if (!kept) return false;
  if (pushBack(texts, kept)) return true;
  if (ownsTexts) std::free(const_cast<char*>(kept));
  return false;
}

// Builds the duplicates aside and swaps them in only when all succeeded, so a failed allocation
// leaves the list borrowing its original texts. Those are not freed, as the list never owned them.
bool FStringList::makeOwned() {
  if (ownsTexts) return true;
  std::vector<const char*> copies;
  for (const char* text : texts) {
    char* copy = copyText(text);
    if (!copy || !pushBack(copies, static_cast<const char*>(copy))) {
      std::free(copy);
      for (const char* made : copies) std::free(const_cast<char*>(made));
      return false;
    }
  }
  texts.swap(copies);
  ownsTexts = true;
  return true;
}

bool FStringList::next(CmStr& text) {
  const char* item = next();
  if (!item) return false;
  return text.assign(item);
}

// Null can only mean the end, since append() refuses null texts. The pointer is lent; an owning
// list frees it in its destructor.
const char* FStringList::next() {
  const int32_t at = take();
  return at < 0 ? nullptr : texts[static_cast<size_t>(at)];
}

const char* FStringList::at(int32_t index) const {
  return index < 0 || index >= getCount() ? nullptr : texts[static_cast<size_t>(index)];
}

FObjectList::FObjectList(bool owning) : items(0, CmArray::kDefaultGrowBy) {
  items.setOwnership(owning ? kCmOwned : kCmNotOwned);
}

FObjectList::FObjectList(const FObjectList& other) : FAttrList(other), items(other.items) {}

// Refusing null keeps a null from next() as the end signal.
bool FObjectList::append(CmObject* object) { return object && items.append(object); }

CmObject* FObjectList::next() {
  const int32_t at = take();
  return at < 0 ? nullptr : items.at(at);
}

FSubList::FSubList() : items(0, CmArray::kDefaultGrowBy) { items.setOwnership(kCmOwned); }

FSubList::FSubList(const FSubList& other) : FAttrList(other), items(other.items) {}

bool FSubList::append(FAttributes* attributes) { return attributes && items.append(attributes); }

FAttributes* FSubList::next() {
  const int32_t at = take();
  if (at < 0) return nullptr;
  FAttributes* set = static_cast<FAttributes*>(items.at(at));
  // The caller receives its own reference and must release it; the list keeps the one it owns.
  set->addRef();
  return set;
}

// Unlike next(), adds no reference and does not move the cursor.
FAttributes* FSubList::at(int32_t index) const { return static_cast<FAttributes*>(items.at(index)); }
