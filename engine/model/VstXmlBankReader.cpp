// Reading a vst-xml document into zones of a program node.
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/model/ModelHost.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/VstXmlBank.h"
#include "engine/model/Zone.h"
#include "support/VstPath.h"

namespace {

float clampedNorm(double value, double range) {
  const double x = value / range;
  return static_cast<float>(x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x));
}

// Numbers are read in the C form whatever the user's locale, as the writer writes them.
const char* skipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  return text;
}

int32_t integerOf(const char* text) {
  text = skipBlanks(text);
  if (*text == '+') ++text;
  int64_t value = 0;
  std::from_chars(text, text + std::strlen(text), value);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

double numberOf(const char* text) {
  text = skipBlanks(text);
  if (*text == '+') ++text;
  double value = 0.0;
  std::from_chars(text, text + std::strlen(text), value);
  return std::isfinite(value) ? value : 0.0;
}

// Every copy into the reader's state is bounded by its field's limit.
void assignBounded(std::string& field, const char* text, int32_t limit) {
  field.assign(text, strnlen(text, static_cast<size_t>(limit)));
}

void appendBounded(std::string& field, const char* text, int32_t limit) {
  const size_t room = field.size() < static_cast<size_t>(limit) ? static_cast<size_t>(limit) - field.size() : 0;
  field.append(text, strnlen(text, room));
}

}  // namespace

VstXmlBankParser::VstXmlBankParser(ProgramNode* target, const char* text, int32_t length, const ZoneRange* importRange,
                                   int32_t regionFlag)
    : FxmlParser(text, length), target(target), range(importRange != nullptr ? *importRange : ZoneRange()),
      regionFlag(regionFlag) {}

bool VstXmlBankParser::run() { return parse(nullptr); }

bool VstXmlBankParser::onStartElement(const char* name, bool isEmpty, int32_t count, const char* const* names,
                                      const char* const* values) {
  static constexpr struct {
    const char* name;
    State state;
  } kElements[] = {
      {"region", State::Region},       {"filename", State::File},         {"start", State::Start},
      {"end", State::End},             {"length", State::Length},         {"pitch", State::Pitch},
      {"rootKey", State::RootKey},     {"volume", State::Volume},         {"startKey", State::StartKey},
      {"endKey", State::EndKey},       {"startVelocity", State::StartVelocity},
      {"endVelocity", State::EndVelocity},                                {"fade", State::Fade},
      {"tune", State::Tune},           {"megatrig", State::Megatrig},     {"loop", State::Loop},
      {"segment", State::Segment},     {"vRefNum", State::VRefNum},       {"parID", State::ParId},
      {"name", State::MacName},        {"folder", State::Folder},
  };
  State element = State::None;
  for (const auto& entry : kElements)
    if (std::strcmp(entry.name, name) == 0) element = entry.state;
  if (state == State::Megatrig && std::strcmp(name, "condition") == 0) readCondition(count, names, values);
  if (state == State::Megatrig && std::strcmp(name, "playif") == 0) readPlayIf(count, names, values);

  // The state goes back to the enclosing element's at the end, so that text after a child
  // element is never taken for the child's.
  const State enclosing = state;
  startElement(element, isEmpty, count, names, values);
  if (!isEmpty) {
    // An error inside the content ends only this element's reading; its end actions still run.
    parse(name);
  }
  if (!isEmpty || element != State::Region) endElement(element);
  state = enclosing;
  return true;
}

void VstXmlBankParser::startElement(State element, bool isEmpty, int32_t count, const char* const* names,
                                    const char* const* values) {
  if (element == State::None) return;
  // A self-closing tune still carries its attributes; only its state is not entered.
  if (element != State::Tune || !isEmpty) state = element;
  switch (element) {
    case State::Region:
      startRegion(count, names, values);
      if (isEmpty) region = Region();
      break;
    case State::Folder: startFolder(count, names, values); break;
    // Each element's text replaces what an earlier one left; its pieces then add up.
    case State::File:
      (region.inSegment && !region.segments.empty() ? region.segments.back().path : region.fileName).clear();
      break;
    case State::MacName: region.macName.clear(); break;
    case State::Loop: readLoopAttributes(count, names, values); break;
    case State::Segment:
      region.segments.emplace_back();
      region.segments.back().silence = count > 0 && std::strcmp(names[0], "type") == 0 &&
                                       std::strcmp(values[0], "silence") == 0;
      region.inSegment = true;
      break;
    case State::Megatrig:
      if (count > 0 && std::strcmp(names[0], "logic") == 0) megatrigLogic = integerOf(values[0]);
      region.megatrigSeen = true;
      break;
    case State::Tune:
      for (int32_t i = 0; i < count; ++i) {
        if (std::strcmp(names[i], "octave") == 0) region.octave = integerOf(values[i]);
        if (std::strcmp(names[i], "coarse") == 0) region.coarse = integerOf(values[i]);
        if (std::strcmp(names[i], "cent") == 0) region.cent = integerOf(values[i]);
      }
      break;
    default: break;
  }
}

