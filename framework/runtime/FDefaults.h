// FDefaults: one named group of persistent settings with a version number,
// kept in the settings pool (FDefaultPool).
#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class FAttributeTable;
class FStringIDAttribute;

class FDefaults : public CmObject {
 public:
  CM_DECLARE_CLASS(FDefaults, CmObject)

  explicit FDefaults(const char* name = nullptr, int32_t version = 0);
  FDefaults(const FDefaults& other);
  FDefaults& operator=(const FDefaults& other);
  ~FDefaults() override;

  // Groups are the same group when their names match without regard to case.
  bool isEqual(const CmObject* other) const override;
  int32_t compare(const CmObject* other) const override;

  // "Group", "Version" (only when not 0) and the nested set "Values" (only
  // when a value is written).
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  const CmStr& getName() const { return name; }
  void setName(const char* text) { name = text; }
  int32_t getVersion() const { return version; }

  // Setters add or replace the value and answer true (false only without memory
  // or for a null name).
  bool setInt(const char* key, int32_t value) { return setInt64(key, value); }
  bool setInt64(const char* key, int64_t value);
  bool setFloat(const char* key, double value);
  bool setString(const char* key, const char* text);
  // Takes over the caller's reference; a null object removes the value.
  bool setObject(const char* key, CmObject* object);
  // A foreign interface that is no framework object; takes over the
  // caller's reference, and a null interface removes the value.
  bool setInterface(const char* key, IUnknown* object);

  // Factory values: stored only when the key is missing; false when a value
  // was already there (it is left as it is).
  bool setIntIfMissing(const char* key, int32_t value) { return setInt64IfMissing(key, value); }
  bool setInt64IfMissing(const char* key, int64_t value);
  bool setFloatIfMissing(const char* key, double value);
  bool setStringIfMissing(const char* key, const char* text);

  // 0 when missing.
  int32_t getInt(const char* key) const;
  int64_t getInt64(const char* key) const;
  double getFloat(const char* key) const;
  // False, out untouched, when missing.
  bool queryInt(const char* key, int32_t& out) const;
  bool queryInt64(const char* key, int64_t& out) const;
  bool queryFloat(const char* key, double& out) const;
  // The stored text (valid until the value changes) or null.
  const char* getString(const char* key) const;
  // The object value when it is a kind of `className` (any class for null); no
  // reference is added.
  CmObject* getObject(const char* key, const char* className = nullptr) const;
  // An interface value, or null.
  IUnknown* getInterface(const char* key) const;

  bool remove(const char* key);
  bool isEmpty() const;
  void removeAll();

  // The value table, null until the first write. For the pool's interface face.
  FAttributeTable* getTable() const { return values.get(); }
  // The entry for the key, made when missing; null without memory.
  FStringIDAttribute* entryFor(const char* key);
  FStringIDAttribute* find(const char* key) const;

 private:
  CmStr name;
  std::unique_ptr<FAttributeTable> values;
  int32_t version = 0;
};
