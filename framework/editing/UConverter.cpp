/*
 * Finds a converter or filter that suits an object, class or file type and runs it. Searches go in
 * list order, and a filter search stops at the first match. Start-up makes the registry and hands
 * its functions to the data packages and windows; shut-down takes them back before releasing it.
 * Reading and writing lend the caller's stream to a filter from the list for the length of one
 * call.
 */
#include "framework/editing/UConverter.h"

#include <cstring>
#include <memory>

#include "framework/core/ClassInfo.h"
#include "framework/core/CmString.h"
#include "framework/core/FInitializer.h"
#include "framework/runtime/FFileStream.h"
#include "framework/runtime/FFileTypes.h"
#include "framework/editing/UDragPack.h"
#include "framework/ui/views/tree/UDataPackage.h"
#include "framework/ui/windows/UWindow.h"

namespace {

UConverter* converterRegistry = nullptr;

// Releases the registry when the library unloads; the hook may never have run.
struct UConverterLifetime {
  ~UConverterLifetime() { UConverter::shutDown(); }
} converterLifetime;

FInitializer converterHook(&UConverter::startUp, "UConverter");

// A missing name counts as an empty one, so null and "" are equal and strcmp never gets null.
bool sameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// Whether the class of that name is registered and is, or derives from, the wanted class.
bool registeredKindOf(const char* className, const char* wanted) {
  const ClassInfo* info = ClassRegistry::find(className);
  return info && wanted && info->inheritsFrom(wanted);
}

template <class Visit>
void forEachIn(const CmLinkedList& list, Visit visit) {
  std::unique_ptr<CmIterator> it(list.newIterator());
  while (it && !it->done())
    if (visit(it->next())) return;
}

// Every converter from the object's exact class to a registered kind of the class that accepts
// the object, in order, until `visit` answers true.
template <class Visit>
void forEachConverterOf(const CmLinkedList& converters, CmObject* object, const char* className, Visit visit) {
  if (!object) return;
  forEachIn(converters, [&](CmObject* o) {
    auto* c = static_cast<UObjectFilter*>(o);
    // The order matters: from here canConvert is asked only about objects of the converter's own
    // source class, and visit sees only converters that agreed.
    return object->isClass(c->getSourceClass()) && registeredKindOf(c->getTargetClass(), className) && c->canConvert(object) &&
           visit(*c);
  });
}

// The first filter of the type (when given) that `takes` accepts.
template <class Takes>
UFileFilter* firstFilter(const CmLinkedList& filters, const FFileType* type, Takes takes) {
  UFileFilter* found = nullptr;
  forEachIn(filters, [&](CmObject* o) {
    auto* f = static_cast<UFileFilter*>(o);
    if (takes(*f) && (!type || UConverter::sameType(f->getFileType(), *type))) found = f;
    return found != nullptr;
  });
  return found;
}

bool packageCanConvert(CmObject* object, const char* className) {
  const UConverter* r = UConverter::instance();
  return r && r->canConvert(object, className);
}

CmObject* packageConvert(CmObject* object, const char* className) {
  const UConverter* r = UConverter::instance();
  return r ? r->convert(object, className) : nullptr;
}

}  // namespace

// --- Converters and filters ------------------------------------------------------------------

UObjectFilter::UObjectFilter(const char* source, const char* target) {
  if (source) sourceClass.assign(source);
  if (target) targetClass.assign(target);
}

// The base class refuses, so a subclass that overrides only convert is never picked by the
// registry's searches.
bool UObjectFilter::canConvert(CmObject*) { return false; }
CmObject* UObjectFilter::convert(CmObject*) { return nullptr; }

UFileFilter::UFileFilter(const FFileType& type, const char* name) : fileType(type) {
  if (name) className.assign(name);
}

bool UFileFilter::read(CmObject*) { return false; }
bool UFileFilter::canRead() const { return false; }
bool UFileFilter::write(CmObject*) { return false; }
bool UFileFilter::canWrite() const { return false; }
bool UFileFilter::accepts(const CmObject* object) const { return object && object->isClass(getFilteredClass()); }

UTextFilter::UTextFilter() : UFileFilter(textFileType(), "CmString") {}

const FFileType& UTextFilter::textFileType() { return FFileTypes::converterTextFile(); }

