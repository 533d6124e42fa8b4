// The vst-xml bank document: the text form in which a selection of the program tree (folders
// and zones) passes between instances through the clipboard and drag and drop.
//
// VstXmlBankWriter writes the frame, the folder elements and the zones' region elements;
// VstXmlBankParser reads a document into zones of a program node (ProgramNode::readBankXml).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/ZoneRange.h"
#include "support/FxmlParser.h"

class ProgramNode;
class Zone;

class VstXmlBankWriter {
 public:
  // The text is left out for zones past this length; the zones are still handed to onZone.
  static constexpr size_t kRegionTextLimit = 0xFE000;
  static constexpr size_t kBufferSize = 0x100000;
  static constexpr size_t kLargeBufferSize = 0x200000;

  virtual ~VstXmlBankWriter() = default;

  // The whole document for the selection in node's subtree; token is the writing clipboard's
  // identity (eight upper-case hex digits in the originator element). The text grows as far as
  // it must, so many folders never overflow it.
  std::string write(ProgramNode* node, uint32_t token);
  // The buffer the document starts with: larger for a subtree of more than 1048 zones.
  static size_t initialSize(const ProgramNode* node);

 protected:
  // A copying caller (the edit clipboard) follows the selection through these.
  virtual void onFolderStart(ProgramNode* node) { (void)node; }
  virtual void onZone(Zone* zone, ProgramNode* node) {
    (void)zone;
    (void)node;
  }
  virtual void onFolderEnd(ProgramNode* node) { (void)node; }

 private:
  void writeNode(ProgramNode* node, std::string& text);
};

class VstXmlBankParser : public FxmlParser {
 public:
  static constexpr int32_t kNameLimit = 255;
  static constexpr int32_t kFileNameLimit = 1023;

  // range null: the default range, which names no key. regionFlag is handed to the first
  // region's import and becomes 1 after it.
  VstXmlBankParser(ProgramNode* target, const char* text, int32_t length, const ZoneRange* range, int32_t regionFlag);

  // Reads the whole text; false when the parse ended on an error outside any element.
  bool run();
  bool zoneCreated() const { return created; }

  bool onText(const char* text) override;
  bool onStartElement(const char* name, bool isEmpty, int32_t count, const char* const* names,
                      const char* const* values) override;

 private:
  enum class State {
    None, Region, File, Start, End, Length, Pitch, RootKey, Volume, StartKey, EndKey, StartVelocity, EndVelocity,
    Fade, Tune, Megatrig, Loop, Segment, VRefNum, ParId, MacName, Folder
  };
  struct Loop {
    double start = -1.0;
    double end = -1.0;
    int32_t fade = -1;
    int32_t mode = 0;
  };
  struct Segment {
    int64_t start = 0;
    int64_t length = 0;
    bool silence = false;
    std::string path;
  };
  struct Region {
    std::string name;
    std::string fileName;
    std::string macName;
    int32_t macVolume = 0;
    int32_t macParent = 0;
    float volume = -1.0f;
    float pitch = -1.0f;
    int32_t sampleStart = 0;
    int32_t sampleEnd = 0;
    int16_t startKey = -1;
    int16_t endKey = -1;
    int32_t startVelocity = -1;
    int32_t endVelocity = -1;
    int16_t rootKey = -1;
    int32_t octave = 0;
    int32_t coarse = 0;
    int32_t cent = 0;
    Loop loops[2];
    int32_t loopIndex = -1;
    int32_t conditionValue[3] = {0, 0, 0};
    int32_t conditionMin[3] = {0, 0, 0};
    int32_t conditionMax[3] = {127, 127, 127};
    int32_t playIfValue[4] = {0, 0, 0, 0};
    int32_t playIfBoolean[4] = {0, 0, 0, 0};
    std::vector<Segment> segments;
    bool megatrigSeen = false;
    bool skipped = false;
    bool inSegment = false;
  };

  void startElement(State element, bool isEmpty, int32_t count, const char* const* names, const char* const* values);
  void endElement(State element);
  void startRegion(int32_t count, const char* const* names, const char* const* values);
  void startFolder(int32_t count, const char* const* names, const char* const* values);
  void readLoopAttributes(int32_t count, const char* const* names, const char* const* values);
  void readCondition(int32_t count, const char* const* names, const char* const* values);
  void readPlayIf(int32_t count, const char* const* names, const char* const* values);
  void storeNumber(const char* text);
  void makeZone();
  void applyValues(Zone* zone) const;
  void applyTriggers(Zone* zone) const;
  ProgramNode* receivingNode() const;

  ProgramNode* target;
  ProgramNode* currentFolder = nullptr;
  // The folder current before each open folder element; as deep as the elements nest.
  std::vector<ProgramNode*> folderStack;
  ZoneRange range;
  Region region;
  State state = State::None;
  int32_t regionFlag;
  int32_t megatrigLogic = 0;
  bool created = false;
};
