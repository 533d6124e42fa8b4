// FakeHost: the host callback's answers, the call record and the plug-in driving.
#include "tests/plugin/FakeHost.h"

#include <cstring>

#include "platform/system/AudioBlockScope.h"

namespace {
// The callback carries no pointer to its host, so the static audioMaster finds the host to answer
// through this. It is a plain pointer: create and destroy hosts only while no plug-in thread is
// calling back.
FakeHost* newestHost = nullptr;

// The limit counts the terminator and must be at least 1, because limit - 1 would wrap at 0. With
// limit 64, a text of 70 bytes is cut to 63 bytes and the zero goes to index 63.
void copyText(void* ptr, const std::string& text, size_t limit) {
  if (!ptr) return;
  size_t n = text.size() < limit - 1 ? text.size() : limit - 1;
  std::memcpy(ptr, text.data(), n);
  static_cast<char*>(ptr)[n] = 0;
}
}  // namespace

// Hosts stack up: each remembers the one it covers, and callbacks from any effect reach the
// newest, even when an older host loaded that effect.
FakeHost::FakeHost() : previous(newestHost) {
  newestHost = this;
  timeInfo.sampleRate = 44100.0;
  timeInfo.tempo = 120.0;
  timeInfo.ppqPos = 0.0;
  timeInfo.timeSigNumerator = 4;
  timeInfo.timeSigDenominator = 4;
  timeInfo.flags = kVstTransportPlaying | kVstTempoValid | kVstPpqPosValid | kVstTimeSigValid;
}

// Hosts must go in the reverse order of their creation. If A were destroyed before a newer B, B's
// destructor would put the dead A back as the newest.
FakeHost::~FakeHost() { newestHost = previous; }

intptr_t FakeHost::audioMaster(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt) {
  // With no host alive, every opcode is answered with 0.
  return newestHost ? newestHost->answer(effect, opcode, index, value, ptr, opt) : 0;
}

namespace {
// A spin lock: the allocation trap counts a mutex taken on the audio thread as blocking.
class RecordGuard {
 public:
  explicit RecordGuard(std::atomic_flag& flag) : flag(flag) {
    while (flag.test_and_set(std::memory_order_acquire)) {
    }
  }
  // The release pairs with the acquire in the constructor, so the next holder sees the finished
  // record.
  ~RecordGuard() { flag.clear(std::memory_order_release); }
  RecordGuard(const RecordGuard&) = delete;
  RecordGuard& operator=(const RecordGuard&) = delete;

 private:
  std::atomic_flag& flag;
};
}  // namespace

intptr_t FakeHost::answer(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  Call call{effect, opcode, index, value, opt, {}};
  // The pointer is read as text only for these two opcodes; for others it may be a structure, a
  // buffer to fill or null.
  if ((opcode == audioMasterCanDo || opcode == audioMasterEditFile) && ptr) call.text = static_cast<const char*>(ptr);
  {
    // A plug-in calls from its audio thread and its user-interface threads at once, as hosts allow.
    RecordGuard lock(recordLock);
    // A record that would grow the list inside an audio block is dropped: a host's audio thread
    // must not allocate on the plug-in's behalf, and how many blocks a test plays depends on the
    // machine's speed.
    if (calls.size() < calls.capacity() || !plat::sys::inAudioBlock()) {
      calls.push_back(call);
    } else {
      ++droppedCalls;
    }
  }
  switch (opcode) {
    case audioMasterAutomate: {
      {
        // The inner scope gives the lock back before onAutomate runs. The lock is not recursive,
        // so a handler that led the plug-in to call the host again would otherwise spin forever.
        RecordGuard lock(recordLock);
        automation.emplace_back(index, opt);
        edits.push_back({opcode, index, opt});
      }
      if (onAutomate) onAutomate(index, opt);
      return 0;
    }
    case audioMasterBeginEdit:
    case audioMasterEndEdit: {
      RecordGuard lock(recordLock);
      // Begin and end share one list with the automation values, so the order within a gesture can
      // be checked.
      edits.push_back({opcode, index, 0.0f});
      return 1;
    }
    case audioMasterOpenFileSelector:
      return openFileSelector(static_cast<VstFileSelect*>(ptr));
    case audioMasterCloseFileSelector:
      return closeFileSelector(static_cast<VstFileSelect*>(ptr));
    case audioMasterVersion:
      return version;
    case audioMasterIdle:
      return onIdle ? onIdle() : 0;
    case audioMasterGetChunkFile:
      if (chunkFile.empty() || !ptr) return 0;
      copyText(ptr, chunkFile, 1024);
      return 1;
    case audioMasterGetTime:
      // The plug-in gets the address of the member itself, so it sees later changes to timeInfo
      // and must not keep the pointer past this host's life.
      return reinterpret_cast<intptr_t>(&timeInfo);
    case audioMasterSizeWindow:
      if (!acceptSizeWindow) return 0;
      windowWidth = index;
      windowHeight = static_cast<int32_t>(value);
      return 1;
    case audioMasterGetSampleRate:
      return sampleRate;
    case audioMasterGetBlockSize:
      return blockSize;
    case audioMasterGetCurrentProcessLevel:
      return processLevel;
    case audioMasterGetAutomationState:
      return automationState;
    case audioMasterGetVendorString:
      copyText(ptr, vendor, kVstMaxVendorStrLen);
      return 1;
    case audioMasterGetProductString:
      copyText(ptr, product, kVstMaxProductStrLen);
      return 1;
    case audioMasterGetVendorVersion:
      return vendorVersion;
    case audioMasterCanDo: {
      if (!ptr) return 0;
      // An explicit reply wins over the canDos set, which can only express 1 or 0.
      const auto reply = canDoReplies.find(static_cast<const char*>(ptr));
      if (reply != canDoReplies.end()) return reply->second;
      return canDos.count(static_cast<const char*>(ptr)) ? 1 : 0;
    }
    case audioMasterWantMidi:
    case audioMasterUpdateDisplay:
    case audioMasterIOChanged:
      return 1;
    default:
      return 0;
  }
}