bool UTextFilter::read(CmObject* object) {
  auto* string = dynamic_cast<CmString*>(object);
  if (!string || !stream) return false;
  char buffer[256];
  for (;;) {
    int32_t n = 0;
    uint8_t byte = 0;
    while (n < 255 && stream->readUInt8(byte)) buffer[n++] = static_cast<char>(byte);
    if (n > 0) string->fText.append(buffer, n);
    // A short chunk means the stream has run out. 600 bytes arrive as 255, 255 and 90; exactly 255
    // take a second pass that reads nothing. An empty stream leaves the string as it was and still
    // counts as success.
    if (n < 255) return true;
  }
}

bool UTextFilter::write(CmObject* object) {
  auto* string = dynamic_cast<CmString*>(object);
  if (!string || !stream) return false;
  const int32_t n = string->fText.length();
  if (n <= 0) return false;
  const char zero = 0;
  // "Hi" puts three bytes in the stream. A short write of the text skips the zero and fails.
  return stream->write(string->text(), n) == n && stream->write(&zero, 1) == 1;
}

// --- The registry ----------------------------------------------------------------------------

UConverter::UConverter() {
  converters.setOwnership(kCmOwned);
  filters.setOwnership(kCmOwned);
  converterRegistry = this;
}

UConverter::UConverter(const UConverter& other) : CmObject(other) {
  converters.setOwnership(kCmOwned);
  filters.setOwnership(kCmOwned);
  converters.addAll(other.converters);
  filters.addAll(other.filters);
}

UConverter::~UConverter() {
  // A copy, or a registry that a later one has replaced, must not clear the pointer to the one in
  // use.
  if (converterRegistry == this) converterRegistry = nullptr;
}

UConverter* UConverter::instance() { return converterRegistry; }

bool UConverter::startUp() {
  if (!converterRegistry) {
    // The result needs no variable: the constructor stores the new registry in converterRegistry,
    // which the next line uses. A second call skips this block and installs the same functions
    // again.
    new UConverter();
    converterRegistry->addFilter(new UTextFilter());
  }
  UDataPackage::installConversion({&packageCanConvert, &packageConvert});
  // Windows made from now on take drops from this program and from others.
  UWindow::setDropTargetFactory(&UDragPack::createDropTarget);
  return true;
}

void UConverter::shutDown() {
  if (!converterRegistry) return;
  UDataPackage::installConversion({});
  UWindow::setDropTargetFactory(nullptr);
  // The pointer is cleared first, so instance() already answers null while the registry and its
  // filters are being destroyed; the destructor then finds nothing to clear.
  UConverter* r = converterRegistry;
  converterRegistry = nullptr;
  r->release();
}

void UConverter::addConverter(UObjectFilter* converter) {
  if (!converter) return;
  // An owning list takes over the reference.
  if (!converters.append(converter)) converter->release();
}

void UConverter::addFilter(UFileFilter* filter) {
  if (!filter) return;
  // Either way the caller's reference is used up: by the list, or here when append refuses.
  if (!filters.append(filter)) filter->release();
}

// The result still belongs to the list; callers must not release it.
UObjectFilter* UConverter::findConverter(CmObject* object, const char* className) const {
  UObjectFilter* found = nullptr;
  forEachConverterOf(converters, object, className, [&](UObjectFilter& c) {
    found = &c;
    return true;
  });
  return found;
}

CmObject* UConverter::convert(CmObject* object, const char* className) const {
  CmObject* made = nullptr;
  // A converter that gives null is passed over for the next one, so a yes from canConvert is no
  // promise of an object here.
  forEachConverterOf(converters, object, className, [&](UObjectFilter& c) { return (made = c.convert(object)) != nullptr; });
  return made;
}

UFileFilter* UConverter::findFilterByClass(const char* className, const FFileType* type) const {
  // With neither given, any filter would match, so the answer is none. With only a type, the first
  // filter of that type is taken whatever its class.
  if (!className && !type) return nullptr;
  return firstFilter(filters, type, [&](const UFileFilter& f) { return !className || sameText(f.getFilteredClass(), className); });
}

UFileFilter* UConverter::findFilterForObject(const CmObject* object, const FFileType* type) const {
  if (!object && !type) return nullptr;
  return firstFilter(filters, type, [&](const UFileFilter& f) { return !object || f.accepts(object); });
}

