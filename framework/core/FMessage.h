// FMessage: a named message (identifier text plus named attributes); FReceiver: an object
// with a process-unique receiver id. IMessage and IMessageHandler are their COM-style faces.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/InterfaceIds.h"


struct IMessage : IUnknown {
  virtual bool isMessageID(const char* id) = 0;
  virtual const char* getMessageID() = 0;
  virtual HRESULT setMessageID(const char* id) = 0;
  virtual HRESULT setInt(const char* name, int64_t value) = 0;
  // S_FALSE (and 0) when the attribute is missing.
  virtual HRESULT getInt(const char* name, int64_t* value) = 0;
  virtual HRESULT setFloat(const char* name, double value) = 0;
  virtual HRESULT getFloat(const char* name, double* value) = 0;
  virtual HRESULT setString(const char* name, const char* text) = 0;
  virtual const char* getString(const char* name) = 0;

 protected:
  ~IMessage() = default;
};

struct IMessageHandler : IUnknown {
  virtual int32_t handleMessage(IMessage* message) = 0;

 protected:
  ~IMessageHandler() = default;
};

class FMessage : public CmObject, public IMessage {
 public:
  CM_DECLARE_CLASS(FMessage, CmObject)

  FMessage() = default;
  explicit FMessage(const char* id) : identifier(id) {}
  FMessage(const FMessage& other);
  ~FMessage() override = default;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  bool isMessage(const char* id) const;
  const CmStr& getId() const { return identifier; }

  // Missing attributes read as 0, 0.0 or null; text attributes read as numbers.
  int64_t getInt(const char* name) const;
  double getFloat(const char* name) const;
  // Null removes the attribute. With `owning` the message takes over the caller's reference.
  bool setObject(const char* name, CmObject* object, bool owning);
  CmObject* getObject(const char* name) const;
  void setPointer(const char* name, void* pointer);
  void* getPointer(const char* name) const;
  bool hasAttribute(const char* name) const { return find(name) != nullptr; }
  bool removeAttribute(const char* name);
  int32_t attributeCount() const { return static_cast<int32_t>(attributes.size()); }

  // The identifier, the count of archivable entries (plain pointers and entries marked
  // "not archived" stay out), then each entry as its name followed by its value.
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;

  // IMessage (also the plain setters).
  bool isMessageID(const char* id) override { return isMessage(id); }
  const char* getMessageID() override;
  HRESULT setMessageID(const char* id) override;
  HRESULT setInt(const char* name, int64_t value) override;
  HRESULT getInt(const char* name, int64_t* value) override;
  HRESULT setFloat(const char* name, double value) override;
  HRESULT getFloat(const char* name, double* value) override;
  HRESULT setString(const char* name, const char* text) override;
  const char* getString(const char* name) override;

 private:
  struct Attribute {
    CmStr name;
    FAttributeValue value;
  };
  Attribute* find(const char* name) const;
  // The entry of that name, appended when new; null for a missing name or when memory runs out.
  FAttributeValue* slot(const char* name);

  CmStr identifier;
  std::vector<std::unique_ptr<Attribute>> attributes;
};

// Draws the lowest free receiver id (from 1000) when made and gives it back when destroyed;
// the id set is shared by all threads and guarded. A receiver's destructor cancels the
// messages still queued for it, so none reaches a receiver that is gone.
class FReceiver : public CmObject {
 public:
  CM_DECLARE_CLASS(FReceiver, CmObject)

  static constexpr int32_t kFirstId = 1000;

  explicit FReceiver(int32_t userValue = 0);
  FReceiver(const FReceiver& other);  // the copy keeps the id and does not draw a new one
  ~FReceiver() override;

  int32_t compare(const CmObject* other) const override;
  int32_t getReceiverId() const { return receiverId; }
  int32_t getUserValue() const { return userValue; }

 private:
  int32_t receiverId;
  int32_t userValue;
  bool ownsId;
};
