// The converter registry: object converters (one class into another) and stream filters (an
// object of one class into or out of a byte stream of one file type), one registry for the
// process, made by the start-up hook "UConverter" and destroyed at shut-down. Data packages ask
// it for objects of a class the object in the package is not of. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FMemoryStream.h"

class FStream;

// A memory stream that knows the file type of its bytes, as drag and clipboard data travel.
class UDataStream : public FMemoryStream {
  CM_DECLARE_CLASS_NAME(UDataStream, FMemoryStream)

 public:
  explicit UDataStream(const FFileType& type) : fileType(type) {}
  // Lent bytes: never grown or freed.
  UDataStream(const FFileType& type, void* memory, int64_t size) : FMemoryStream(memory, size), fileType(type) {}
  UDataStream(const UDataStream& other) = default;

  const FFileType& getFileType() const { return fileType; }
  void setFileType(const FFileType& type) { fileType = type; }

 private:
  FFileType fileType;
};

// Turns objects of the source class into objects of the target class.
class UObjectFilter : public CmObject {
  CM_DECLARE_CLASS_NAME(UObjectFilter, CmObject)

 public:
  UObjectFilter(const char* sourceClass = nullptr, const char* targetClass = nullptr);
  UObjectFilter(const UObjectFilter& other) = default;

  virtual const char* getSourceClass() const { return sourceClass.text(); }
  virtual const char* getTargetClass() const { return targetClass.text(); }
  virtual bool canConvert(CmObject* object);
  // A new object (the caller releases it) or null.
  virtual CmObject* convert(CmObject* object);

 private:
  CmStr sourceClass;
  CmStr targetClass;
};

// Reads objects of its class from a stream of its file type, or writes them into one.
class UFileFilter : public CmObject {
  CM_DECLARE_CLASS_NAME(UFileFilter, CmObject)

 public:
  UFileFilter(const FFileType& type, const char* className);
  UFileFilter(const UFileFilter& other) = default;

  virtual bool read(CmObject* object);
  virtual bool canRead() const;
  virtual bool write(CmObject* object);
  virtual bool canWrite() const;
  // Whether the object's exact class is the filter's class.
  virtual bool accepts(const CmObject* object) const;
  virtual const FFileType& getFileType() const { return fileType; }
  // The class it reads and writes (CmObject::getClassName is the filter's own).
  virtual const char* getFilteredClass() const { return className.text(); }
  // Not retained; set before each use.
  virtual void setStream(FStream* s) { stream = s; }

 protected:
  FStream* stream = nullptr;

 private:
  FFileType fileType;
  CmStr className;
};

// "CmString" as plain text: the string's UTF-8 bytes and one zero byte.
class UTextFilter : public UFileFilter {
  CM_DECLARE_CLASS_NAME(UTextFilter, UFileFilter)

 public:
  UTextFilter();
  UTextFilter(const UTextFilter& other) = default;

  // Appends every byte up to the stream's end.
  bool read(CmObject* object) override;
  bool canRead() const override { return true; }
  // An empty string writes nothing and fails.
  bool write(CmObject* object) override;
  bool canWrite() const override { return true; }

  // "Text File" ("TEXT", "txt", "text/plain").
  static const FFileType& textFileType();
};

class UConverter : public CmObject {
  CM_DECLARE_CLASS_NAME(UConverter, CmObject)

 public:
  // Becomes the process-wide registry.
  UConverter();
  // Clones both lists; the copy is not the process-wide one.
  UConverter(const UConverter& other);
  ~UConverter() override;

  // The process-wide registry; null before the start-up hook ran and after shut-down.
  static UConverter* instance();
  // The start-up hook: makes the registry with its text filter when there is none and installs
  // the data packages' conversion and the windows' drop targets. Tests call it.
  static bool startUp();
  // Releases the process-wide registry (at shut-down; tests).
  static void shutDown();

  // Takes over the caller's reference.
  void addConverter(UObjectFilter* converter);
  void addFilter(UFileFilter* filter);
  const CmLinkedList& getConverters() const { return converters; }
  const CmLinkedList& getFilters() const { return filters; }

  UObjectFilter* findConverter(CmObject* object, const char* className) const;
  bool canConvert(CmObject* object, const char* className) const { return findConverter(object, className) != nullptr; }
  CmObject* convert(CmObject* object, const char* className) const;

  UFileFilter* findFilterByClass(const char* className, const FFileType* type) const;
  UFileFilter* findFilterForObject(const CmObject* object, const FFileType* type) const;
  // A new owning list of copies of the file types it can be written as, each once; null for none.
  CmLinkedList* getWriteTypes(const CmObject* object) const;
  bool writeObject(CmObject* object, FStream& stream) const;
  CmObject* readObject(FStream& stream, const char* className) const;
  bool canWriteAs(const CmObject* object, const FFileType& type) const;
  bool canWrite(const CmObject* object) const;
  bool canFilter(bool read, const CmObject* object, const FFileType* type) const;
  bool canFilterClass(bool read, const char* className, const FFileType* type) const;

  // The file type of a stream's bytes: a data stream's or a file stream's; null for others.
  static const FFileType* fileTypeOf(FStream& stream);
  // Equal in every field.
  static bool sameType(const FFileType& a, const FFileType& b);

 private:
  CmLinkedList converters;
  CmLinkedList filters;
};
