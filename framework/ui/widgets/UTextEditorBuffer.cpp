// The editor's document and the value that shares it, with their archive and attribute forms.
#include <cstring>
#include <new>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FStream.h"
#include "framework/ui/widgets/UTextEditor.h"

// Keeps the editor's text as bytes ended by a zero and moves it between memory, the attached view,
// archives and attributes. While a view is attached its control holds the current text, so both
// store paths first pull that text into the buffer. Loading from an archive pushes the text back
// to the view. The value holds a counted reference to a buffer and reaches the control through the
// buffer's view pointer.
CM_DEFINE_CLASS(UTextEditorBuffer, CmBuffer)

namespace {

IUnknown* newTextEditorValue() {
  auto* value = new (std::nothrow) UTextEditorValue(nullptr);
  return value ? static_cast<IUnknown*>(static_cast<CmObject*>(value)) : nullptr;
}
void registerTextEditorValue() { registerUidCreator(CID_TextEditorValue, &newTextEditorValue); }
// Nothing reads this constant; its initialiser queues the registration during static
// initialisation.
[[maybe_unused]] const bool textEditorValueQueued = addDeferredRegistration(&registerTextEditorValue);

}  // namespace

// --- UTextEditorBuffer ---------------------------------------------------------------------------

void UTextEditorBuffer::setText(const char* text) {
  // The old text goes before the new is read, so the argument must not point into this buffer.
  // Null or empty text leaves used size 0, without even a zero byte.
  clear();
  if (!text || !*text) return;
  // Exactly the text and its zero: the archive form writes the whole block.
  const auto length = static_cast<int32_t>(std::strlen(text));
  resize(length + 1);
  // A failed resize shows only in the capacity; the buffer then stays empty. For "ab" three bytes
  // are needed.
  if (getCapacity() < length + 1) return;
  std::memcpy(getData(), text, static_cast<size_t>(length) + 1);
  setSize(length + 1);
}

CmStr UTextEditorBuffer::toText() const {
  const auto* bytes = reinterpret_cast<const char*>(getData());
  if (!bytes || getSize() <= 0) return CmStr();
  // Without a zero byte the whole used size is text, so the search never runs past it.
  const void* zero = std::memchr(bytes, 0, static_cast<size_t>(getSize()));
  const int32_t length = zero ? static_cast<int32_t>(static_cast<const char*>(zero) - bytes) : getSize();
  return CmStr(bytes, length);
}

void UTextEditorBuffer::syncFromView(bool stripReturns) {
  if (!view) return;
  view->getText(*this, stripReturns);
  int32_t start = 0, end = 0;
  // The selection's end becomes the caret; if the query fails, the old one stays.
  if (view->getSelection(start, end)) cursor = end;
}

void UTextEditorBuffer::showInView() {
  if (!view) return;
  const CmStr text = toText();
  view->setText(text.text());
}

// Only the text is refreshed from the view; the cursor goes out as last remembered.
bool UTextEditorBuffer::storeToArchive(FBinaryArchive& archive) const {
  // The shown text is the document; reading it in changes what is stored, not what it means.
  if (view) view->getText(const_cast<UTextEditorBuffer&>(*this), true);
  FStream* stream = archive.getStream();
  if (!stream || !CmBuffer::storeToArchive(archive)) return false;
  stream->writeInt32(cursor);
  stream->writeInt32(0);
  stream->writeInt32(0);
  return archive.getError() == 0;
}

bool UTextEditorBuffer::loadFromArchive(FBinaryArchive& archive) {
  CmBuffer::loadFromArchive(archive);
  if (FStream* stream = archive.getStream()) {
    int32_t stored = 0, reserved = 0;
    if (stream->readInt32(stored)) cursor = stored;
    // Both trailing zeros written by the store are consumed, leaving the stream at whatever
    // follows.
    stream->readInt32(reserved);
    stream->readInt32(reserved);
  }
  showInView();
  return true;
}

bool UTextEditorBuffer::storeAttributes(FAttributes& attributes) const {
  if (view) view->getText(const_cast<UTextEditorBuffer&>(*this), true);
  attributes.setBinary("Data", getData(), getSize(), true);
  attributes.setInt64("Cursor", cursor);
  return true;
}

bool UTextEditorBuffer::loadAttributes(FAttributes& attributes) {
  const int32_t size = attributes.getBinarySize("Data");
  const auto* bytes = static_cast<const uint8_t*>(attributes.getBinaryData("Data"));
  if (size > 0 && bytes) {
    // A stored text without its zero byte gets one: the readers stop at the first zero.
    const bool terminated = bytes[size - 1] == 0;
    // Two bytes "ab" without a zero give a total of 3, with the zero put at index 2. Missing or
    // empty data keeps the present text.
    const int32_t total = terminated ? size : size + 1;
    resize(total);
    if (getCapacity() >= total) {
      std::memcpy(getData(), bytes, static_cast<size_t>(size));
      if (!terminated) getData()[size] = 0;
      setSize(total);
    }
  }
  int64_t stored = 0;
  if (attributes.queryInt64("Cursor", stored)) cursor = static_cast<int32_t>(stored);
  return true;
}

// --- UTextEditorValue ----------------------------------------------------------------------------

UTextEditorValue::UTextEditorValue(UTextEditorBuffer* given) {
  if (given) {
    buffer = given;
    buffer->addRef();
  } else {
    // The new object's initial reference becomes this value's own, so no addRef. Failed allocation
    // leaves null, hence the checks elsewhere.
    buffer = new (std::nothrow) UTextEditorBuffer;
  }
}

UTextEditorValue::UTextEditorValue(const UTextEditorValue& other) : UValue(other), buffer(other.buffer) {
  if (buffer) buffer->addRef();
}

UTextEditorValue::~UTextEditorValue() {
  if (buffer) buffer->release();
}

void UTextEditorValue::setBuffer(UTextEditorBuffer* newBuffer) {
  if (newBuffer == buffer) return;
  // Referencing the new buffer first keeps it alive should releasing the old one drop its last
  // other reference.
  if (newBuffer) newBuffer->addRef();
  if (buffer) buffer->release();
  buffer = newBuffer;
}

void UTextEditorValue::toString(CmStr& text) const { text = buffer ? buffer->toText() : CmStr(); }

void UTextEditorValue::editText(const char* text) {
  // Without an attached view the text is dropped.
  if (buffer && buffer->getView()) buffer->getView()->setText(text);
}
