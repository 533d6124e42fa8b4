// FAttributes: the named attribute set through which objects store and restore themselves.
//
// Sections: setters; getters; lists; entry access; path lookup; table conversion; persistence.
// Entries keep insertion order; a name occurs once and is compared case-sensitively. The value
// array is reference counted: after storeAttributes/loadAttributes two sets may share it and see
// each other's changes. One thread at a time.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/CmVariant.h"
#include "framework/core/FStringIDAttribute.h"
#include "framework/core/IAttributeAccess.h"

class FAttributeTable;
class FIDAttributeTable;
class FAttrList;

class FAttributes : public CmObject {
  CM_DECLARE_CLASS(FAttributes, CmObject)

 public:
  // Ownership codes of setObject: borrowed pointers are neither counted nor released.
  static constexpr int32_t kBorrowed = 0;
  static constexpr int32_t kOwned = 1;   // takes over the caller's reference; cloned with the set
  static constexpr int32_t kShared = 2;  // adds a reference of its own
  // Option bits of new entries: bit 0 keeps the entry out of exports (0x040), bit 1 out of copies
  // (0x080).
  static constexpr uint16_t kNotExported = 1;
  static constexpr uint16_t kNotCopied = 2;
  static constexpr const char* kAdditionalAttributes = "Additional Attributes";
  // Deeper nesting of sets is refused by readers (outside data) and writers alike, so whatever
  // is written can be read back and a hostile file cannot exhaust the stack.
  static constexpr int32_t kMaxDepth = 200;
  // Longest class name and text value the binary stream reads.
  static constexpr int32_t kMaxClassName = 1024;
  static constexpr int32_t kMaxBinaryText = 10000;

  FAttributes() = default;
  // Copies every entry without the not-copied bit; owned objects are cloned, shared ones shared.
  FAttributes(const FAttributes& other);
  FAttributes& operator=(const FAttributes&) = delete;
  ~FAttributes() override;

  // Answers IID_IAttributes (InterfaceIds.h) with the IAttributeAccess face.
  HRESULT queryInterface(const GUID& iid, void** object) override;
  IAttributeAccess* getAccess() { return &access; }  // no reference added

  // --- Setters (create the entry when the name is missing) ------------------------------
  bool setInt64(const char* name, int64_t value, uint16_t options = 0);
  bool setDouble(const char* name, double value, uint16_t options = 0);
  // copy false borrows the caller's text, which must outlive the entry.
  bool setString(const char* name, const char* text, bool copy = true, uint16_t options = 0);
  bool setCmString(const char* name, const CmStr& text, bool copy = true, uint16_t options = 0);
  // A null object is ignored and reports success.
  bool setObject(const char* name, CmObject* object, int32_t ownership, uint16_t options = 0);
  // As setObject, but a null object removes the entry.
  bool replaceObject(const char* name, CmObject* object, int32_t ownership);
  bool setInterface(const char* name, IUnknown* object, bool shared, uint16_t options = 0);
  bool setPointer(const char* name, void* pointer, uint16_t options = 0);
  // copy true: an owned CmBuffer holding a copy; false: an FAttrBuffer over the caller's bytes.
  bool setBinary(const char* name, const void* data, int32_t size, bool copy);
  // Stores the object's attributes as a nested set; false (nothing stored) when it refuses.
  bool storeObject(const char* name, const CmObject& object);
  bool removeAttribute(const char* name);
  bool hasAttribute(const char* name) const { return findAttribute(name) != nullptr; }
  bool removeAll();

  // --- Getters (a missing name fails and leaves the output alone) -----------------------
  bool queryInt64(const char* name, int64_t& value) const;
  int64_t getInt64(const char* name) const;
  bool queryInt8(const char* name, int8_t& value) const;
  bool queryUInt8(const char* name, uint8_t& value) const;
  bool queryInt16(const char* name, int16_t& value) const;
  bool queryUInt16(const char* name, uint16_t& value) const;
  bool queryInt32(const char* name, int32_t& value) const;
  bool queryUInt32(const char* name, uint32_t& value) const;
  bool queryLong(const char* name, int32_t& value) const;
  bool queryULong(const char* name, uint32_t& value) const;
  bool queryBool(const char* name, bool& value) const;  // true when the value is above 0
  bool queryDouble(const char* name, double& value) const;
  bool queryFloat(const char* name, float& value) const;
  double getDouble(const char* name) const;
  const char* getString(const char* name) const;
  bool queryString(const char* name, CmStr& text) const;
  // With a reference added; placeholders give the object they stand for.
  CmObject* getObject(const char* name, const char* className = nullptr) const;
  FAttributes* getInstanceAttributes(const char* name) const;
  CmObject* getXmlObject(const char* name, const char* className = nullptr) const;
  FAttributes* getAttributes(const char* name) const;  // no reference added
  bool restoreObject(const char* name, CmObject& object) const;
  int32_t getBinarySize(const char* name) const;
  const void* getBinaryData(const char* name) const;
  // Copies exactly size bytes when the block holds at least that many.
  bool getBinary(const char* name, void* buffer, int32_t size) const;