void VstXmlBankParser::endElement(State element) {
  switch (element) {
    case State::Loop: region.loopIndex = -1; break;
    case State::Segment: region.inSegment = false; break;
    case State::Folder:
      // The folder that was current before this one's start, or none at the top level.
      if (!folderStack.empty()) {
        currentFolder = folderStack.back();
        folderStack.pop_back();
      }
      break;
    case State::Region:
      if (!region.skipped) makeZone();
      region = Region();
      break;
    default: break;
  }
}

void VstXmlBankParser::startRegion(int32_t count, const char* const* names, const char* const* values) {
  region = Region();
  if (count > 0 && std::strcmp(names[0], "type") == 0 && std::strcmp(values[0], "join") == 0) {
    region.skipped = true;
    return;
  }
  if (count >= 2 && std::strcmp(names[1], "name") == 0) assignBounded(region.name, values[1], kNameLimit);
}

void VstXmlBankParser::startFolder(int32_t count, const char* const* names, const char* const* values) {
  std::string folderName;
  if (count > 0 && std::strcmp(names[0], "name") == 0) assignBounded(folderName, values[0], kNameLimit);
  folderStack.push_back(currentFolder);
  if (currentFolder == nullptr) {
    currentFolder = target;
  } else if (ProgramNode* child = currentFolder->createChild()) {
    currentFolder = child;
  }
  // A full node takes no more children: the folder's content then joins its parent's.
  if (!folderName.empty()) currentFolder->setName(folderName.c_str());
}

void VstXmlBankParser::readLoopAttributes(int32_t count, const char* const* names, const char* const* values) {
  if (count == 0) {
    region.loopIndex = 0;
    region.loops[0].mode = ZoneLoop::Continuous;
    return;
  }
  region.loopIndex = std::strcmp(names[0], "type") == 0 && std::strcmp(values[0], "release") == 0 ? 1 : 0;
  if (count < 2 || std::strcmp(names[1], "mode") != 0) return;
  static constexpr struct {
    const char* text;
    int32_t mode;
  } kModes[] = {{"continuous", ZoneLoop::Continuous}, {"single", ZoneLoop::Single}, {"oneShot", ZoneLoop::OneShot},
                {"reverse", ZoneLoop::Reverse}};
  for (const auto& entry : kModes)
    if (std::strcmp(values[1], entry.text) == 0) region.loops[region.loopIndex].mode = entry.mode;
}

void VstXmlBankParser::readCondition(int32_t count, const char* const* names, const char* const* values) {
  int32_t entry = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t value = integerOf(values[i]);
    if (std::strcmp(names[i], "index") == 0) {
      if (value < 0 || value > 2) return;
      entry = value;
    } else if (std::strcmp(names[i], "value") == 0) {
      region.conditionValue[entry] = value;
    } else if (std::strcmp(names[i], "min") == 0) {
      region.conditionMin[entry] = value;
    } else if (std::strcmp(names[i], "max") == 0) {
      region.conditionMax[entry] = value;
    }
  }
}

void VstXmlBankParser::readPlayIf(int32_t count, const char* const* names, const char* const* values) {
  int32_t entry = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (std::strcmp(names[i], "index") == 0) {
      const int32_t value = integerOf(values[i]);
      if (value < 0 || value > 3) return;
      entry = value;
    } else if (std::strcmp(names[i], "value") == 0) {
      region.playIfValue[entry] = integerOf(values[i]);
    } else if (std::strcmp(names[i], "boolean") == 0) {
      const char* text = values[i];
      region.playIfBoolean[entry] = std::strcmp(text, "AND") == 0 ? 0 : std::strcmp(text, "OR") == 0 ? 1 : 2;
    }
  }
}