namespace {
// Copies the fields at the moment of the call, since the plug-in owns the record and may change it
// later. The kept record pointer serves as an identity and may dangle afterwards.
FakeHost::FileSelectorCall describe(int32_t opcode, const VstFileSelect* select) {
  FakeHost::FileSelectorCall call;
  call.opcode = opcode;
  call.record = select;
  if (!select) return call;
  call.command = select->command;
  call.type = select->type;
  // The search is bounded by the array, so a title without a terminator is taken whole and not
  // read past its end.
  const char* end = static_cast<const char*>(std::memchr(select->title, 0, sizeof select->title));
  call.titleTerminated = end != nullptr;
  call.title.assign(select->title, end ? static_cast<size_t>(end - select->title) : sizeof select->title);
  if (select->fileTypes && select->nbFileTypes > 0)
    call.fileTypes.assign(select->fileTypes, select->fileTypes + select->nbFileTypes);
  call.hasReturnPath = select->returnPath != nullptr;
  call.sizeReturnPath = select->sizeReturnPath;
  // Despite the result's name, macCreator, reserved and initialPath must be clear too, not just
  // the future bytes.
  bool zero = select->macCreator == 0 && select->reserved == 0 && select->initialPath == nullptr;
  for (char c : select->future) zero = zero && c == 0;
  call.zeroedFuture = zero;
  return call;
}
}  // namespace

intptr_t FakeHost::openFileSelector(VstFileSelect* select) {
  // Recorded before any check, so refused and null requests show up as well.
  fileSelectorCalls.push_back(describe(audioMasterOpenFileSelector, select));
  if (!select || chosenPaths.empty()) return 0;
  if (select->command == kVstMultipleFilesLoad) {
    // The host owns these strings and the pointer array. The pointers are taken once the copy is
    // complete, and hold until the matching close or the next multiple-file open.
    handedPaths = chosenPaths;
    handedPointers.clear();
    for (std::string& path : handedPaths) handedPointers.push_back(path.data());
    select->returnMultiplePaths = handedPointers.data();
    select->nbReturnPath = static_cast<int32_t>(handedPointers.size());
    return 1;
  }
  // For a single file the plug-in brings the buffer; without one the selector answers as if
  // cancelled.
  if (!select->returnPath || select->sizeReturnPath <= 0) return 0;
  const std::string& path = chosenPaths.front();
  const auto size = static_cast<size_t>(select->sizeReturnPath);
  if (terminateReturnPath) {
    copyText(select->returnPath, path, size);
  } else {
    // Fills the whole buffer with the path's bytes (repeated when short), no terminator.
    for (size_t i = 0; i < size; ++i) select->returnPath[i] = path.empty() ? 'x' : path[i % path.size()];
  }
  select->nbReturnPath = 1;
  return 1;
}

