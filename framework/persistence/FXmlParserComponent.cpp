// The XML reader as a component: a parser that forwards its events to a handler.
#include "framework/persistence/FXmlParserComponent.h"

#include <cstring>
#include <vector>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FXmlParser.h"

// Lets code drive the XML reader through an interface: a private subclass of the parser turns
// start tags, end tags and text into calls on a handler, and the component's methods steer that
// subclass. xpInitialize has to come first because it creates the reader; the other methods
// tolerate a missing one by answering E_UNEXPECTED, an empty name or error code 0. During xpParse
// control runs from the component into the parser and out to the handler, which gets the
// component's interface and can call back into it, for example to abort.
class FXmlParserComponent::Reader : public FXmlParser {
 public:
  Reader(FStream* stream, IXmlElementHandler* handler, IXmlParser* face)
      : FXmlParser(stream, true), handler(handler), face(face) {}

  bool onStartElement(const char* name, const FXmlAttributeList& attributes, bool isEmpty, void* context) override {
    const int32_t count = attributes.count();
    // Tested before the fixed arrays are filled: 50 attributes still fit, while a tag with 51
    // stops the parse instead of writing past their end.
    if (count > kMaxComponentAttributes) return false;
    const char* names[kMaxComponentAttributes];
    const char* values[kMaxComponentAttributes];
    for (int32_t i = 0; i < count; ++i) {
      names[i] = attributes.getName(i);
      values[i] = attributes.getValue(i);
    }
    // Without a handler the event counts as accepted, so the input is still parsed to its end. The
    // two arrays live in this stack frame, so a handler must not keep them after it returns.
    return !handler || handler->startElement(face, name, count, names, values, isEmpty, context);
  }
  bool onEndElement(const char* name, void* context) override {
    return !handler || handler->endElement(face, name, context);
  }
  void onText(const char* text, int32_t length, void* context) override {
    if (handler) handler->text(face, text, length, context);
  }

 private:
  IXmlElementHandler* handler;
  IXmlParser* face;
};

namespace {
constexpr FUidCreator makeParser = &newAs<FXmlParserComponent, IXmlParser>;
void registerParserCreator() { registerUidCreator(IID_IXmlParser, makeParser); }
void registerSecondParserCreator() { registerUidCreator(IID_IXmlParser2, makeParser); }
[[maybe_unused]] const bool parserQueued = addDeferredRegistration(&registerParserCreator);
[[maybe_unused]] const bool secondParserQueued = addDeferredRegistration(&registerSecondParserCreator);
}  // namespace

FXmlParserComponent::FXmlParserComponent() = default;

FXmlParserComponent::~FXmlParserComponent() { delete reader; }

HRESULT FXmlParserComponent::queryInterface(const GUID& iid, void** object) {
  if (object && (isEqualGUID(iid, IID_IXmlParser) || isEqualGUID(iid, IID_IXmlParser2))) {
    addRef();
    *object = static_cast<IXmlParser*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

HRESULT FXmlParserComponent::xpInitialize(IUnknown* object, IXmlElementHandler* handler) {
  if (reader) return S_FALSE;
  void* face = nullptr;
  // A successful query adds a reference, which the release below gives back on every path that
  // follows.
  if (!object || object->queryInterface(IID_IByteStream, &face) != S_OK || !face) return E_INVALIDARG;
  IByteStream* bytes = static_cast<IByteStream*>(face);
  FStream* stream = dynamic_cast<FStream*>(bytes);
  // The reader takes its own reference on the stream, so this has to come before the query's
  // reference is released. If the allocation fails, reader stays null and a later call may try
  // again.
  if (stream) reader = new (std::nothrow) Reader(stream, handler, this);
  bytes->release();
  if (!stream) return E_INVALIDARG;
  return reader ? S_OK : E_UNEXPECTED;
}

HRESULT FXmlParserComponent::xpParse(void* context) {
  if (!reader) return E_UNEXPECTED;
  return reader->parse(context) ? S_OK : S_FALSE;
}

HRESULT FXmlParserComponent::xpAbort(int32_t kind) {
  if (!reader) return E_UNEXPECTED;
  reader->setErrorCode(kind == 1 ? FXmlParser::kErrorUnexpectedTag : FXmlParser::kErrorMalformed);
  return S_OK;
}

HRESULT FXmlParserComponent::xpCurrentElementName(char* text, int32_t size) {
  if (!text || size < 1) return E_INVALIDARG;
  const char* name = reader ? reader->currentElementName() : nullptr;
  const size_t length = name ? std::strlen(name) : 0;
  // Leaves room for the terminator: with size 4, "title" is cut to 3 characters, "tit", while
  // "row" fits whole. Size 1 gives an empty string.
  const size_t kept = length < static_cast<size_t>(size) ? length : static_cast<size_t>(size) - 1;
  if (kept) std::memcpy(text, name, kept);
  text[kept] = 0;
  return S_OK;
}

HRESULT FXmlParserComponent::xpSetKeepWhitespace(int32_t on) {
  if (!reader) return E_UNEXPECTED;
  reader->setKeepWhitespace(on != 0);
  return S_OK;
}

HRESULT FXmlParserComponent::xpSetStopAfterRoot() {
  if (!reader) return E_UNEXPECTED;
  reader->setStopAfterRoot(true);
  return S_OK;
}

HRESULT FXmlParserComponent::xpSyncStream() {
  if (!reader) return E_UNEXPECTED;
  reader->syncStream();
  return S_OK;
}

int32_t FXmlParserComponent::getErrorCode() const { return reader ? reader->getErrorCode() : 0; }
