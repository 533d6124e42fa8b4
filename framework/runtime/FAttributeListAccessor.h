// IAttributeList and FAttributeListAccessor: the COM-style face through which components and
// foreign objects read and write an attribute table without the framework's classes.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"

class FAttributeTable;

// Called by `IAttributeList::enumerate` for each integer, double and text entry, in name order.
struct IAttributeVisitor {
  virtual void visitInt(const char* name, int64_t value) = 0;
  virtual void visitFloat(const char* name, double value) = 0;
  virtual void visitString(const char* name, const char* value) = 0;

 protected:
  ~IAttributeVisitor() = default;
};

// Names are C texts; set operations answer whether the table took the value.
struct IAttributeList : IUnknown {
  virtual bool setInt(const char* name, int64_t value) = 0;
  virtual bool queryInt(const char* name, int64_t* value) = 0;
  virtual int64_t getInt(const char* name) = 0;
  virtual bool setFloat(const char* name, double value) = 0;
  virtual bool queryFloat(const char* name, double* value) = 0;
  virtual double getFloat(const char* name) = 0;
  virtual bool setString(const char* name, const char* text) = 0;
  virtual const char* getString(const char* name) = 0;
  virtual bool contains(const char* name) = 0;
  virtual bool remove(const char* name) = 0;
  virtual bool isEmpty() = 0;
  virtual void enumerate(IAttributeVisitor* visitor) = 0;
  // Keeps a copy of the bytes; false for a null name or data or a size of 0.
  virtual bool setBinary(const char* name, const void* data, int32_t size) = 0;
  // Null unless the stored bytes number at least `minimumSize`.
  virtual const void* getBinaryData(const char* name, int32_t minimumSize) = 0;
  virtual bool queryBinary(const char* name, const void** data, int32_t* size) = 0;
  // A framework object behind the interface is stored as itself (not owned); a foreign one
  // through an owned wrapper holding a reference of its own.
  virtual bool setInterface(const char* name, IUnknown* object) = 0;
  virtual CmObject* getObject(const char* name) = 0;

 protected:
  ~IAttributeList() = default;
};

// Has no class information of its own. One thread at a time.
class FAttributeListAccessor : public CmObject, public IAttributeList {
 public:
  // Works on a new empty table of its own.
  FAttributeListAccessor();
  // Works on the caller's table, which it never frees.
  explicit FAttributeListAccessor(FAttributeTable* borrowed);
  FAttributeListAccessor(const FAttributeListAccessor&) = delete;
  FAttributeListAccessor& operator=(const FAttributeListAccessor&) = delete;
  ~FAttributeListAccessor() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  CmObject* clone() const override { return nullptr; }  // a table view is not copied

  IAttributeList* face() { return this; }
  FAttributeTable* getTable() const { return table; }

  bool setInt(const char* name, int64_t value) override;
  bool queryInt(const char* name, int64_t* value) override;
  int64_t getInt(const char* name) override;
  bool setFloat(const char* name, double value) override;
  bool queryFloat(const char* name, double* value) override;
  double getFloat(const char* name) override;
  bool setString(const char* name, const char* text) override;
  const char* getString(const char* name) override;
  bool contains(const char* name) override;
  bool remove(const char* name) override;
  bool isEmpty() override;
  void enumerate(IAttributeVisitor* visitor) override;
  bool setBinary(const char* name, const void* data, int32_t size) override;
  const void* getBinaryData(const char* name, int32_t minimumSize) override;
  bool queryBinary(const char* name, const void** data, int32_t* size) override;
  bool setInterface(const char* name, IUnknown* object) override;
  CmObject* getObject(const char* name) override;

 private:
  FAttributeTable* table;
  bool ownsTable;
};