CmLinkedList* UConverter::getWriteTypes(const CmObject* object) const {
  if (!object) return nullptr;
  auto* types = new CmLinkedList();
  types->setOwnership(kCmOwned);
  forEachIn(filters, [&](CmObject* o) {
    auto* f = static_cast<UFileFilter*>(o);
    if (!f->canWrite() || !object->isKindOf(f->getFilteredClass())) return false;
    bool listed = false;
    // The assignment is also the visit's answer: the scan stops at the first equal type. Two
    // filters for the same type thus leave one entry.
    forEachIn(*types, [&](CmObject* t) { return listed = sameType(*static_cast<FFileType*>(t), f->getFileType()); });
    if (!listed) {
      auto* copy = new FFileType(f->getFileType());
      if (!types->append(copy)) copy->release();
    }
    return false;
  });
  if (types->isEmpty()) {
    types->release();
    return nullptr;
  }
  return types;
}

bool UConverter::writeObject(CmObject* object, FStream& stream) const {
  // A stream of no known file type gives null here, and then the object's class alone picks the
  // filter. With a typed stream a null object can still find one, hence the test below.
  UFileFilter* f = findFilterForObject(object, fileTypeOf(stream));
  if (!object || !f || !f->canWrite()) return false;
  f->setStream(&stream);
  const bool written = f->write(object);
  // The filter outlives this call and does not keep the stream alive, so the pointer is dropped
  // before the caller's stream can go away.
  f->setStream(nullptr);
  return written;
}

CmObject* UConverter::readObject(FStream& stream, const char* className) const {
  UFileFilter* f = findFilterByClass(className, fileTypeOf(stream));
  if (!className || !f) return nullptr;
  CmObject* object = ClassRegistry::createByName(className);
  if (!object) return nullptr;
  bool filled = false;
  if (f->canRead()) {
    f->setStream(&stream);
    filled = f->read(object);
    f->setStream(nullptr);
  }
  // A filter that cannot read ends here as well. The return relies on cmRelease clearing the
  // pointer it is given, since a half-read object must come back as null.
  if (!filled) cmRelease(object);
  return object;
}

bool UConverter::canWriteAs(const CmObject* object, const FFileType& type) const {
  const UFileFilter* f = findFilterForObject(object, &type);
  return object && f && f->canWrite();
}

bool UConverter::canWrite(const CmObject* object) const {
  if (!object) return false;
  const UFileFilter* f = findFilterForObject(object, nullptr);
  return f && f->canWrite();
}

bool UConverter::canFilter(bool read, const CmObject* object, const FFileType* type) const {
  // The object may be null here, unlike in canWrite: the question is then about the type alone.
  const UFileFilter* f = findFilterForObject(object, type);
  return f && (read ? f->canRead() : f->canWrite());
}

bool UConverter::canFilterClass(bool read, const char* className, const FFileType* type) const {
  auto filterCan = [&](const char* name) {
    const UFileFilter* f = findFilterByClass(name, type);
    return f && (read ? f->canRead() : f->canWrite());
  };
  if (filterCan(className)) return true;
  bool answer = false;
  forEachIn(converters, [&](CmObject* o) {
    auto* c = static_cast<UObjectFilter*>(o);
    if (read && sameText(c->getSourceClass(), className))
      answer = filterCan(c->getTargetClass());
    else if (!read && registeredKindOf(c->getTargetClass(), className))
      answer = filterCan(c->getSourceClass());
    return false;
  });
  return answer;
}

const FFileType* UConverter::fileTypeOf(FStream& stream) {
  // Treat the result as borrowed: use it only while the stream lives.
  if (auto* data = dynamic_cast<UDataStream*>(&stream)) return &data->getFileType();
  if (auto* file = dynamic_cast<FFileStream*>(&stream)) return &file->getFileType();
  return nullptr;
}

bool UConverter::sameType(const FFileType& a, const FFileType& b) {
  return a.getMacType() == b.getMacType() && sameText(a.getName(), b.getName()) &&
         sameText(a.getDosExtension(), b.getDosExtension()) && sameText(a.getUnixExtension(), b.getUnixExtension()) &&
         sameText(a.getMimeType(), b.getMimeType()) && sameText(a.getMimeType2(), b.getMimeType2());
}