intptr_t FakeHost::closeFileSelector(VstFileSelect* select) {
  fileSelectorCalls.push_back(describe(audioMasterCloseFileSelector, select));
  // Only the array this host handed out is taken back; a single-file record passes through
  // unchanged.
  if (select && select->returnMultiplePaths && select->returnMultiplePaths == handedPointers.data()) {
    select->returnMultiplePaths = nullptr;
    select->nbReturnPath = 0;
    handedPointers.clear();
    handedPaths.clear();
  }
  return 1;
}

AEffect* FakeHost::load(Entry entry) { return entry(&FakeHost::audioMaster); }

intptr_t FakeHost::dispatch(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void FakeHost::start(AEffect* effect, float rate, int32_t block) {
  // Rate and block size are set while the effect is still off, so it knows both when
  // effMainsChanged turns it on.
  dispatch(effect, effOpen);
  dispatch(effect, effSetSampleRate, 0, 0, nullptr, rate);
  dispatch(effect, effSetBlockSize, 0, block);
  dispatch(effect, effMainsChanged, 0, 1);
}

void FakeHost::close(AEffect* effect) {
  // The effect is switched off before it is closed, and must not be used after effClose.
  dispatch(effect, effMainsChanged, 0, 0);
  dispatch(effect, effClose);
}

int32_t FakeHost::sendMidi(AEffect* effect, std::initializer_list<FakeMidi> messages) {
  return sendMidi(effect, std::vector<FakeMidi>(messages));
}

int32_t FakeHost::sendMidi(AEffect* effect, const std::vector<FakeMidi>& messages) {
  // Events live in a member because the plug-in may keep their pointers until the following block;
  // the next sendMidi overwrites them. The store is sized once, before addresses are taken.
  eventStore.assign(messages.size(), VstMidiEvent{});
  for (size_t i = 0; i < messages.size(); ++i) {
    VstMidiEvent& e = eventStore[i];
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = messages[i].deltaFrames;
    e.midiData[0] = static_cast<char>(messages[i].status);
    e.midiData[1] = static_cast<char>(messages[i].data1);
    e.midiData[2] = static_cast<char>(messages[i].data2);
    e.detune = static_cast<char>(messages[i].detune);
  }
  // VstEvents ends in a pointer array as long as the host needs.
  size_t words = (sizeof(VstEvents) - sizeof(VstEvent*) * 2) / sizeof(intptr_t) + messages.size() + 2;
  // Whole intptr_t words keep the block aligned for pointers. With a 16-byte header and 8-byte
  // words, three messages need 2 + 3 + 2 = 7 words, the last two staying zero.
  eventsBlock.assign(words, 0);
  auto* events = reinterpret_cast<VstEvents*>(eventsBlock.data());
  events->numEvents = static_cast<int32_t>(messages.size());
  VstEvent** list = events->events;
  for (size_t i = 0; i < messages.size(); ++i) list[i] = reinterpret_cast<VstEvent*>(&eventStore[i]);
  return sendEvents(effect, events);
}

int32_t FakeHost::sendEvents(AEffect* effect, VstEvents* events) {
  return static_cast<int32_t>(dispatch(effect, effProcessEvents, 0, 0, events));
}

void FakeHost::processBlock(AEffect* effect, int32_t frames) {
  inputs.assign(static_cast<size_t>(effect->numInputs > 0 ? effect->numInputs : 0),
                std::vector<float>(static_cast<size_t>(frames), 0.0f));
  // The outputs start at -7 rather than silence, so samples the plug-in failed to write stand out.
  outputs.assign(static_cast<size_t>(effect->numOutputs > 0 ? effect->numOutputs : 0),
                 std::vector<float>(static_cast<size_t>(frames), -7.0f));
  std::vector<float*> in;
  std::vector<float*> out;
  for (auto& b : inputs) in.push_back(b.data());
  for (auto& b : outputs) out.push_back(b.data());
  // The closing null also keeps data() usable when the effect has no channels on that side.
  in.push_back(nullptr);
  out.push_back(nullptr);
  effect->processReplacing(effect, in.data(), out.data(), frames);
}

// Reads the record without the lock, so call it once no plug-in thread is recording. Calls dropped
// inside audio blocks are not counted.
int32_t FakeHost::countOf(int32_t opcode) const {
  int32_t n = 0;
  for (const Call& c : calls) n += c.opcode == opcode ? 1 : 0;
  return n;
}

// Searches from the back and gives null when there is no match. The pointer leads into the record,
// so a later call that grows the list invalidates it.
const FakeHost::Call* FakeHost::lastOf(int32_t opcode) const {
  for (auto it = calls.rbegin(); it != calls.rend(); ++it)
    if (it->opcode == opcode) return &*it;
  return nullptr;
}
