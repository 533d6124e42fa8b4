// Imports of files that are not programs: single samples, sample lists and REX loops.
#include "engine/model/SampleImport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "engine/audiofile/AiffFormat.h"
#include "engine/audiofile/AudioFile.h"
#include "engine/audiofile/RexLibraryLoader.h"

#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "platform/rex/RexLibrary.h"
#include "support/IVstFileSystem.h"
#include "support/VstMessageBoxes.h"
#include "support/VstFileStream.h"
#include "support/VstPath.h"

Zone* ProgramNode::importAudioSample(const VstPath* path, const ZoneRange& placement, bool applyFileRanges) {
  if (path == nullptr || sampleManager == nullptr) return nullptr;
  Zone* zone = sampleManager->allocateZone(this);
  if (zone == nullptr) return nullptr;
  if (!zone->loadSampleFile(path, placement, false, applyFileRanges) || addZone(zone) == 0) {
    sampleManager->freeZone(zone);
    return nullptr;
  }
  return zone;
}

// ---- Sample lists ----

namespace {

float norm(double value, double range) {
  const double x = value / range;
  return static_cast<float>(x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x));
}

// One token: the characters up to the next comma. A token that reaches the end of the file
// without its comma is lost.
class TokenReader {
 public:
  explicit TokenReader(VstFileStream& stream) : stream(stream) {}

  // Letters, digits, ":", ".", both separators, and blanks after the first kept character, at
  // most limit of them; false when none was kept. At the limit the token ends and what
  // follows is read as the next token.
  bool text(std::string& out, size_t limit) {
    out.clear();
    char c;
    while (next(c)) {
      if (c == ',') return !out.empty();
      const bool kept = std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '.' || c == '\\' ||
                        c == '/' || (c == ' ' && !out.empty());
      if (!kept) continue;
      out += c;
      if (out.size() == limit) return true;
    }
    return false;
  }

  // -1 when invalid: a "-", more than 10 digits, no digit, or the end of the file.
  int64_t integer() {
    std::string digits;
    if (!number(digits, false)) return -1;
    int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
  }

  double decimal() {
    std::string digits;
    if (!number(digits, true)) return -1.0;
    double value = -1.0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return result.ec == std::errc() && result.ptr == digits.data() + digits.size() ? value : -1.0;
  }

 private:
  bool next(char& c) { return stream.readChar(&c); }

  // A "-" makes the number invalid; the rest of its token is passed over, so the fields after
  // it are read where they stand.
  bool number(std::string& digits, bool withPoint) {
    bool valid = true;
    char c;
    while (next(c)) {
      if (c == ',') return valid && !digits.empty() && digits.size() <= 10;
      if (c == '-') valid = false;
      if (std::isdigit(static_cast<unsigned char>(c)) || (withPoint && c == '.')) digits += c;
      if (digits.size() > 10) valid = false;
    }
    return false;
  }

  VstFileStream& stream;
};

std::string folderOf(const char* path) {
  const std::string text = path != nullptr ? path : "";
  const size_t at = text.find_last_of("/\\");
  return at == std::string::npos ? std::string() : text.substr(0, at);
}

std::string nameWithoutExtension(const char* path) {
  std::string text = path != nullptr ? path : "";
  const size_t at = text.find_last_of("/\\");
  if (at != std::string::npos) text.erase(0, at + 1);
  const size_t dot = text.rfind('.');
  if (dot != std::string::npos) text.erase(dot);
  return text;
}

}  // namespace