bool VstXmlBankParser::onText(const char* text) {
  switch (state) {
    case State::File:
      // Long texts arrive in pieces; they add up to the field's limit.
      appendBounded(region.inSegment && !region.segments.empty() ? region.segments.back().path : region.fileName,
                    text, kFileNameLimit);
      break;
    case State::MacName: appendBounded(region.macName, text, kNameLimit); break;
    default: storeNumber(text); break;
  }
  return true;
}

void VstXmlBankParser::storeNumber(const char* text) {
  Segment* segment = region.inSegment && !region.segments.empty() ? &region.segments.back() : nullptr;
  Loop* loop = region.loopIndex >= 0 ? &region.loops[region.loopIndex] : nullptr;
  switch (state) {
    case State::Start:
      if (loop != nullptr) {
        loop->start = integerOf(text);
      } else if (segment != nullptr) {
        segment->start = integerOf(text);
      } else {
        region.sampleStart = integerOf(text);
      }
      break;
    case State::End:
      // The text holds the last frame; the zone's loop end is one past it.
      if (loop != nullptr) {
        loop->end = static_cast<double>(integerOf(text)) + 1.0;
      } else if (segment != nullptr) {
        segment->length = integerOf(text) - segment->start;
      } else {
        region.sampleEnd = integerOf(text);
      }
      break;
    case State::Length:
      if (segment != nullptr) segment->length = integerOf(text);
      break;
    case State::Fade:
      if (loop != nullptr) loop->fade = integerOf(text);
      break;
    case State::Pitch: region.pitch = static_cast<float>(numberOf(text)); break;
    case State::Volume: region.volume = static_cast<float>(numberOf(text)); break;
    case State::RootKey: region.rootKey = static_cast<int16_t>(integerOf(text)); break;
    case State::StartKey: region.startKey = static_cast<int16_t>(integerOf(text)); break;
    case State::EndKey: region.endKey = static_cast<int16_t>(integerOf(text)); break;
    case State::StartVelocity: region.startVelocity = integerOf(text); break;
    case State::EndVelocity: region.endVelocity = integerOf(text); break;
    case State::VRefNum: region.macVolume = integerOf(text); break;
    case State::ParId: region.macParent = integerOf(text); break;
    default: break;
  }
}

ProgramNode* VstXmlBankParser::receivingNode() const { return currentFolder != nullptr ? currentFolder : target; }

void VstXmlBankParser::makeZone() {
  // A region that never named its file (the writer always names one) cannot become a zone the
  // sample search could mend.
  if (region.fileName.empty()) return;
  VstPath path;
  if (!path.setPath(region.fileName.c_str())) return;
  ProgramNode* node = receivingNode();
  Zone* zone = node->importAudioSample(&path, range, true);
  range.transpose(1, 0);
  if (zone == nullptr) {
    // The region survives with its sample missing, so the sample search can find it later.
    SampleManager* manager = node->getSampleManager();
    if (manager == nullptr || (zone = manager->allocateZone(node)) == nullptr) return;
    if (node->addZone(zone) == 0) {
      manager->freeZone(zone);
      return;
    }
    zone->changeSamplePath(&path);
  }
  regionFlag = 1;
  applyValues(zone);
  created = true;
}

