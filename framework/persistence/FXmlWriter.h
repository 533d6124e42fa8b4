// FXmlWriter: writes XML to a stream one line per element, tab-indented by depth, CR LF line ends,
// with verified end tags and attribute values escaped through the shared entity table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/InterfaceIds.h"
#include "framework/persistence/FXmlAttributeList.h"

class FStream;


class IXmlWriter : public IUnknown {
 public:
  // Holds the object's stream when it is one, else no stream; S_OK either way.
  virtual HRESULT xwSetStream(IUnknown* object) = 0;
  virtual HRESULT xwStartElement(const char* name, int32_t count, const char* const* names,
                                 const char* const* values, int32_t isEmpty) = 0;
  virtual HRESULT xwEndElement(const char* name) = 0;
  // S_FALSE when not enabled.
  virtual HRESULT xwWriteText(const char* text, int32_t enabled) = 0;

 protected:
  ~IXmlWriter() = default;
};

class FXmlWriter : public CmObject, public IXmlWriter {
 public:
  CM_DECLARE_CLASS_NAME(FXmlWriter, CmObject)

  enum Flags : int32_t {
    kSkipEmptyValues = 1,
    kEscapeValues = 2,
  };

  // Holds a reference on the stream (which may be null).
  FXmlWriter(FStream* stream, int32_t flags);
  // The same stream, a copy of the open elements and the flags.
  FXmlWriter(const FXmlWriter& other);
  FXmlWriter& operator=(const FXmlWriter&) = delete;
  ~FXmlWriter() override;

  void setStream(FStream* stream);
  FStream* getStream() const { return stream; }
  int32_t getFlags() const { return flags; }
  int32_t getDepth() const { return static_cast<int32_t>(elements.size()); }

  // One line "<name a="v" ...>" (or "/>"); a non-empty element stays open. `attributes` may be null.
  bool startElement(const char* name, const FXmlAttributeList* attributes, bool isEmpty);
  // False, writing nothing, unless `name` is the innermost open element.
  bool endElement(const char* name);
  // Each line of `text` (split at line feeds) as its own line at the current depth, unescaped.
  bool writeText(const char* text);
  bool writeComment(const char* text);

  // `depth` tabs, the text, CR LF; nothing for an empty text. False on a short write.
  virtual bool writeLine(const char* text, int32_t depth);

  static void escapeValue(std::string& output, const char* text);

  // Component face: the writer's own id gives IXmlWriter, other ids go to the object.
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  HRESULT xwSetStream(IUnknown* object) override;
  HRESULT xwStartElement(const char* name, int32_t count, const char* const* names, const char* const* values,
                         int32_t isEmpty) override;
  HRESULT xwEndElement(const char* name) override;
  HRESULT xwWriteText(const char* text, int32_t enabled) override;

 private:
  FStream* stream = nullptr;
  std::vector<std::string> elements;
  int32_t flags = 0;
};