  // --- Lists ----------------------------------------------------------------------------
  bool appendIntToList(const char* name, int64_t value);
  bool nextIntFromList(const char* name, int64_t& value);
  bool nextInt32FromList(const char* name, int32_t& value);
  bool nextInt16FromList(const char* name, int16_t& value);
  bool appendFloatToList(const char* name, double value);
  bool nextFloatFromList(const char* name, double& value);
  bool appendStringToList(const char* name, const char* text, bool copy = true);
  bool nextStringFromList(const char* name, CmStr& text);
  bool appendObjectToList(const char* name, CmObject* object, bool owned);
  CmObject* nextObjectFromList(const char* name, const char* className = nullptr);
  bool appendAttributesToList(const char* name, FAttributes* attributes);  // takes the reference
  FAttributes* nextAttributesFromList(const char* name);                   // reference added
  bool appendStoredObjectToList(const char* name, const CmObject& object, bool snapshot = false);
  bool restoreObjectFromList(const char* name, CmObject& object);
  int32_t getListCount(const char* name) const;
  bool resetList(const char* name);
  // Also every nested set and the sets of every nested-set list.
  bool resetAllLists();

  // --- Entry access ---------------------------------------------------------------------
  int32_t countAttributes() const;
  FStringIDAttribute* attributeAt(int32_t index) const;
  FStringIDAttribute* findAttribute(const char* name) const;
  int32_t indexOfAttribute(const char* name) const;
  bool removeAttributeAt(int32_t index);
  // Empties this set, then appends a clone of every entry of source.
  bool copyFrom(const FAttributes& source);

  // --- Path lookup ("a|b|c") -------------------------------------------------------------
  FAttributes* findAttributesByPath(const char* path) const;
  // Integer as kind 1, double as kind 2, text as kind 4 (lent).
  bool findValueByPath(const char* path, VariantValue& value) const;

  // --- Table conversion ------------------------------------------------------------------
  bool storeAdditionalAttributes(const FAttributeTable& table, const char* name = kAdditionalAttributes);
  bool storeAdditionalIdAttributes(const FIDAttributeTable& table, const char* name = kAdditionalAttributes);
  bool restoreAdditionalAttributes(FAttributeTable& table, const char* name = kAdditionalAttributes,
                                   bool keepExisting = false) const;
  bool restoreAdditionalIdAttributes(FIDAttributeTable& table, const char* name = kAdditionalAttributes,
                                     bool keepExisting = false) const;
  // Replaces everything that points into live objects by copies and placeholders.
  bool makeSelfContained();
  // The largest placeholder id anywhere in the tree (0 for none): writers number live objects
  // above it, so ids stay unique within one document.
  int64_t highestPlaceholderId() const;
  // Every placeholder id anywhere in the tree.
  void collectPlaceholderIds(std::unordered_set<int64_t>& ids) const;

  // --- Persistence ------------------------------------------------------------------------
  // The binary attribute stream on the archive's stream (FAttributesArchive.cpp).
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;
  // Share this set's value array with the other set.
  bool storeAttributes(FAttributes& target) const override;
  bool loadAttributes(FAttributes& source) override;

  // An object entry of the list kind, or null.
  FAttrList* getList(const char* name, const char* listClass) const;

 private:
  // The COM face: a member rather than a base, since its result-code slots share names with the
  // set's own bool operations.
  class Access final : public IAttributeAccess {
   public:
    explicit Access(FAttributes& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return owner.addRef(); }
    uint32_t release() override { return owner.release(); }
    HRESULT setValue(const char* name, VariantValue* value) override;
    HRESULT appendValue(const char* name, VariantValue* value) override;
    HRESULT setBinary(const char* name, const void* data, int32_t size, bool copy) override;
    HRESULT getValue(const char* name, VariantValue* value) override;
    HRESULT nextValue(const char* name, VariantValue* value) override;
    int32_t getListCount(const char* name) override { return owner.getListCount(name); }
    HRESULT resetList(const char* name) override { return owner.resetList(name) ? S_OK : S_FALSE; }
    HRESULT resetAllLists() override { return owner.resetAllLists() ? S_OK : S_FALSE; }
    HRESULT getBinary(const char* name, void* buffer, int32_t size) override {
      return owner.getBinary(name, buffer, size) ? S_OK : S_FALSE;
    }
    int32_t getBinarySize(const char* name) override { return owner.getBinarySize(name); }

   private:
    FAttributes& owner;
  };

  CmArray* values();  // made on first use; null when memory runs out
  FStringIDAttribute* entryFor(const char* name, uint16_t options);
  // The stored object of a placeholder, or the object itself.
  static CmObject* resolved(CmObject* object);
  void shareArray(FAttributes& target) const;

  mutable CmArray* valueArray = nullptr;
  Access access{*this};
};

// Numbers the live objects of one written tree above its highest placeholder id. A tree whose
// placeholders already reach the top of the range numbers from 1 again, skipping the ids they
// use, so a hostile document cannot make two objects share an id.
class FObjectIdSource {
 public:
  explicit FObjectIdSource(const FAttributes& tree);
  int64_t next();

 private:
  const FAttributes& tree;
  int64_t candidate = 1;
  bool wrapped = false;
  std::unordered_set<int64_t> used;
};