Zone* readSampleListEntry(const char* sampleFolder, VstFileStream& stream, SampleManager* manager, ProgramNode* node,
                          int32_t& index) {
  TokenReader tokens(stream);
  index = static_cast<int32_t>(tokens.integer());
  const int64_t start = tokens.integer();
  if (index < 1 || start < 0 || manager == nullptr) return nullptr;
  Zone* zone = manager->allocateZone(node);
  if (zone == nullptr) return nullptr;
  const auto fail = [&]() -> Zone* {
    manager->freeZone(zone);
    return nullptr;
  };
  int64_t length = tokens.integer();
  if (length <= 0 || length > 1999999999) length = 0;
  zone->setSampleStart(static_cast<double>(start));
  zone->setSampleEnd(static_cast<double>(start + length));
  zone->setRawPlay(true);
  zone->setLoopMode(0, ZoneLoop::OneShot);

  const int64_t key = tokens.integer();
  if (key < 1 || key > 127) return fail();
  zone->setParameter(77, 1.0f);
  zone->setParameter(76, norm(static_cast<double>(key), 127));
  zone->setParameter(77, norm(static_cast<double>(key), 127));
  zone->rootKey = zone->startKey;

  std::string text;
  if (!tokens.text(text, 64)) return fail();
  if (node != nullptr && node->getInstrument() != nullptr) zone->setName(text.c_str());
  std::string file;
  if (!tokens.text(file, 128)) return fail();
  VstPath path((std::string(sampleFolder) + "/" + file).c_str());

  int64_t lowVelocity = tokens.integer();
  int64_t highVelocity = tokens.integer();
  if (highVelocity == 0) highVelocity = 127;
  // An invalid velocity counts as one above 127.
  if (lowVelocity < 0 || highVelocity < 0 || lowVelocity > 127 || highVelocity > 127 || highVelocity < lowVelocity) {
    lowVelocity = 0;
    highVelocity = 127;
  }
  zone->setParameter(74, norm(static_cast<double>(lowVelocity), 127));
  zone->setParameter(75, norm(static_cast<double>(highVelocity), 127));

  const int64_t lowKey = tokens.integer();
  const int64_t highKey = tokens.integer();
  if (lowKey >= 0 && highKey >= 0 && highKey >= lowKey && lowKey <= key && key <= highKey) {
    zone->setParameter(77, 1.0f);
    zone->setParameter(76, norm(static_cast<double>(lowKey), 127));
    zone->setParameter(77, norm(static_cast<double>(highKey), 127));
  }

  double levels[2] = {tokens.decimal(), tokens.decimal()};
  for (double& level : levels)
    if (level <= 0.0 || level >= 8.0) level = 1.0;
  zone->setParameter(0, static_cast<float>((levels[0] + levels[1]) * 0.25));
  // The pan parameter stores what it is given, so the larger level is limited here.
  zone->setParameter(1, levels[0] == levels[1] ? 0.5f : norm(std::max(levels[0], levels[1]), 1.0));

  const int64_t group = tokens.integer();
  int64_t voices = tokens.integer();
  if (voices <= 0) voices = 16;
  zone->setParameter(20, norm(static_cast<double>(group), 15));
  zone->setParameter(21, norm(static_cast<double>(voices - 1), 127));
  zone->changeSamplePath(&path);
  return zone;
}

int32_t importSampleList(const VstPath* listPath, ProgramNode* node, bool add, bool perChild) {
  if (listPath == nullptr || node == nullptr) return 0;
  VstFileStream stream(listPath);
  if (!stream.open(kVstOpenRead)) return 0;
  TokenReader tokens(stream);
  std::string magic, listName, folder, reserved;
  if (!tokens.text(magic, 128) || magic != "vst samples" || !tokens.text(listName, 256) ||
      !tokens.text(folder, 256) || !tokens.text(reserved, 256))
    return 0;
  const char* listText = listPath->textPointer();
  if (listName == "default") listName = nameWithoutExtension(listText);
  if (!SampleManager::isRootedName(folder)) folder = folderOf(listText) + "/" + folder;
  if (!add) node->clear(true);
  if (!add || node->getZoneCount() == 0) node->setName(listName.c_str());
  SampleManager* manager = node->getSampleManager();
  if (manager != nullptr) manager->getDefaultFolder().assign(*listPath);

  int32_t imported = 0;
  for (;;) {
    int32_t index = 0;
    Zone* zone = readSampleListEntry(folder.c_str(), stream, manager, node, index);
    if (zone == nullptr) break;
    ProgramNode* receiver = node;
    if (perChild && node->childAt(index - 1) != nullptr) receiver = node->childAt(index - 1);
    zone->parent = receiver;
    if (receiver->addZone(zone) == 0) {
      manager->freeZone(zone);
      break;
    }
    ++imported;
  }
  return imported;
}

// ---- REX loops ----

