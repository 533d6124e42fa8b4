// The line-per-element XML writer.
#include "framework/persistence/FXmlWriter.h"

#include <cstring>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FXmlEntityTable.h"

namespace {
// Builds XML one line at a time and sends each finished line to a stream, using a stack of open
// element names for both the indentation and the check of end tags. Start tags, end tags, text and
// comments all pass through writeLine, the single place that touches the stream. A writer made by
// id starts without a stream and with escaping on, so xwSetStream must come before anything is
// written. The xw methods adapt the same operations to interface callers and turn a false result
// into S_FALSE.
IUnknown* makeWriter() {
  FXmlWriter* writer = new (std::nothrow) FXmlWriter(nullptr, FXmlWriter::kEscapeValues);
  return writer ? static_cast<IXmlWriter*>(writer) : nullptr;
}
void registerWriterCreator() { registerUidCreator(IID_IXmlWriter, &makeWriter); }
[[maybe_unused]] const bool writerQueued = addDeferredRegistration(&registerWriterCreator);
}  // namespace

FXmlWriter::FXmlWriter(FStream* stream, int32_t flags) : flags(flags) { setStream(stream); }

FXmlWriter::FXmlWriter(const FXmlWriter& other) : CmObject(other), IXmlWriter(), elements(other.elements), flags(other.flags) {
  setStream(other.stream);
}

FXmlWriter::~FXmlWriter() { setStream(nullptr); }

void FXmlWriter::setStream(FStream* newStream) {
  // Referencing the new stream first keeps it alive when it is the one already held.
  if (newStream) newStream->addRef();
  if (stream) stream->release();
  stream = newStream;
}

void FXmlWriter::escapeValue(std::string& output, const char* text) { FXmlEntityTable::escape(output, text); }

bool FXmlWriter::writeLine(const char* text, int32_t depth) {
  // An empty text succeeds even without a stream, because there is nothing to write.
  if (!text || !*text) return true;
  if (!stream) return false;
  std::string line(static_cast<size_t>(depth > 0 ? depth : 0), '\t');
  line += text;
  line += "\r\n";
  // Tabs and line end count towards the expected size: "<a/>" at depth 2 is 2 + 4 + 2 = 8 bytes,
  // and a smaller count from the stream is reported as a failure.
  const int64_t size = static_cast<int64_t>(line.size());
  return stream->write(line.data(), size) == size;
}

bool FXmlWriter::startElement(const char* name, const FXmlAttributeList* attributes, bool isEmpty) {
  if (!name || !*name) return false;
  std::string line = "<";
  line += name;
  for (int32_t i = 0; attributes && i < attributes->count(); ++i) {
    const char* value = attributes->getValue(i);
    // With this flag an attribute whose value is null or empty is left out altogether, name
    // included.
    if ((flags & kSkipEmptyValues) && (!value || !*value)) continue;
    line += ' ';
    line += attributes->getName(i);
    line += "=\"";
    if (flags & kEscapeValues)
      escapeValue(line, value);
    else
      line += value;
    line += '"';
  }
  line += isEmpty ? "/>" : ">";
  // The depth is taken before the element is pushed, so a tag is indented by its parents only.
  // With one element open, a child's start tag gets one tab; endElement pops before it asks for
  // the depth, so the end tag gets one tab too.
  const int32_t depth = getDepth();
  if (!isEmpty) elements.emplace_back(name);
  return writeLine(line.c_str(), depth);
}

bool FXmlWriter::endElement(const char* name) {
  if (!name || elements.empty() || elements.back() != name) return false;
  elements.pop_back();
  const std::string line = std::string("</") + name + ">";
  return writeLine(line.c_str(), getDepth());
}

bool FXmlWriter::writeText(const char* text) {
  if (!text) return true;
  bool ok = true;
  while (*text) {
    const char* end = std::strchr(text, '\n');
    size_t length = end ? static_cast<size_t>(end - text) : std::strlen(text);
    std::string piece(text, length);
    // A text that came with CR LF line ends must not gain a second CR.
    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    // writeLine stands first so that the remaining lines are still attempted after one has failed.
    // Blank lines vanish, since writeLine skips empty text: "a\r\n\r\nb" comes out as two lines.
    ok = writeLine(piece.c_str(), getDepth()) && ok;
    // Steps over the line feed when there was one; otherwise this lands on the terminator and ends
    // the loop.
    text += length + (end ? 1 : 0);
  }
  return ok;
}

bool FXmlWriter::writeComment(const char* text) {
  if (!text || !*text) return true;
  const std::string line = std::string("<!-- ") + text + " -->";
  return writeLine(line.c_str(), getDepth());
}

// --- Component face ------------------------------------------------------------------------------

HRESULT FXmlWriter::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IXmlWriter)) {
    addRef();
    *object = static_cast<IXmlWriter*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

HRESULT FXmlWriter::xwSetStream(IUnknown* object) {
  void* face = nullptr;
  FStream* found = nullptr;
  if (object && object->queryInterface(IID_IByteStream, &face) == S_OK && face) {
    IByteStream* bytes = static_cast<IByteStream*>(face);
    found = dynamic_cast<FStream*>(bytes);
    // The writer's own reference must be in place before the query's reference is released.
    setStream(found);
    bytes->release();
  }
  if (!found) setStream(nullptr);
  return S_OK;
}

HRESULT FXmlWriter::xwStartElement(const char* name, int32_t count, const char* const* names,
                                   const char* const* values, int32_t isEmpty) {
  FXmlAttributeList attributes;
  // If either array is null, the element is written without attributes.
  for (int32_t i = 0; names && values && i < count; ++i) attributes.add(names[i], values[i]);
  return startElement(name, &attributes, isEmpty != 0) ? S_OK : S_FALSE;
}

HRESULT FXmlWriter::xwEndElement(const char* name) { return endElement(name) ? S_OK : S_FALSE; }

HRESULT FXmlWriter::xwWriteText(const char* text, int32_t enabled) {
  if (!enabled) return S_FALSE;
  return writeText(text) ? S_OK : S_FALSE;
}
