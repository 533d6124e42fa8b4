// FXmlParserComponent: the XML reader behind a small COM-style interface, for code that makes it
// by id and receives elements through a handler instead of deriving from the reader.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/InterfaceIds.h"


class IXmlParser;

// Borrowed by the parser for the length of the caller's use.
class IXmlElementHandler {
 public:
  // False stops the parse. A tag with more than kMaxComponentAttributes attributes stops it too.
  virtual bool startElement(IXmlParser* parser, const char* name, int32_t count, const char* const* names,
                            const char* const* values, bool isEmpty, void* context) = 0;
  virtual bool endElement(IXmlParser* parser, const char* name, void* context) = 0;
  virtual void text(IXmlParser* parser, const char* text, int32_t length, void* context) = 0;

 protected:
  ~IXmlElementHandler() = default;
};

class IXmlParser : public IUnknown {
 public:
  static constexpr int32_t kMaxComponentAttributes = 50;

  // Once only (later calls answer S_FALSE); E_INVALIDARG unless the object is a stream.
  virtual HRESULT xpInitialize(IUnknown* stream, IXmlElementHandler* handler) = 0;
  // E_UNEXPECTED before initialize; S_OK when the input was read, S_FALSE on an error.
  virtual HRESULT xpParse(void* context) = 0;
  // Kind 1 stops with error 2, any other kind with error 1, at the next step of the parse.
  virtual HRESULT xpAbort(int32_t kind) = 0;
  // The innermost open element (empty when none), cut to `size` bytes with its terminator.
  virtual HRESULT xpCurrentElementName(char* text, int32_t size) = 0;
  virtual HRESULT xpSetKeepWhitespace(int32_t on) = 0;
  virtual HRESULT xpSetStopAfterRoot() = 0;
  // Moves the stream to the first byte the parser has not consumed.
  virtual HRESULT xpSyncStream() = 0;

 protected:
  ~IXmlParser() = default;
};

class FXmlParserComponent : public CmObject, public IXmlParser {
 public:
  CM_CLASS_NAME_OPERATIONS(FXmlParserComponent, CmObject)

  FXmlParserComponent();
  FXmlParserComponent(const FXmlParserComponent&) = delete;
  FXmlParserComponent& operator=(const FXmlParserComponent&) = delete;
  ~FXmlParserComponent() override;
  // A parser is tied to its stream position and handler; it is not copied.
  CmObject* clone() const override { return nullptr; }

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  HRESULT xpInitialize(IUnknown* stream, IXmlElementHandler* handler) override;
  HRESULT xpParse(void* context) override;
  HRESULT xpAbort(int32_t kind) override;
  HRESULT xpCurrentElementName(char* text, int32_t size) override;
  HRESULT xpSetKeepWhitespace(int32_t on) override;
  HRESULT xpSetStopAfterRoot() override;
  HRESULT xpSyncStream() override;

  int32_t getErrorCode() const;

 private:
  class Reader;
  Reader* reader = nullptr;
};
