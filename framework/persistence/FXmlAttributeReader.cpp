// Reading the XML attribute document: one handler per element, a frame per container.
#include "framework/persistence/FXmlAttributeReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/FAttrList.h"
#include "framework/core/FAttributes.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/persistence/FXmlInstance.h"
#include "framework/persistence/FXmlReference.h"

namespace {

// Turns an attribute document into nested sets, lists and byte blocks. read() parses with a
// document frame, and onStartElement dispatches each element by name. Elements that hold content
// of their own open a new Frame and parse again through readNested, so the open containers sit on
// the call stack, and a finished one is attached to its parent afterwards. Objects are gathered in
// instances and references in pending along the way, and read() connects them once the whole
// document is in.
enum FrameKind : int32_t {
  kObjectFrame = 0,
  kMemberFrame = 1,
  kBinaryFrame = 2,
  kIntListFrame = 3,
  kFloatListFrame = 4,
  kStringListFrame = 5,
  kObjectListFrame = 6,
  kSubListFrame = 7,
  kSubItemFrame = 8,
  kDocumentFrame = 9,
};

// Base 10, so "0x10" gives 0, as does text without a number. Callers rely on that: an id of 0
// counts as missing. Values beyond the 64-bit range stop at its limits.
int64_t parseInteger(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }

// Text after the number is ignored, so "1.5x" gives 1.5.
double parseReal(const char* text) {
  double value = 0.0;
  if (!text || std::sscanf(text, "%lf", &value) != 1) return 0.0;
  return value;
}

// The -1 lets onText skip the tabs and line ends between digits.
int hexNibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Element names are exact byte comparisons.
bool is(const char* name, const char* element) { return std::strcmp(name, element) == 0; }

// Null and empty text become the same here, so readObject keeps separate flags for whether an
// attribute was present.
std::string copyOf(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

// Describes what the innermost open container is filling. The pointers are borrowed: the method
// that opened the frame holds the object until readNested returns. The nibble fields carry half a
// byte from one onText call to the next.
struct FXmlAttributeReader::Frame {
  int32_t kind = kDocumentFrame;
  const char* rootName = nullptr;
  FAttributes* set = nullptr;  // object, member and item frames
  FAttrList* list = nullptr;   // list frames
  FMemoryStream* block = nullptr;
  int32_t pendingNibble = 0;
  bool hasNibble = false;
};

FXmlAttributeReader::FXmlAttributeReader(FStream* stream, FAttributes* document, FXmlArchive* archive)
    : FXmlParser(stream, true), document(document), archive(archive) {
  // Escaping can make a stored text several times longer than it is, and every text the writer
  // stores must read back.
  setMaxValueLength(kMaxDocumentValueLength);
}

FXmlAttributeReader::~FXmlAttributeReader() = default;

// References are connected after the parse because one may name an object that is defined later in
// the document. A null rootName waives the demand that the root element was seen.
bool FXmlAttributeReader::read(const char* rootName) {
  Frame frame;
  frame.rootName = rootName;
  // An empty stream, or one whose text ends before any element, holds no document at all.
  if (!parse(&frame) || openElementCount() != 0 || (rootName && !rootSeen)) return false;
  // Back-references would otherwise close cycles (an object that refers to its container, or
  // two objects that refer to each other) that reference counting never frees; such a reference
  // only observes its target, which the other direction keeps alive.
  for (Pending& entry : pending) {
    const int64_t id = entry.reference->getId();
    auto found = instances.find(id);
    // A reference to an id that no object defined gets no target, and the document still counts as
    // read.
    if (found == instances.end()) continue;
    entry.reference->setTarget(found->second.get(), links.observesOnly(entry.owner, id));
  }
  return true;
}

// Null tells the handlers that a named entry has no place here, as with an "int" inside a list or
// byte block. The document frame also gives null when the reader was made without a set.
FAttributes* FXmlAttributeReader::targetOf(const Frame& frame) const {
  if (frame.kind == kDocumentFrame) return document;
  if (frame.kind == kObjectFrame || frame.kind == kMemberFrame || frame.kind == kSubItemFrame) return frame.set;
  return nullptr;
}

bool FXmlAttributeReader::readNested(Frame& frame, bool isEmpty) {
  // An element without content leaves its new container empty, and there is nothing to parse for
  // it.
  if (isEmpty) return true;
  // Each container costs a nested parse; the cap keeps a hostile document off the stack's end.
  if (nesting >= FAttributes::kMaxDepth) return false;
  ++nesting;
  const bool ok = parse(&frame);
  --nesting;
  return ok;
}

// The returned pointer is for the caller to place in a set or list, while pending shares the
// object so that it can be given its target later. The owner is noted now because it depends on
// which object is being read at this moment.
FXmlReference* FXmlAttributeReader::newReference(int64_t id) {
  FXmlReference* reference = new (std::nothrow) FXmlReference(id);
  if (reference) pending.push_back({CmRef<FXmlReference>::share(reference), links.currentOwner()});
  return reference;
}

// Takes over the object: held releases it on each refusal, and detach() hands it on only when the
// list is about to take it. A null object, as from a failed newReference, is refused.
bool FXmlAttributeReader::appendToList(Frame& frame, CmObject* object) {
  CmRef<CmObject> held(object);
  if (!object || !frame.list || frame.list->getCount() >= FXmlArchive::kMaxListCount) return false;
  if (frame.kind == kObjectListFrame) return static_cast<FObjectList*>(frame.list)->append(held.detach());
  if (frame.kind == kSubListFrame && object->isKindOf("FAttributes"))
    return static_cast<FSubList*>(frame.list)->append(static_cast<FAttributes*>(held.detach()));
  return false;
}

// The context is the Frame passed to the innermost parse(), so the same element name can act
// differently by container.
bool FXmlAttributeReader::onStartElement(const char* name, const FXmlAttributeList& attributes, bool isEmpty,
                                         void* context) {
  Frame& frame = *static_cast<Frame*>(context);
  FAttributes* target = targetOf(frame);
  if (is(name, "int")) return readInt(attributes, target);
  if (is(name, "float")) return readFloat(attributes, target);
  if (is(name, "string")) {
    if (!target) return false;
    const char* entry = attributes.find("name");
    const char* value = attributes.find("value");
    // A string without a name or value is skipped, whereas a number without a value is stored as
    // 0.
    return !entry || !value || target->setString(entry, value);
  }
  if (is(name, "member")) return readMember(attributes, target, isEmpty);
  if (is(name, "list")) return readList(attributes, target, isEmpty);
  if (is(name, "item")) return readItem(attributes, frame, isEmpty);
  if (is(name, "obj")) return readObject(attributes, frame, isEmpty);
  if (is(name, "bin")) return readBinary(attributes, target, isEmpty);
  // No frame is opened, so the elements inside arrive with the enclosing frame.
  if (is(name, "rootObjects")) return true;
  if (is(name, "root")) return readRoot(attributes, isEmpty);
  if (frame.kind == kDocumentFrame) {
    if (frame.rootName && is(name, frame.rootName)) {
      // The root element opens no frame either; its entries arrive with the document frame and go
      // straight into the document set.
      rootSeen = true;
      return true;
    }
    setErrorCode(kErrorMalformed);
  }
  return false;
}

// The end tag needs no work, because the method that opened the container attaches it when its
// nested parse returns.
bool FXmlAttributeReader::onEndElement(const char*, void*) { return true; }

bool FXmlAttributeReader::readInt(const FXmlAttributeList& attributes, FAttributes* target) {
  if (!target) return false;
  const char* entry = attributes.find("name");
  // An entry without a name is passed over and does not fail the document.
  return !entry || target->setInt64(entry, parseInteger(attributes.find("value")));
}

bool FXmlAttributeReader::readFloat(const FXmlAttributeList& attributes, FAttributes* target) {
  if (!target) return false;
  const char* entry = attributes.find("name");
  return !entry || target->setDouble(entry, parseReal(attributes.find("value")));
}

bool FXmlAttributeReader::readMember(const FXmlAttributeList& attributes, FAttributes* target, bool isEmpty) {
  const char* entry = attributes.find("name");
  if (!entry || !target) return false;
  const std::string entryName = entry;  // the attribute list is reused by the nested parse
  CmRef<FAttributes> set(new (std::nothrow) FAttributes);
  if (!set) return false;
  Frame nested;
  nested.kind = kMemberFrame;
  nested.set = set.get();
  if (!readNested(nested, isEmpty)) return false;
  // Attaching comes last, so a member that fails halfway leaves nothing of itself in the parent
  // set.
  return target->setObject(entryName.c_str(), set.detach(), FAttributes::kOwned);
}

bool FXmlAttributeReader::readList(const FXmlAttributeList& attributes, FAttributes* target, bool isEmpty) {
  const char* entry = attributes.find("name");
  const char* type = attributes.find("type");
  if (!target || !entry || !type) return false;
  // The frame kind and the list class must be chosen as a pair, because readItem and appendToList
  // cast the list by the kind alone.
  Frame nested;
  CmRef<FAttrList> list;
  if (is(type, "obj")) {
    nested.kind = kObjectListFrame;
    list = CmRef<FAttrList>(new (std::nothrow) FObjectList(true));
  } else if (is(type, "list")) {
    nested.kind = kSubListFrame;
    list = CmRef<FAttrList>(new (std::nothrow) FSubList);
  } else if (is(type, "int")) {
    nested.kind = kIntListFrame;
    list = CmRef<FAttrList>(new (std::nothrow) FIntList);
  } else if (is(type, "float")) {
    nested.kind = kFloatListFrame;
    list = CmRef<FAttrList>(new (std::nothrow) FFloatList);
  } else if (is(type, "string")) {
    nested.kind = kStringListFrame;
    list = CmRef<FAttrList>(new (std::nothrow) FStringList(true));
  } else {
    return true;  // an unknown type: its items meet the enclosing frame and are ignored there
  }
  if (!list) return false;
  const std::string entryName = entry;
  nested.list = list.get();
  if (!readNested(nested, isEmpty)) return false;
  return target->setObject(entryName.c_str(), list.detach(), FAttributes::kOwned);
}

bool FXmlAttributeReader::readItem(const FXmlAttributeList& attributes, Frame& frame, bool isEmpty) {
  // This range test depends on the order of FrameKind: 3 to 6 are the lists whose items are a
  // single value. kSubListFrame, 7, lies outside because its items have content.
  const bool valueList = frame.kind >= kIntListFrame && frame.kind <= kObjectListFrame;
  if (valueList && !isEmpty) return false;
  // appendToList repeats this limit because "obj" elements reach it without passing through here.
  if (frame.list && frame.list->getCount() >= FXmlArchive::kMaxListCount) return false;
  const char* value = attributes.find("value");
  switch (frame.kind) {
    case kIntListFrame: return static_cast<FIntList*>(frame.list)->append(parseInteger(value));
    case kFloatListFrame: return static_cast<FFloatList*>(frame.list)->append(parseReal(value));
    case kStringListFrame: return !value || static_cast<FStringList*>(frame.list)->append(value);
    case kObjectListFrame: {
      // A missing or unreadable value gives 0, which no reference may use.
      const int64_t id = parseInteger(value);
      return id != 0 && appendToList(frame, newReference(id));
    }
    case kSubListFrame: {
      if (isEmpty) return false;
      CmRef<FAttributes> set(new (std::nothrow) FAttributes);
      if (!set) return false;
      Frame nested;
      nested.kind = kSubItemFrame;
      nested.set = set.get();
      if (!readNested(nested, false)) return false;
      return appendToList(frame, set.detach());
    }
    // Items of a list with an unknown type end up here and are ignored.
    default: return true;
  }
}

bool FXmlAttributeReader::readObject(const FXmlAttributeList& attributes, Frame& frame, bool isEmpty) {
  if (attributes.count() == 0) return false;
  const int64_t id = parseInteger(attributes.find("ID"));
  if (id == 0) return false;
  const char* classText = attributes.find("class");
  const char* nameText = attributes.find("name");
  const bool hasClass = classText != nullptr;
  const std::string className = copyOf(classText);
  const std::string entryName = copyOf(nameText);
  const bool hasName = nameText != nullptr;
  FAttributes* target = targetOf(frame);
  // An object may also stand directly in an object list, where it needs no name to be stored.
  const bool toList = !target && frame.kind == kObjectListFrame;

  // Without a class the element only refers to an object defined elsewhere; with one it is the
  // definition itself.
  if (!hasClass) {
    if (!hasName || (!target && !toList)) return false;
    FXmlReference* reference = newReference(id);
    if (!reference) return false;
    if (target) return target->setObject(entryName.c_str(), reference, FAttributes::kOwned);
    return appendToList(frame, reference);
  }

  CmRef<FAttributes> set(new (std::nothrow) FAttributes);
  if (!set) return false;
  // One id names one object; a document that defines it twice is not one this writer made.
  if (instances.count(id) != 0) return false;
  Frame nested;
  nested.kind = kObjectFrame;
  nested.set = set.get();
  // References made while the content is read are recorded with this id as their owner. leave()
  // follows even when the nested parse failed, which keeps the two calls paired.
  links.enter(id);
  const bool read = readNested(nested, isEmpty);
  links.leave();
  // The id is tested again because the content may have defined it meanwhile: an object 5 nested
  // inside object 5 registers first, and the outer one then fails here.
  if (!read || instances.count(id) != 0) return false;
  CmRef<FXmlInstance> instance(new (std::nothrow) FXmlInstance(id, className.c_str(), set.get()));
  if (!instance) return false;
  // Registration does not depend on the object having a place in a set or list, so one written
  // apart from its container can still be found by the references to it.
  instances.emplace(id, instance);
  links.holdNested(id);
  if (target && hasName) return target->setObject(entryName.c_str(), instance.detach(), FAttributes::kOwned);
  if (toList) return appendToList(frame, instance.detach());
  return true;
}

bool FXmlAttributeReader::readBinary(const FXmlAttributeList& attributes, FAttributes* target, bool isEmpty) {
  const char* entry = attributes.find("name");
  if (!entry || !target) return false;
  const std::string entryName = entry;
  CmRef<FMemoryStream> block(new (std::nothrow) FMemoryStream);
  if (!block) return false;
  Frame nested;
  nested.kind = kBinaryFrame;
  nested.block = block.get();
  if (!readNested(nested, isEmpty)) return false;
  // Rewinding lets the later user of the block read from its first byte.
  block->rewind();
  return target->setObject(entryName.c_str(), block.detach(), FAttributes::kOwned);
}

// The element has two forms: empty with an ID it becomes a reference among the root objects, and
// with content it becomes a set among the root attributes. Without an archive to receive them, as
// in readDocument, both are refused.
bool FXmlAttributeReader::readRoot(const FXmlAttributeList& attributes, bool isEmpty) {
  if (!archive) return false;
  const char* entry = attributes.find("name");
  if (!entry) return false;
  const std::string entryName = entry;
  if (isEmpty) {
    const int64_t id = parseInteger(attributes.find("ID"));
    if (id == 0) return false;
    FXmlReference* reference = newReference(id);
    return reference && archive->getRootObjects().setObject(entryName.c_str(), reference, FAttributes::kOwned);
  }
  CmRef<FAttributes> set(new (std::nothrow) FAttributes);
  if (!set) return false;
  Frame nested;
  nested.kind = kObjectFrame;
  nested.set = set.get();
  if (!readNested(nested, false)) return false;
  return archive->getRootAttributes().setObject(entryName.c_str(), set.detach(), FAttributes::kOwned);
}

void FXmlAttributeReader::onText(const char* text, int32_t length, void* context) {
  Frame& frame = *static_cast<Frame*>(context);
  if (frame.kind != kBinaryFrame || !frame.block) return;
  FMemoryStream& block = *frame.block;
  if (length == 0) {
    // One text run is one block; a pending odd digit has no partner and is dropped.
    block.compact();
    block.rewind();
    frame.hasNibble = false;
    return;
  }
  // Each piece of text is added behind the bytes already decoded.
  block.seek(0, 2);
  for (int32_t i = 0; i < length; ++i) {
    const int nibble = hexNibble(text[i]);
    if (nibble < 0) continue;
    // The first digit of a pair is the high half: for "4F" the 4 waits in the frame, and F
    // completes 4 * 16 + 15 = 79. Because the wait is kept in the frame, a pair may be split by a
    // line end or between two calls.
    if (!frame.hasNibble) {
      frame.pendingNibble = nibble;
      frame.hasNibble = true;
      continue;
    }
    const uint8_t byte = static_cast<uint8_t>((frame.pendingNibble << 4) | nibble);
    block.write(&byte, 1);
    frame.hasNibble = false;
  }
}

// --- The archive's read side ----------------------------------------------------------------------

bool FXmlArchive::readDocument(const char* rootName, FAttributes& attributes) {
  if (!stream) return false;
  // Top-level entries go directly into the caller's set, so those read before a failure remain
  // there.
  FXmlAttributeReader reader(stream, &attributes, nullptr);
  return reader.read(rootName);
}

bool FXmlArchive::readDocumentWithRoots(const char* rootName) {
  if (!stream) return false;
  // With no document set, a plain entry such as "int" directly under the root fails; results reach
  // the archive through readRoot.
  FXmlAttributeReader reader(stream, nullptr, this);
  return reader.read(rootName);
}