ZoneRange rexSlicePlacement(int32_t slice, int32_t count, const ZoneRange& range) {
  const int32_t startKey = range.isDefault() ? 36 : std::clamp(range.startKey, 0, 127);
  const int32_t key = (startKey + slice) % 128;
  if (count <= 128) return ZoneRange(key, key, range.startVelocity, range.endVelocity);
  const int32_t width = 127 / (count / 129 + 1);
  const int32_t low = (slice / 128) * (width + 1);
  return ZoneRange(key, key, std::min(low, 127), std::min(low + width, 127));
}

namespace {

// The name the converted loop is written under: the first ".rx2" (or else ".RX2") becomes
// ".rex" and the name ends there; a name with neither and without ".rex" gets ".rex" added.
std::string rexNameVariant(const std::string& name) {
  size_t at = name.find(".rx2");
  if (at == std::string::npos) at = name.find(".RX2");
  if (at != std::string::npos) return name.substr(0, at) + ".rex";
  if (name.find(".rex") != std::string::npos) return name;
  return name + ".rex";
}

bool isConvertedLoop(const VstPath& path) {
  AudioFile file(&path);
  return file.getFormat() != nullptr && file.getFileKind() == AudioFile::kAiffRex;
}

// The AIFF file of the loop: a conversion made before (newer than the loop) is taken again;
// otherwise the first free name of the variant, then of "name1.rex", "name2.rex" and so on.
// The loop itself and any other file are never written over.
bool convertLoop(const VstPath& loop, VstPath& converted) {
  const std::string variant = rexNameVariant(loop.textPointer());
  const size_t dot = variant.rfind('.');
  for (int32_t n = 0; n < 100; ++n) {
    const std::string candidate = n == 0 ? variant : variant.substr(0, dot) + std::to_string(n) + variant.substr(dot);
    if (!converted.setPath(candidate.c_str())) return false;
    if (!converted.exists()) return prepareRex(&loop, &converted);
    if (!converted.equalsPath(&loop) && isConvertedLoop(converted) && !loop.isNewerThan(&converted)) return true;
  }
  return false;
}

}  // namespace

int32_t importRex(const VstPath* path, ProgramNode* node, const ZoneRange& range, bool keepNode) {
  if (path == nullptr || path->isEmpty() || node == nullptr) return kNothingImported;
  VstPath source(*path);
  auto file = std::make_unique<AudioFile>(&source);
  if (file->getFormat() == nullptr) {
    VstPath converted;
    if (!convertLoop(*path, converted)) {
      if (!RexLibraryLoader().isLoaded()) showErrorBox(plat::rex::unavailableText(), nullptr);
      return kNothingImported;
    }
    source.assign(converted);
    file = std::make_unique<AudioFile>(&source);
  }
  if (file->getFileKind() != AudioFile::kAiffRex || !file->open(1)) return kNothingImported;
  auto* aiff = dynamic_cast<AiffFormat*>(file->getFormat());
  const std::vector<RexSlice> slices = aiff != nullptr ? aiff->getRexSliceRecord()->slices : std::vector<RexSlice>();
  file->close();
  file.reset();
  // Nothing to lay out leaves the node as it was.
  if (slices.empty()) return kNothingImported;

  const std::string name = nameWithoutExtension(path->textPointer());
  if (!keepNode) node->clear(true);
  SampleManager* manager = node->getSampleManager();
  const int32_t count = static_cast<int32_t>(slices.size());
  int32_t imported = 0;
  for (int32_t n = 0; n < count && manager != nullptr; ++n) {
    const ZoneRange placement = rexSlicePlacement(n, count, range);
    Zone* zone = manager->allocateZone(node);
    if (zone == nullptr) break;
    if (!zone->loadSampleFile(&source, placement, false, false)) {
      manager->freeZone(zone);
      continue;
    }
    const RexSlice& slice = slices[static_cast<size_t>(n)];
    zone->setSampleStart(slice.start);
    zone->setSampleEnd(static_cast<double>(slice.start) + slice.length - 1);
    zone->setRanges(placement);
    zone->releaseSample(false);
    if (node->addZone(zone) == 0) {
      manager->freeZone(zone);
      break;
    }
    node->moveZoneToBack(zone);
    const std::string zoneName = name + " " + std::to_string(n + 1);
    zone->setName(zoneName.c_str());
    ++imported;
  }
  node->setName(name.c_str());
  return imported > 0 ? kSampleImported : kNothingImported;
}
