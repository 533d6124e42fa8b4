// DxiFilter: the soft-synth filter. One float audio input whose samples carry the graph's timing,
// one output pin per instrument output (stereo or mono as the instrument says), and for each
// input sample the instrument rendered into every connected output in pieces that end at the
// automation's change times. DxiSynthFilter, the filter the library makes, adds the DXi host's
// connection: host MIDI with sample accuracy, transport and loops, channel transforms, musical
// time for the instrument, MIDI output to the host and the MIDI name lists.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "dxi/DxiVstHost.h"
#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/DxiHostTypes.h"
#include "platform/dshow/MediaParams.h"
#include "platform/vst/VstTypes.h"

class DxiAutomation;
class DxiFilter;
class DxiMidiNames;

// {7E89FBAC-5608-4610-BF12-C16D4307606E}: the filter object and its VST host, for the pages.
inline constexpr GUID IID_IDxiFilterIdentity = {0x7E89FBAC, 0x5608, 0x4610,
                                                {0xBF, 0x12, 0xC1, 0x6D, 0x43, 0x07, 0x60, 0x6E}};
struct IDxiFilterIdentity : IUnknown {
  virtual DxiFilter* filterObject() = 0;
  virtual DxiVstHost* vstHost() = 0;

 protected:
  ~IDxiFilterIdentity() = default;
};

// The scratch channels between the instrument and one pin's samples.
struct DxiChannelBuffer {
  bool stereo = true;
  int32_t firstChannel = 0;
  std::vector<float> left, right;
  int32_t frames() const { return static_cast<int32_t>(left.size()); }
  // Reallocates (zeroed) only when the count changes.
  void resize(int32_t frames);
};

class DxiInputPin final : public plat::dshow::BaseInputPin {
 public:
  DxiInputPin(DxiFilter* filter, std::recursive_mutex& lock);
  HRESULT checkMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT setMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT completeConnect(IPin* peer) override;
  HRESULT endOfStream() override;
  HRESULT beginFlush() override;
  HRESULT endFlush() override;
  HRESULT newSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
  HRESULT receive(IMediaSample* sample) override;

 private:
  DxiFilter* dxi;
  bool checking = false;
};

class DxiOutputPin final : public plat::dshow::BaseOutputPin {
 public:
  DxiOutputPin(DxiFilter* filter, std::recursive_mutex& lock, const char16_t* name, int32_t key, bool stereo);
  ~DxiOutputPin() override;
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override;
  uint32_t release() override;
  HRESULT checkMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT getMediaType(int32_t position, AM_MEDIA_TYPE* type) override;
  HRESULT setMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT decideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

  int32_t key() const { return pinKey; }
  bool isStereo() const { return stereo; }

 private:
  DxiFilter* dxi;
  int32_t pinKey;
  bool stereo;
  uint32_t refs = 1;  // under the filter lock
  plat::dshow::SeekingPassThru* seeking = nullptr;
};

