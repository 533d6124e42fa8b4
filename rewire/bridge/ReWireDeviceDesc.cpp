/*
 * Fills a set of device texts, counts and channel entries from a small XML description held in a
 * file or in memory. load reads the bytes and hands them to parse, whose parser object walks the
 * elements and writes values back through setInfo, setChannelCount and setChannel. Values are
 * stored as they are met, so a field the text leaves out keeps what it had, and a parse that fails
 * midway keeps what was already stored. Call initialize first to set the defaults, then load or
 * parse, and check loaded.
 */
#include "rewire/bridge/ReWireDeviceDesc.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "support/FxmlParser.h"
#include "support/VstFileStream.h"
#include "support/VstPath.h"

namespace {
// The target must have kTextSize bytes: longer text is cut to 255 characters plus the terminator,
// and null stores an empty string.
void copyText(char* target, const char* text) {
  std::snprintf(target, ReWireDeviceDesc::kTextSize, "%s", text ? text : "");
}

// Reads a leading number and ignores what follows, so "12 ch" gives 12; null or text without a
// number gives 0.
int32_t decimal(const char* text) {
  int32_t value = 0;
  return text && std::sscanf(text, "%d", &value) == 1 ? value : 0;
}

const char* attribute(int32_t count, const char* const* names, const char* const* values, const char* wanted) {
  for (int32_t i = 0; i < count; ++i) {
    if (std::strcmp(names[i], wanted) == 0) return values[i];
  }
  return nullptr;
}

class ReWireDeviceDescParser : public FxmlParser {
 public:
  ReWireDeviceDescParser(ReWireDeviceDesc& desc, const char* text, int32_t length)
      : FxmlParser(text, length), desc(desc) {}

  bool onText(const char*) override { return true; }

  bool onStartElement(const char* name, bool isEmpty, int32_t count, const char* const* names,
                      const char* const* values) override {
    // One parser object serves the nested calls, so level is saved here and put back once the
    // children have been read.
    const int32_t saved = level;
    // An element whose name is not recognized keeps the current level, so its children are handled
    // as if they stood directly in its parent.
    int32_t next = level;
    switch (level) {
      case kOutside:
        if (std::strcmp(name, "ReWireDeviceDescription") != 0) return false;
        next = kDescription;
        break;
      case kDescription:
        if (std::strcmp(name, "ReWireDeviceInfos") == 0) {
          next = kDeviceInfos;
        } else if (std::strcmp(name, "VSTOutputInfos") == 0) {
          next = kOutputInfos;
        } else if (std::strcmp(name, "ReWireChannels") == 0) {
          next = kChannels;
          const int32_t wanted = decimal(attribute(count, names, values, "numChannels"));
          // Must happen before the channel children are read, because setChannel refuses an index
          // beyond the table sized here.
          if (wanted > 0) desc.setChannelCount(wanted);
          nextChannel = 0;
        }
        break;
      case kChannels:
        if (std::strcmp(name, "channel") == 0) {
          const char* stereo = attribute(count, names, values, "stereo");
          // Channels are numbered by their order in the text, and nextChannel moves on even when
          // setChannel refuses the entry.
          desc.setChannel(nextChannel++, attribute(count, names, values, "name"), stereo && decimal(stereo) != 0);
        }
        break;
      // Device infos and output infos share this branch, so setInfo takes any known field under
      // either element.
      default:
        if (std::strcmp(name, "info") == 0) {
          const char* field = attribute(count, names, values, "name");
          const char* value = attribute(count, names, values, "value");
          if (field && value) desc.setInfo(field, value);
        }
        break;
    }
    // An empty tag has no end tag to look for; parsing on would run into the parent's content.
    if (isEmpty) return true;
    level = next;
    // Reads the children through this same handler and leaves the cursor just past the matching
    // end tag.
    const bool ok = parse(name);
    level = saved;
    return ok;
  }

