// FXmlAttributeReader: turns an XML attribute document back into an attribute set. Objects come
// back as FXmlInstance and FXmlReference placeholders that make the real objects on first use.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FPlaceholderLinks.h"
#include "framework/persistence/FXmlParser.h"

class FAttributes;
class FAttrList;
class FMemoryStream;
class FXmlArchive;
class FXmlInstance;
class FXmlReference;

class FXmlAttributeReader : public FXmlParser {
 public:
  static constexpr int32_t kMaxDocumentValueLength = 1 << 20;

  // `document` receives a plain read; `archive` (may be null) receives root elements.
  FXmlAttributeReader(FStream* stream, FAttributes* document, FXmlArchive* archive);
  ~FXmlAttributeReader() override;

  // Parses the whole stream, then points every reference at the instance of its id. True only
  // when the document was read completely (a document cut off before its root closed fails).
  bool read(const char* rootName);

  bool onStartElement(const char* name, const FXmlAttributeList& attributes, bool isEmpty, void* context) override;
  bool onEndElement(const char* name, void* context) override;
  void onText(const char* text, int32_t length, void* context) override;

 private:
  struct Frame;

  FAttributes* targetOf(const Frame& frame) const;
  bool readNested(Frame& frame, bool isEmpty);
  bool readInt(const FXmlAttributeList& attributes, FAttributes* target);
  bool readFloat(const FXmlAttributeList& attributes, FAttributes* target);
  bool readMember(const FXmlAttributeList& attributes, FAttributes* target, bool isEmpty);
  bool readList(const FXmlAttributeList& attributes, FAttributes* target, bool isEmpty);
  bool readItem(const FXmlAttributeList& attributes, Frame& frame, bool isEmpty);
  bool readObject(const FXmlAttributeList& attributes, Frame& frame, bool isEmpty);
  bool readBinary(const FXmlAttributeList& attributes, FAttributes* target, bool isEmpty);
  bool readRoot(const FXmlAttributeList& attributes, bool isEmpty);
  FXmlReference* newReference(int64_t id);  // pending, one reference for the caller
  bool appendToList(Frame& frame, CmObject* object);  // takes the reference


  struct Pending {
    CmRef<FXmlReference> reference;
    std::optional<int64_t> owner;  // id of the innermost instance whose attributes hold it
  };

  FAttributes* document;
  FXmlArchive* archive;
  int32_t nesting = 0;
  bool rootSeen = false;
  std::unordered_map<int64_t, CmRef<FXmlInstance>> instances;
  std::vector<Pending> pending;
  FPlaceholderLinks links;
};