class DxiFilter : public plat::dshow::BaseFilter,
                  public ISpecifyPropertyPages,
                  public plat::dshow::PersistStreamBase,
                  public IAMovieSetup,
                  public IDxiFilterIdentity,
                  public DxiHostClient {
 public:
  static constexpr int32_t kMaxOutputPins = 64;
  static constexpr int32_t kEventBlock = 4096;

  // The construction's result code goes to `result`; the filter is usable only when it succeeded.
  DxiFilter(DxiVstHost* host, const GUID& classId, const GUID& pageId, HRESULT* result, bool synth = false);

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override;
  uint32_t release() override;
  HRESULT getClassID(GUID* id) override { return plat::dshow::BaseFilter::getClassID(id); }

  // IBaseFilter
  HRESULT stop() override;
  HRESULT pause() override;
  HRESULT run(REFERENCE_TIME start) override;
  int32_t pinCount() override;
  IPin* pinAt(int32_t index) override;

  HRESULT getPages(CAUUID* pages) override;
  HRESULT registerFilter() override { return S_OK; }
  HRESULT unregisterFilter() override { return S_OK; }
  DxiFilter* filterObject() override { return this; }
  DxiVstHost* vstHost() override { return host; }

  // DxiHostClient
  bool fillTimeInfo(int32_t requestFlags, VstTimeInfo& info) override;
  bool sendMidiOut(const VstEvents* events) override;
  int32_t canDo(const char* text) override;
  bool renderingOffline() override;

  // Pins.
  HRESULT addOutputPin(const char16_t* name, int32_t* key);
  HRESULT removeOutputPins();
  DxiOutputPin* findOutputPin(int32_t key);
  DxiOutputPin* outputPin(int32_t index) { return index >= 0 && index < outputs ? pins[index] : nullptr; }
  int32_t outputPinCount() const { return outputs; }
  DxiInputPin* inputPin() { return input; }
  DxiAutomation* automation() { return params; }

  // The filter's part of a pin's set media type.
  HRESULT setMediaType(PIN_DIRECTION direction, const AM_MEDIA_TYPE* type);
  // The accepted type: float audio, 32 bits, no temporal compression, a full wave format.
  static HRESULT checkAcceptedType(const AM_MEDIA_TYPE* type);

  // Streaming.
  HRESULT receive(IMediaSample* sample);
  int64_t streamPosition() const { return position; }

  // The project state's display flags; null for a filter without them.
  uint8_t* displayFlags() { return synth ? flags : nullptr; }

 protected:
  friend class plat::com::RefCount;
  virtual ~DxiFilter();
  HRESULT writeContents(IStream* stream) override;
  HRESULT readContents(IStream* stream) override;
  int64_t contentsSize() override;

  // The before- and after-notifications of a pin change.
  HRESULT pinsChanging(int32_t count);
  HRESULT pinsChanged(int32_t value);

  struct EventRecord {
    VstMidiEvent midi;
    int64_t time;
    uint32_t source;
    int32_t kind;
  };
  static_assert(sizeof(EventRecord) == 48);
  void queueEvent(std::vector<EventRecord>& queue, int64_t time, uint8_t status, uint8_t data1, uint8_t data2,
                  uint32_t source, int32_t kind);
  // Room in the send queue for every host event and the stop sequence, made on the host's calls.
  void reserveSendQueue();
  int64_t frames(int64_t ticks);
  int64_t ticks(int64_t frames);
  // Host raw bytes to a message, with running status; false when there is none to use.
  bool rawMessage(const uint8_t bytes[3], uint8_t out[3]);

  bool synth;
  plat::com::RefCount refs;
  std::recursive_mutex lockStore;
  // The thread that renders a piece while holding the filter's lock (receive takes it).
  std::atomic<std::thread::id> renderingThread{};
  DxiVstHost* host;
  DxiAutomation* params = nullptr;
  GUID pageId;
  DxiInputPin* input = nullptr;
  DxiOutputPin* pins[kMaxOutputPins] = {};
  int32_t outputs = 0;
  int32_t nextKey = 0;
  WAVEFORMATEX format{WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 352800, 8, 32, 18};
  DxiChannelBuffer inputBuffer;
  DxiChannelBuffer outputBuffers[kMaxOutputPins];
  int32_t scratchFrames = 0;
  std::vector<float> spare;             // outputs no pin takes
  std::vector<float*> inputPointers, outputPointers;
  int64_t position = 0;
  int64_t rendered = 0;

  // Host connection (DxiSynthFilter).
  IDxiHostClock* clock = nullptr;
  IDxiMeterMap* meter = nullptr;
  IDxiTimeConverter* converter = nullptr;
  IDxiMidiOutSink* hostMidiOut = nullptr;
  IDxiPinChangeSink* pinSink = nullptr;
  IUnknown* offline = nullptr;
  IUnknown* reservedHost = nullptr;
  IDxiMidiOutSink* midiOutSink = nullptr;  // set through IDxiMidiOutSource
  // Where the instrument's MIDI goes: the sink set on the filter, else the one the host handed
  // over at the connect (a host may offer its sink only there).
  IDxiMidiOutSink* midiOutTarget() const { return midiOutSink ? midiOutSink : hostMidiOut; }
  bool hostConnected = false;
  bool transportRunning = false;
  bool looping = false;
  int64_t hostPosition = 0, startFrames = 0, loopStart = 0, loopEnd = 0, loopOffset = 0;
  double ticksPerQuarterNote = 480.0;
  uint8_t transforms[17][6];
  int32_t runningStatus = -1;
  std::vector<EventRecord> hostQueue, sendQueue;
  VstEvents* eventBlock = nullptr;
  uint8_t flags[128] = {};
  DxiMidiNames* names[16] = {};

 private:
  friend class DxiInputPin;
  friend class DxiOutputPin;
  struct OutputRecord {
    DxiOutputPin* pin;
    IMediaSample* sample;
    uint8_t* data;
    int32_t capacity;
    int32_t offset;  // bytes
    bool clearFirst;
    bool offersValue;
  };
  // One piece of a streaming block: audio work, an audio block of its own.
  void renderPiece(int32_t frames) noexcept;
  void passEvents();
  void collectHostEvents(int32_t frames);
  OutputRecord records[kMaxOutputPins];
  int32_t recordCount = 0;
};

class DxiSynthFilter final : public DxiFilter,
                             public IDxiSynth,
                             public IDxiChannelTransform,
                             public IDxiMidiOutSource {
 public:
  DxiSynthFilter(DxiVstHost* host, const GUID& classId, const GUID& pageId, HRESULT* result);

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return DxiFilter::addRef(); }
  uint32_t release() override { return DxiFilter::release(); }

  HRESULT connect(IUnknown* hostContext) override;
  HRESULT disconnect() override;
  HRESULT start(int64_t ticks) override;
  HRESULT loop(int64_t fromTicks, int64_t toTicks) override;
  HRESULT stop(int64_t ticks) override;
  HRESULT hostEvents(uint32_t source, IDxiHostEventList* events) override;
  HRESULT rawMidi(uint32_t source, IDxiHostEventList* events) override;
  HRESULT banks(int32_t** list, int32_t* count) override;
  HRESULT isDrumPatch(int32_t bank, int32_t patch) override;
  HRESULT hasNoteNames(int32_t bank, int32_t patch) override;
  HRESULT patchNames(int32_t bank, IDxiNameList** list) override;
  HRESULT noteNames(int32_t bank, int32_t patch, IDxiNameList** list) override;
  HRESULT controllerNames(IDxiNameList** list) override;
  HRESULT rpnNames(IDxiNameList** list) override;
  HRESULT nrpnNames(IDxiNameList** list) override;
  HRESULT namesForChannel(int32_t channel, IDxiMidiNames** out) override;

  HRESULT setTransform(int32_t kind, int32_t channel, int32_t value, int32_t mask) override;
  HRESULT setSink(IDxiMidiOutSink* sink) override;
  HRESULT getSink(IDxiMidiOutSink** sink) override;

  // The filter's IBaseFilter stop, which the synth's transport stop would hide.
  HRESULT stop() override { return DxiFilter::stop(); }

  int64_t hostSongPosition() const { return hostPosition; }
  bool isLooping() const { return looping; }

 private:
  ~DxiSynthFilter() override;
  void releaseHost();
};