 private:
  enum { kOutside, kDescription, kDeviceInfos, kOutputInfos, kChannels };
  ReWireDeviceDesc& desc;
  int32_t level = kOutside;
  int32_t nextChannel = 0;
};

const ReWireDeviceChannel kEmptyChannel{};
}  // namespace

void ReWireDeviceDesc::initialize(const char* defaultName, const char* defaultSignature) {
  copyText(deviceName, defaultName);
  copyText(deviceDLLName, defaultName);
  char ipc[kTextSize + 3] = {};
  // Without a name the buffer stays empty, so deviceIPCName becomes empty and not a bare "IPC".
  if (defaultName) std::snprintf(ipc, sizeof ipc, "%sIPC", defaultName);
  copyText(deviceIPCName, ipc);
  copyText(deviceSignature, defaultSignature);
  copyText(midiChannelPrefix, nullptr);
  numMidiChannels = numStereoOutputs = numMonoOutputs = num51Outputs = 0;
  setChannelCount(0);
  loaded = false;
}

bool ReWireDeviceDesc::load(const char* path) {
  loaded = false;
  VstPath filePath(path);
  VstFileStream stream(&filePath);
  if (!stream.open(1)) return false;
  const int64_t size = stream.size();
  // The file is a few kilobytes; the cap keeps a stray large file from being read whole.
  if (size > 0 && size <= (int64_t{1} << 24)) {
    std::vector<char> buffer(static_cast<size_t>(size), 0);
    const int64_t got = stream.read(buffer.data(), size);
    // Only the bytes really read are parsed, and the size cap makes the narrowing to int32_t
    // lossless.
    if (got > 0) parse(buffer.data(), static_cast<int32_t>(got));
  }
  stream.close();
  return loaded;
}

bool ReWireDeviceDesc::parse(const char* text, int32_t length) {
  loaded = false;
  // Refusing length 0 matters because the parser would take it as a request to measure the text
  // with strlen.
  if (!text || length <= 0) return false;
  ReWireDeviceDescParser parser(*this, text, length);
  loaded = parser.parse(nullptr);
  return loaded;
}

bool ReWireDeviceDesc::setInfo(const char* name, const char* value) {
  struct Text {
    const char* name;
    char* field;
  };
  const Text texts[] = {{"deviceName", deviceName},
                        {"deviceDLLName", deviceDLLName},
                        {"deviceIPCName", deviceIPCName},
                        {"deviceSignature", deviceSignature},
                        {"midiChannelPrefix", midiChannelPrefix}};
  for (const Text& text : texts) {
    if (std::strcmp(name, text.name) == 0) copyText(text.field, value);
  }
  struct Number {
    const char* name;
    int32_t* field;
  };
  const Number numbers[] = {{"numMidiChannels", &numMidiChannels},
                            {"numStereoOutputs", &numStereoOutputs},
                            {"numMonoOutputs", &numMonoOutputs},
                            {"num51Outputs", &num51Outputs}};
  for (const Number& number : numbers) {
    if (std::strcmp(name, number.name) == 0) *number.field = decimal(value);
  }
  return true;
}

void ReWireDeviceDesc::setChannelCount(int32_t count) {
  if (count <= 0) {
    channels.reset();
    channelCount = 0;
    return;
  }
  if (count > kMaxChannels) count = kMaxChannels;
  channels = std::make_unique<ReWireDeviceChannel[]>(static_cast<size_t>(count));
  channelCount = count;
}

bool ReWireDeviceDesc::setChannel(int32_t index, const char* name, bool stereo) {
  if (index < 0 || index >= channelCount || !channels) return false;
  copyText(channels[index].name, name);
  channels[index].stereo = stereo;
  return true;
}

// The reference points into the table, so it lasts only until the next setChannelCount.
const ReWireDeviceChannel& ReWireDeviceDesc::channel(int32_t index) const {
  if (index < 0 || index >= channelCount || !channels) return kEmptyChannel;
  return channels[index];
}
