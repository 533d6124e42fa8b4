// The typed lists an attribute set keeps under one name (FAttrList and its five kinds) and
// FAttrBuffer, the byte-block value over memory it does not own.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/IBinaryBlock.h"

class FAttributes;

// A list with a read cursor. Reading past the last item fails and rewinds, so the next walk
// starts at the first item; appending does not move the cursor. One thread at a time.
class FAttrList : public CmObject {
  CM_DECLARE_ABSTRACT_CLASS(FAttrList, CmObject)

 public:
  FAttrList() = default;
  FAttrList(const FAttrList& other) = default;  // keeps the cursor
  ~FAttrList() override = default;

  virtual int32_t getCount() const = 0;
  void rewind() { cursor = 0; }
  int32_t getCursor() const { return cursor; }

 protected:
  // The cursor's index, advanced; -1 (and the cursor back at 0) past the end.
  int32_t take();

  int32_t cursor = 0;
};

class FIntList : public FAttrList {
  CM_DECLARE_CLASS(FIntList, FAttrList)

 public:
  FIntList() = default;
  FIntList(const FIntList& other) = default;

  int32_t getCount() const override { return static_cast<int32_t>(values.size()); }
  bool append(int64_t value);
  bool next(int64_t& value);
  bool next32(int32_t& value);  // the low half
  bool next16(int16_t& value);  // the low quarter
  int64_t at(int32_t index) const { return values[static_cast<size_t>(index)]; }

 private:
  std::vector<int64_t> values;
};

class FFloatList : public FAttrList {
  CM_DECLARE_CLASS(FFloatList, FAttrList)

 public:
  FFloatList() = default;
  FFloatList(const FFloatList& other) = default;

  int32_t getCount() const override { return static_cast<int32_t>(values.size()); }
  bool append(double value);
  bool next(double& value);
  double at(int32_t index) const { return values[static_cast<size_t>(index)]; }

 private:
  std::vector<double> values;
};

// With ownsTexts every appended text is copied and freed with the list; without it the list
// borrows the caller's texts, which must outlive it. The one flag decides both, so the list
// never frees a text it did not copy nor keeps a copy it will not free.
class FStringList : public FAttrList {
  CM_DECLARE_CLASS(FStringList, FAttrList)

 public:
  explicit FStringList(bool ownsTexts = true) : ownsTexts(ownsTexts) {}
  FStringList(const FStringList& other);
  FStringList& operator=(const FStringList&) = delete;
  ~FStringList() override;

  int32_t getCount() const override { return static_cast<int32_t>(texts.size()); }
  // A null text is not appended; a copying list keeps a private copy.
  bool append(const char* text);
  // Takes private copies of borrowed texts and sets ownsTexts.
  bool makeOwned();
  bool next(CmStr& text);
  const char* next();  // null at the end
  const char* at(int32_t index) const;  // null out of range
  bool getOwnsTexts() const { return ownsTexts; }
  bool isCopying() const { return ownsTexts; }

 private:
  std::vector<const char*> texts;
  bool ownsTexts;
};

// Items are CmObjects; an owning list takes over appended references and releases them.
class FObjectList : public FAttrList {
  CM_DECLARE_CLASS(FObjectList, FAttrList)

 public:
  explicit FObjectList(bool owning = true);
  FObjectList(const FObjectList& other);
  FObjectList& operator=(const FObjectList&) = delete;

  int32_t getCount() const override { return items.count(); }
  bool append(CmObject* object);
  bool add(CmObject* object) { return append(object); }
  CmObject* next();  // no reference added; null at the end
  // The next item (null items too) into `out`, no reference added; false past the end, with
  // `out` untouched and the cursor back at the first item.
  bool next(CmObject*& out) {
    const int32_t at = take();
    if (at < 0) return false;
    out = items.at(at);
    return true;
  }
  CmObject* at(int32_t index) const { return items.at(index); }
  bool isOwning() const { return items.getOwnership() == kCmOwned; }

 private:
  CmArray items;
};

// Nested attribute sets, always owned.
class FSubList : public FAttrList {
  CM_DECLARE_CLASS(FSubList, FAttrList)

 public:
  FSubList();
  FSubList(const FSubList& other);
  FSubList& operator=(const FSubList&) = delete;

  int32_t getCount() const override { return items.count(); }
  bool append(FAttributes* attributes);  // takes over the caller's reference
  bool add(FAttributes* attributes) { return append(attributes); }
  FAttributes* next();                   // with a reference added; null at the end
  FAttributes* at(int32_t index) const;
  CmArray& getElements() { return items; }

 private:
  CmArray items;
};

// A byte block over the caller's memory, never freed; a clone points at the same bytes.
class FAttrBuffer : public CmObject, public IBinaryBlock {
  CM_DECLARE_CLASS(FAttrBuffer, CmObject)

 public:
  FAttrBuffer() = default;
  FAttrBuffer(const void* data, int32_t size) : data(static_cast<const uint8_t*>(data)), size(size) {}
  FAttrBuffer(const FAttrBuffer& other) = default;

  const uint8_t* getData() const { return data; }
  int32_t getSize() const { return size; }

  const uint8_t* getBlockData() const override { return data; }
  int64_t getBlockSize() const override { return size; }

 private:
  const uint8_t* data = nullptr;
  int32_t size = 0;
};
