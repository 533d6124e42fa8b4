// UIDescriptionReader: reads skin XML ("skin.xml", its includes, or skin text) into a
// UIDescription, one typed node per known element, sorted into the six sections.
#pragma once

#include <cstdint>

#include "framework/persistence/FXmlParser.h"

class FFileSystem;
class FStream;
class UIDescription;
class UIDescriptionNode;

class UIDescriptionReader : public FXmlParser {
 public:
  // Section bits of the section mask.
  enum Section : int32_t {
    kDocument = 0,
    kHeader = 1,
    kResources = 2,
    kScheme = 4,
    kTemplates = 8,
    kScripts = 16,
    kDefinitions = 32,
    kAllSections = 255,
  };
  // Elements nested deeper than this end the parse as malformed: each level of content is a
  // nested parse, and outside documents must not exhaust the stack.
  static constexpr int32_t kMaxDepth = 200;

  // The source, when given, is where the description's files come from (not owned).
  UIDescriptionReader(FStream* stream, FFileSystem* source);
  // Over the caller's text, which must outlive the reader; it is not copied.
  UIDescriptionReader(const char* text, int32_t length);
  UIDescriptionReader(const UIDescriptionReader&) = delete;
  UIDescriptionReader& operator=(const UIDescriptionReader&) = delete;
  ~UIDescriptionReader() override;

  void setSectionMask(int32_t mask) { sectionMask = mask; }
  // Hands the description out (null on a second call), its templates resolved when asked.
  UIDescription* takeDescription(bool resolve);

  bool onStartElement(const char* name, const FXmlAttributeList& attributes, bool isEmpty, void* context) override;
  bool onEndElement(const char* name, void* context) override;
  void onText(const char* text, int32_t length, void* context) override;
  void onComment(const char* text, void* context, bool isLastPiece) override;

  // The node of a known tag with a creator, its attributes read; null otherwise.
  static UIDescriptionNode* createNodeForTag(const char* name, const FXmlAttributeList& attributes);

 private:
  bool skipContent(bool isEmpty, void* context);
  bool readVariant(UIDescriptionNode* node, bool isEmpty, void* context);
  // Places the node; answers false for a node that belongs nowhere in this section.
  bool dispatch(UIDescriptionNode*& node, bool& attached);

  UIDescription* description;
  int32_t sectionMask = kAllSections;
  int32_t section = kDocument;
  UIDescriptionNode* parent = nullptr;
  bool skipping = false;
  UIDescriptionNode* pendingComment = nullptr;
  int32_t decodeFlags = 2;
  char decoded[FXmlParser::kTokenSize + 1];
  int32_t depth = 0;
};