void VstXmlBankParser::applyValues(Zone* zone) const {
  const Region& r = region;
  if (!r.name.empty()) zone->setName(r.name.c_str());
  zone->setSampleStart(r.sampleStart);
  zone->setSampleEnd(r.sampleEnd);
  // Keys and velocities are applied after the whole region was read, so the order of their
  // elements in the text does not matter.
  if (r.startKey != -1) {
    zone->setParameter(77, 1.0f);
    zone->setParameter(76, clampedNorm(r.startKey, 127));
  }
  if (r.endKey != -1) {
    zone->setParameter(77, clampedNorm(r.endKey, 127));
  } else if (r.startKey != -1) {
    zone->setParameter(77, clampedNorm(r.startKey, 127));
  }
  if (r.startVelocity != -1) {
    zone->setParameter(75, 1.0f);
    zone->setParameter(74, clampedNorm(r.startVelocity, 127));
  }
  if (r.endVelocity != -1) zone->setParameter(75, clampedNorm(r.endVelocity, 127));
  // A region without a loop element switches that loop off, whatever the file brought.
  for (int32_t i = 0; i < 2; ++i) {
    const Loop& loop = r.loops[i];
    zone->setLoopMode(i, loop.mode);
    if (loop.fade >= 0) zone->setLoopFade(i, loop.fade);
    if (loop.start > -1.0) zone->setLoopStart(i, loop.start);
    if (loop.end > -1.0) zone->setLoopEnd(i, loop.end);
  }
  if (r.volume != -1.0f) zone->setParameter(0, r.volume * 0.5f);
  int32_t root = -1;
  if (r.pitch != -1.0f && r.rootKey == -1) {
    if (r.pitch > 0.0f) root = static_cast<int32_t>(std::lround(69.0 + 12.0 * std::log2(r.pitch / 440.0)));
  } else if (r.rootKey != -1) {
    root = r.rootKey;
  }
  // A pitch outside the keyboard names no key; the zone keeps the root key it has.
  if (root >= 0 && root <= 127) zone->rootKey = root;
  if (r.octave != 0) zone->setParameter(15, clampedNorm(r.octave + 5, 10));
  if (r.coarse != 0) zone->setParameter(16, clampedNorm(r.coarse + 11, 22));
  if (r.cent != 0) zone->setParameter(17, clampedNorm(r.cent + 100, 200));
  if (r.megatrigSeen) applyTriggers(zone);
}

void VstXmlBankParser::applyTriggers(Zone* zone) const {
  const Region& r = region;
  for (int32_t k = 0; k < 3; ++k) {
    zone->setParameter(212 + k, clampedNorm(r.conditionMin[k], 127));
    zone->setParameter(215 + k, clampedNorm(r.conditionMax[k], 127));
    zone->setParameter(218 + k, clampedNorm(r.conditionValue[k], 123));
  }
  for (int32_t i = 0; i < 4; ++i) zone->setParameter(221 + i, clampedNorm(r.playIfValue[i], 7));
  zone->setParameter(225, clampedNorm(r.playIfBoolean[0], 2));
  zone->setParameter(226, clampedNorm(r.playIfBoolean[1], 2));
  zone->setParameter(230, clampedNorm(r.playIfBoolean[2], 2));
  zone->setParameter(255, clampedNorm(megatrigLogic, 4));
  // The documents' "condition value equals 2" is read as a play-if value of 2, the release
  // trigger: a condition's value is a controller number (2 is the breath controller), which
  // has nothing to do with the envelope, while a release-triggered zone must sound from the
  // note-off on. Its amplifier envelope therefore falls silent at the sustain point and rises
  // again right after it.
  bool releaseTrigger = false;
  for (int32_t value : r.playIfValue) releaseTrigger = releaseTrigger || value == 2;
  if (!releaseTrigger) return;
  MultiPointEnvelope& envelope = zone->ampEnvelope;
  const int32_t sustain = envelope.getSustainIndex();
  envelope.setDuration(sustain, 0.001);
  envelope.setLevel(sustain, 0.0);
  const int32_t before = envelope.getCount();
  const int32_t inserted = envelope.insertPoint(sustain + 1);
  if (envelope.getCount() == before) return;
  envelope.setDuration(inserted, 0.01);
  envelope.setLevel(inserted, 1.0);
  envelope.computeDeltas();
}

bool ProgramNode::readBankXml(const char* text, int32_t length, const ZoneRange* importRange, int32_t regionFlag) {
  if (text == nullptr || length < 0 || (length > 0 && length < 5) || std::strncmp(text, "<?xml", 5) != 0) return false;
  VstXmlBankParser parser(this, text, length, importRange, regionFlag);
  parser.run();
  if (!parser.zoneCreated()) return true;
  sortZonesByKey();
  if (instrument == nullptr) return true;
  instrument->programEdited(this, true);
  // The editor must show a zone of what was just pasted when its current zone lies elsewhere.
  Zone* current = instrument->currentZone();
  ProgramNode* program = getTopProgram();
  if (current == nullptr || current->parent == nullptr || current->parent->getTopProgram() != program)
    instrument->setCurrentZone(firstZone(true));
  instrument->refreshEditor();
  return true;
}
