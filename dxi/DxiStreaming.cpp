// The filter's road of playback: input samples into instrument pieces, the host's events into the
// instrument's event blocks, and the host's tempo and meter into the instrument's time info.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "dxi/DxiAutomation.h"
#include "dxi/DxiFilter.h"
#include "dxi/DxiMidiNames.h"
#include "platform/system/AudioBlockScope.h"

namespace {
// Keeps a sum of MIDI values within a data byte's range, 0 to 127, so it cannot turn into a status
// byte.
uint8_t clampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 127)); }

// The count is cut to 32 bits, so it wraps to 0 after about 49.7 days of the monotonic clock.
uint32_t milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// Clearing the pointer makes a second call harmless, which the synth filter's destructor relies on
// when the host has already disconnected.
template <typename I>
void releaseInto(I*& p) {
  if (p) p->release();
  p = nullptr;
}
}  // namespace

// --- receive and the pieces

HRESULT DxiFilter::receive(IMediaSample* sample) {
  // The lock is held through rendering and delivery. Every connected pin's buffer is fetched and
  // checked before the instrument runs, so a failure up to that point delivers nothing on any pin.
  std::lock_guard<std::recursive_mutex> hold(lock);
  const int32_t rate = static_cast<int32_t>(format.nSamplesPerSec);
  REFERENCE_TIME start = 0, end = 0;
  const HRESULT timed = sample->getTime(&start, &end);
  const bool hasTime = sample->isDiscontinuity() != S_OK && (timed == S_OK || timed == VFW_S_NO_STOP_TIME);
  // Stream times are in units of 100 ns: a start of 5000000 at 44100 Hz is frame 22050. A sample
  // without a time, or one marked as a discontinuity, continues from the position the previous
  // call left.
  if (hasTime) position = start * rate / 10000000;
  const int32_t frames = format.nBlockAlign ? sample->getActualDataLength() / format.nBlockAlign : 0;

  recordCount = 0;
  HRESULT failure = S_OK;
  for (int32_t i = 0; i < outputs && SUCCEEDED(failure); ++i) {
    DxiOutputPin* pin = pins[i];
    if (!pin->isConnected()) continue;
    IMediaSample* out = nullptr;
    failure = pin->getDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(failure)) break;
    out->setTime(hasTime ? &start : nullptr, nullptr);
    out->setSyncPoint(sample->isSyncPoint() == S_OK);
    out->setDiscontinuity(sample->isDiscontinuity() == S_OK);
    out->setPreroll(sample->isPreroll() == S_OK);
    const WAVEFORMATEX* w = plat::dshow::waveFormat(pin->mediaType());
    const int32_t align = w && w->nBlockAlign ? w->nBlockAlign : 4;
    OutputRecord& r = records[recordCount++];
    // The capacity is in frames of this pin's own format. The byte offset starts at 0 and is moved
    // on by renderPiece, and clearFirst asks for one clearing per receive.
    r = OutputRecord{pin, out, nullptr, out->getSize() / align, 0, true, false};
    out->getPointer(&r.data);
    IMediaSampleValue* value = nullptr;
    // A sample that offers this interface is given the value 1 here, and renderPiece then skips
    // zeroing its memory.
    if (SUCCEEDED(out->queryInterface(IID_IMediaSampleValue, reinterpret_cast<void**>(&value)))) {
      value->setValue(1);
      value->release();
      r.offersValue = true;
    }
  }
  for (int32_t i = 0; i < recordCount && SUCCEEDED(failure); ++i)
    if (records[i].capacity < frames) failure = E_FAIL;
  // Without scratch frames renderSpan would take pieces of 0 frames and its loop would not end.
  if (SUCCEEDED(failure) && frames > 0 && scratchFrames <= 0) failure = E_FAIL;
  if (FAILED(failure)) {
    for (int32_t i = 0; i < recordCount; ++i) records[i].sample->release();
    recordCount = 0;
    return failure;
  }

  // Pieces end at the change times; a piece longer than the scratch buffers goes in several.
  // Rendering is audio work and runs as an audio block. The envelopes' change times are looked up
  // between the pieces under their own short lock (the host edits them from its thread), and
  // delivering hands the samples to the downstream filter's own work: neither is in the block.
  auto renderSpan = [&](int32_t count) {
    // With 512 scratch frames, a span of 1200 is rendered as 512, 512 and 176.
    while (count > 0) {
      const int32_t n = std::min(count, scratchFrames);
      static_assert(noexcept(renderPiece(n)));
      // Names the thread inside the render for sendMidiOut, which then skips the lock this thread
      // already holds. The empty id afterwards matches no running thread.
      renderingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
      renderPiece(n);
      renderingThread.store(std::thread::id(), std::memory_order_relaxed);
      count -= n;
    }
  };
  int64_t last = position;
  int32_t done = 0;
  const int64_t blockEnd = position + frames;
  for (int64_t t = params ? params->nextChangeTime(position, position, blockEnd) : -1; t >= 0;
       t = params->nextChangeTime(t + 1, position, blockEnd)) {
    params->applyAt(t);
    // A change exactly at the block's start has no frames before it and so renders no piece. For a
    // block of 256 frames at 1000 with changes at 1000 and 1100, the pieces are 100 frames and,
    // after the loop, the remaining 156.
    if (t != last) {
      const int32_t piece = static_cast<int32_t>(std::min<int64_t>(t - last, frames - done));
      renderSpan(piece);
      done += piece;
      last = t;
    }
  }
  renderSpan(frames - done);

  HRESULT delivered = S_OK;
  for (int32_t i = 0; i < recordCount; ++i) {
    OutputRecord& r = records[i];
    const WAVEFORMATEX* w = plat::dshow::waveFormat(r.pin->mediaType());
    r.sample->setActualDataLength((w ? w->nBlockAlign : 4) * frames);
    const HRESULT d = r.pin->deliver(r.sample);
    // A pin that fails does not keep the others from getting their samples; the first failure is
    // what the caller sees.
    if (FAILED(d) && SUCCEEDED(delivered)) delivered = d;
    r.sample->release();
  }
  recordCount = 0;
  // Carries the position on for a following sample that brings no usable time.
  position += frames;
  return delivered;
}

void DxiFilter::renderPiece(int32_t f) noexcept {
  plat::sys::AudioBlockScope block;
  AEffect* effect = host->effect();
  // Due host events move to the send queue first, so that passEvents hands them over before the
  // audio call they belong to.
  if (synth) collectHostEvents(f);
  passEvents();

  // Channels without a pin buffer of their own write into the spare buffer, so the instrument
  // finds a valid pointer for every output.
  std::fill(outputPointers.begin(), outputPointers.end(), spare.data());
  for (int32_t i = 0; i < outputs; ++i) {
    DxiChannelBuffer& buffer = outputBuffers[i];
    OutputRecord* record = nullptr;
    for (int32_t k = 0; k < recordCount; ++k)
      if (records[k].pin == pins[i]) record = &records[k];
    if (record && record->clearFirst) {
      // The whole sample is zeroed, not just this piece, because process adds to what the outputs
      // hold. The mark is then dropped so that later pieces do not wipe earlier ones.
      if (!record->offersValue) std::memset(record->data, 0, static_cast<size_t>(record->sample->getSize()));
      record->clearFirst = false;
    }
    const size_t first = static_cast<size_t>(buffer.firstChannel);
    if (!buffer.stereo) {
      // A mono pin needs no copy: the instrument writes straight into the sample at the current
      // offset. Without a record for the pin the left scratch buffer takes the output.
      float* target = record ? reinterpret_cast<float*>(record->data + record->offset) : buffer.left.data();
      if (first < outputPointers.size()) outputPointers[first] = target;
      continue;
    }
    // The interleaved frames are split into the scratch buffers before the call, so an instrument
    // that adds to its outputs starts from the sample's present content.
    if (record) {
      const float* frames = reinterpret_cast<const float*>(record->data + record->offset);
      for (int32_t n = 0; n < f; ++n) {
        buffer.left[static_cast<size_t>(n)] = frames[2 * n];
        buffer.right[static_cast<size_t>(n)] = frames[2 * n + 1];
      }
    }
    if (first < outputPointers.size()) outputPointers[first] = buffer.left.data();
    if (first + 1 < outputPointers.size()) outputPointers[first + 1] = buffer.right.data();
  }
  // With a stereo input, even channels read the left buffer and odd ones the right; with a mono
  // input they all share the left.
  for (size_t k = 0; k < inputPointers.size(); ++k)
    inputPointers[k] = inputBuffer.stereo && k % 2 ? inputBuffer.right.data() : inputBuffer.left.data();

  // processReplacing overwrites the outputs, while the older process call adds to them.
  if (effect->flags & effFlagsCanReplacing)
    effect->processReplacing(effect, inputPointers.data(), outputPointers.data(), f);
  else
    effect->process(effect, inputPointers.data(), outputPointers.data(), f);

  for (int32_t k = 0; k < recordCount; ++k) {
    OutputRecord& r = records[k];
    DxiChannelBuffer* buffer = nullptr;
    for (int32_t i = 0; i < outputs; ++i)
      if (pins[i] == r.pin) buffer = &outputBuffers[i];
    if (buffer && buffer->stereo) {
      float* frames = reinterpret_cast<float*>(r.data + r.offset);
      for (int32_t n = 0; n < f; ++n) {
        frames[2 * n] = buffer->left[static_cast<size_t>(n)];
        frames[2 * n + 1] = buffer->right[static_cast<size_t>(n)];
      }
    }
    // The offset is in bytes: 100 stereo float frames move it by 800, 100 mono ones by 400. The
    // next piece starts exactly there.
    r.offset += f * (buffer && buffer->stereo ? 8 : 4);
  }

  // The song position moves only while the transport runs, whereas the rendered count below moves
  // with every piece. On reaching the loop's end the overshoot is kept: for a loop from 1000 to
  // 5000, position 5100 becomes 1100. One call of loop() gives one jump back.
  if (transportRunning) {
    hostPosition += f;
    if (looping && hostPosition >= loopEnd) {
      hostPosition = loopStart + (hostPosition - loopEnd);
      looping = false;
    }
  }
  rendered += f;
  // Removed after the audio call, not in passEvents, because the event block points into this
  // queue's records.
  std::erase_if(sendQueue, [&](const EventRecord& e) { return e.time < rendered; });
}

// The block holds at most kEventBlock pointers; more events go in several calls.
void DxiFilter::passEvents() {
  if (sendQueue.empty()) return;
  AEffect* effect = host->effect();
  size_t at = 0;
  while (at < sendQueue.size()) {
    const size_t n = std::min(sendQueue.size() - at, static_cast<size_t>(kEventBlock));
    // The block holds kEventBlock slots past the two the record declares: reached through the
    // pointer, as everywhere a VstEvents is filled or read.
    VstEvent** slots = eventBlock->events;
    for (size_t i = 0; i < n; ++i) {
      EventRecord& record = sendQueue[at + i];
      // Queue times count from the start of playback, the instrument wants an offset into the
      // piece: time 1030 with 1000 frames rendered gives 30.
      record.midi.deltaFrames = static_cast<int32_t>(record.time - rendered);
      slots[i] = reinterpret_cast<VstEvent*>(&record.midi);
    }
    eventBlock->numEvents = static_cast<int32_t>(n);
    effect->dispatcher(effect, effProcessEvents, 0, 0, eventBlock, 0.0f);
    at += n;
  }
}

void DxiFilter::collectHostEvents(int32_t f) {
  const int64_t end = rendered + f;
  // The window includes its start and excludes its end, so an event on the border of two pieces
  // falls to the second one.
  auto due = [&](const EventRecord& e) { return e.time >= rendered && e.time < end; };
  for (EventRecord& e : hostQueue) {
    if (!due(e)) continue;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(e.midi.midiData);
    const uint8_t channel = bytes[0] & 0x0F;
    const uint8_t* entry = transforms[channel];
    // A zero in entry[1] lets everything through. Otherwise bit 0x08 must be set there and bit
    // 0x02 clear in the event's source.
    const bool passes = entry[1] == 0 || (!(e.source & 0x02) && (entry[1] & 0x08));
    if (!passes) continue;
    if (bytes[0] >= 0x80 && bytes[0] <= 0x9F) {
      // The two signed offsets add up before the clamp: key 60 with 12 and -1 becomes 71, key 120
      // with 12 and 0 stops at 127. Note-offs are shifted too, so they still meet their notes.
      bytes[1] = clampByte(bytes[1] + static_cast<int8_t>(entry[4]) + static_cast<int8_t>(entry[5]));
      bytes[2] = clampByte(bytes[2] + static_cast<int8_t>(entry[2]) + static_cast<int8_t>(entry[3]));
    }
    // 255 keeps the event's own channel; another value replaces the low four bits of the status.
    if (entry[0] != 255) bytes[0] = static_cast<uint8_t>((bytes[0] & 0xF0) | (entry[0] & 0x0F));
    // This runs inside the audio block, so the queue must not grow here. Its room comes from
    // reserveSendQueue, called whenever events are queued; an event that finds no room is dropped.
    if (sendQueue.size() < sendQueue.capacity()) sendQueue.push_back(e);
  }
  // Takes out the whole window, including events the transform held back, so these are not looked
  // at again.
  std::erase_if(hostQueue, due);
}

void DxiFilter::queueEvent(std::vector<EventRecord>& queue, int64_t time, uint8_t status, uint8_t data1,
                           uint8_t data2, uint32_t source, int32_t kind) {
  EventRecord e{};
  e.midi.type = kVstMidiType;
  e.midi.byteSize = sizeof(VstMidiEvent);
  e.midi.midiData[0] = static_cast<char>(status);
  e.midi.midiData[1] = static_cast<char>(data1);
  e.midi.midiData[2] = static_cast<char>(data2);
  e.time = time;
  e.source = source;
  e.kind = kind;
  queue.push_back(e);
}

void DxiFilter::reserveSendQueue() {
  // Asks for room for all waiting events and 96 more, and doubles it when it has to grow: 4 host
  // events and an empty send queue want 100 places and reserve 200.
  const size_t wanted = hostQueue.size() + sendQueue.size() + 96;
  if (sendQueue.capacity() < wanted) sendQueue.reserve(wanted * 2);
}

int64_t DxiFilter::frames(int64_t t) {
  if (converter) {
    // The host's converter has priority, and its failure gives 0 without trying the clock. With
    // the clock alone the way leads through milliseconds: 500 ms at 44100 Hz are 22050 frames.
    int64_t result = 0;
    return SUCCEEDED(converter->convert(kDxiTimeTicks, t, kDxiTimeFrames, &result)) ? result : 0;
  }
  if (clock) {
    double ms = 0.0;
    if (FAILED(clock->ticksToMilliseconds(t, &ms))) return 0;
    return static_cast<int64_t>(std::llround(ms * host->sampleRate() / 1000.0));
  }
  return 0;
}

int64_t DxiFilter::ticks(int64_t s) {
  // The reverse of frames(), with the same priority and the same 0 on failure.
  if (converter) {
    int64_t result = 0;
    return SUCCEEDED(converter->convert(kDxiTimeFrames, s, kDxiTimeTicks, &result)) ? result : 0;
  }
  if (clock) {
    int64_t result = 0;
    const double ms = static_cast<double>(s) * 1000.0 / host->sampleRate();
    return SUCCEEDED(clock->millisecondsToTicks(ms, &result)) ? result : 0;
  }
  return 0;
}

bool DxiFilter::rawMessage(const uint8_t bytes[3], uint8_t out[3]) {
  if (bytes[0] >= 0x80) {
    // The status is remembered between calls. After 0x90 60 100, the bytes 62 100 are completed to
    // 0x90 62 100. Data bytes that arrive before any status are refused.
    runningStatus = bytes[0];
    out[0] = bytes[0];
    out[1] = bytes[1];
    out[2] = bytes[2];
    return true;
  }
  // A data byte first: it follows the status of the last message that had one.
  if (runningStatus < 0) return false;
  out[0] = static_cast<uint8_t>(runningStatus);
  out[1] = bytes[0];
  out[2] = bytes[1];
  return true;
}

// --- what the instrument asks of the host

bool DxiFilter::fillTimeInfo(int32_t request, VstTimeInfo& info) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  // The flags start afresh, and each optional field sets its flag only once it has been filled, so
  // the instrument can tell what the host did not supply.
  info.flags = transportRunning ? kVstTransportPlaying : 0;
  info.samplePos = static_cast<double>(hostPosition);
  info.sampleRate = host->sampleRate();
  if (request & kVstNanosValid) {
    info.nanoSeconds = static_cast<double>(milliseconds()) * 1000000.0;
    info.flags |= kVstNanosValid;
  }
  const int64_t tick = ticks(hostPosition);
  if (request & kVstPpqPosValid) {
    info.ppqPos = static_cast<double>(tick) / ticksPerQuarterNote;
    info.flags |= kVstPpqPosValid;
  }
  if ((request & kVstTempoValid) && clock) {
    int32_t tempo = 0;
    if (clock->tempoAt(tick, &tempo) == S_OK) {
      // The clock gives hundredths of a beat per minute: 12000 becomes 120.0.
      info.tempo = tempo / 100.0;
      info.flags |= kVstTempoValid;
    }
  }
  bool signature = false;
  if ((request & (kVstTimeSigValid | kVstBarsValid)) && meter) {
    int32_t numerator = 0, power = 0;
    // The denominator comes as a power of two, 3 meaning 8. The bound keeps the shift within a
    // positive 32-bit integer.
    if (SUCCEEDED(meter->meterAt(tick, &numerator, &power)) && power >= 0 && power < 31) {
      info.timeSigNumerator = numerator;
      info.timeSigDenominator = 1 << power;
      info.flags |= kVstTimeSigValid;
      signature = true;
    }
  }
  if ((request & kVstBarsValid) && signature && info.timeSigDenominator > 0) {
    // The bar length is in quarter notes: 6/8 gives 3.0, so at quarter 7.5 the bar starts at 6.0.
    // Bars are counted from position 0 with the meter found at the current tick.
    const double barLength = static_cast<double>(info.timeSigNumerator) / info.timeSigDenominator * 4.0;
    const double ppq = static_cast<double>(tick) / ticksPerQuarterNote;
    info.barStartPos = barLength > 0.0 ? ppq - std::fmod(ppq, barLength) : 0.0;
    info.flags |= kVstBarsValid;
  }
  return true;
}

bool DxiFilter::sendMidiOut(const VstEvents* events) {
  // The instrument sends its MIDI from inside the render, on the thread that already holds the
  // filter's lock: taking it again there would be a lock call inside the audio block. Any other
  // thread takes it.
  std::unique_lock<std::recursive_mutex> hold(lock, std::defer_lock);
  if (renderingThread.load(std::memory_order_relaxed) != std::this_thread::get_id()) hold.lock();
  IDxiMidiOutSink* sink = midiOutTarget();
  if (!sink) return true;
  VstEvent* const* slots = events->events;
  for (int32_t i = 0; i < events->numEvents; ++i) {
    const VstEvent* e = slots[i];
    if (!e || e->type != kVstMidiType) continue;
    const auto* midi = reinterpret_cast<const VstMidiEvent*>(e);
    const auto* bytes = reinterpret_cast<const uint8_t*>(midi->midiData);
    // The status goes in the lowest byte: 0x90 60 100 is packed as 0x643C90.
    const uint32_t packed = bytes[0] | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16;
    if (FAILED(sink->midiOut(ticks(rendered + midi->deltaFrames), packed, kDxiRawMidi))) break;
  }
  return true;
}

int32_t DxiFilter::canDo(const char* text) {
  if (!std::strcmp(text, "sendVstTimeInfo") || !std::strcmp(text, "sendVstEvents") ||
      !std::strcmp(text, "sendVstMidiEvent"))
    return 1;
  // The answer follows the present MIDI target, so it can change when a sink is set or the host
  // connects or disconnects.
  if (!std::strcmp(text, "receiveVstEvents") || !std::strcmp(text, "receiveVstMidiEvent"))
    return midiOutTarget() ? 1 : 0;
  return 0;
}

bool DxiFilter::renderingOffline() { return offline != nullptr; }

// --- the DXi host's interface

DxiSynthFilter::DxiSynthFilter(DxiVstHost* host, const GUID& classId, const GUID& pageId, HRESULT* result)
    : DxiFilter(host, classId, pageId, result, true) {
  if (result && FAILED(*result)) return;
  const bool perChannel = host->dispatch(effCanDo, 0, 0, const_cast<char*>("midiProgramNames")) != 0;
  // An instrument without names per channel gets one object, in slot 0, which namesForChannel then
  // gives out for the other channels too. A failed allocation leaves null, which the name methods
  // check for.
  for (int32_t c = 0; c < (perChannel ? 16 : 1); ++c) names[c] = new (std::nothrow) DxiMidiNames(c, host, flags);
}

DxiSynthFilter::~DxiSynthFilter() {
  releaseHost();
  releaseInto(midiOutSink);
  for (DxiMidiNames*& n : names) releaseInto(n);
}

HRESULT DxiSynthFilter::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  // Both synth ids lead to the same interface pointer. Ids not handled here, IUnknown among them,
  // go to the base class, which does its own reference counting.
  if (isEqualGUID(iid, IID_IDxiSynth) || isEqualGUID(iid, IID_IDxiSynth2))
    *object = static_cast<IDxiSynth*>(this);
  else if (isEqualGUID(iid, IID_IDxiChannelTransform))
    *object = static_cast<IDxiChannelTransform*>(this);
  else if (isEqualGUID(iid, IID_IDxiMidiOutSource))
    *object = static_cast<IDxiMidiOutSource*>(this);
  else
    return DxiFilter::queryInterface(iid, object);
  addRef();
  return S_OK;
}

// Clears the connected mark as well, so that a new connect is accepted. The caller provides the
// locking; the destructor calls it without.
void DxiSynthFilter::releaseHost() {
  releaseInto(clock);
  releaseInto(meter);
  releaseInto(converter);
  releaseInto(hostMidiOut);
  releaseInto(pinSink);
  releaseInto(offline);
  releaseInto(reservedHost);
  hostConnected = false;
}

HRESULT DxiSynthFilter::connect(IUnknown* context) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  // Gives back the context's reference on every way out, the refusals included, so connect uses up
  // one reference of its caller's. The interfaces queried below hold references of their own.
  struct Release {
    IUnknown* p;
    ~Release() {
      if (p) p->release();
    }
  } releaseContext{context};
  if (hostConnected) return E_UNEXPECTED;
  if (!context) return E_POINTER;
  HRESULT r = context->queryInterface(IID_IDxiHostClock, reinterpret_cast<void**>(&clock));
  if (FAILED(r)) {
    clock = nullptr;
    return r;
  }
  int32_t perQuarter = 0;
  if (SUCCEEDED(clock->ticksPerQuarter(&perQuarter)) && perQuarter > 0) ticksPerQuarterNote = perQuarter;
  // The clock above is required, these interfaces are optional. A refused one is left null, and
  // the methods that use them test for that.
  auto ask = [&](const GUID& iid, auto*& target) {
    if (FAILED(context->queryInterface(iid, reinterpret_cast<void**>(&target)))) target = nullptr;
  };
  ask(IID_IDxiMeterMap, meter);
  ask(IID_IDxiTimeConverter, converter);
  ask(IID_IDxiMidiOutSink, hostMidiOut);
  ask(IID_IDxiPinChangeSink, pinSink);
  ask(IID_IDxiOfflineMarker, offline);
  ask(IID_IDxiHostReserved, reservedHost);
  hostConnected = true;
  return S_OK;
}

HRESULT DxiSynthFilter::disconnect() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  releaseHost();
  return S_OK;
}

HRESULT DxiSynthFilter::start(int64_t t) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  pinsChanged(1);
  hostQueue.clear();
  sendQueue.clear();
  // Event times are kept relative to this start: with a start at frame 44100, an event at 44600 is
  // due once 500 frames are rendered.
  startFrames = hostPosition = frames(t);
  rendered = 0;
  loopOffset = 0;
  transportRunning = true;
  return S_OK;
}

HRESULT DxiSynthFilter::loop(int64_t from, int64_t to) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  loopStart = frames(from);
  loopEnd = frames(to);
  // The rendered count does not jump back with the song, so events of the next pass are moved on
  // by the loop's length. With a start at 0 and a loop from 1000 to 5000, an event at 1000 is then
  // due at 5000.
  loopOffset += loopEnd - loopStart;
  looping = true;
  return S_OK;
}

HRESULT DxiSynthFilter::stop(int64_t t) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  transportRunning = false;
  looping = false;
  hostPosition = frames(t);
  pinsChanged(1);
  // This also discards note-offs still waiting, which is why the messages below must silence the
  // notes.
  hostQueue.clear();
  sendQueue.clear();
  reserveSendQueue();
  // All notes off goes to the 16 channels first; then controllers are reset, the sustain pedal and
  // channel pressure go to 0 and the pitch wheel to its centre. These 80 events fit the reserve of
  // 96 and are due at the start of the next piece, which passes them on although the transport has
  // stopped.
  for (uint8_t c = 0; c < 16; ++c) queueEvent(sendQueue, rendered, 0xB0 | c, 123, 0, 0, 0);
  for (uint8_t c = 0; c < 16; ++c) {
    queueEvent(sendQueue, rendered, 0xB0 | c, 121, 0, 0, 0);
    queueEvent(sendQueue, rendered, 0xB0 | c, 64, 0, 0, 0);
    queueEvent(sendQueue, rendered, 0xD0 | c, 0, 127, 0, 0);
    queueEvent(sendQueue, rendered, 0xE0 | c, 0, 64, 0, 0);
  }
  return S_OK;
}

HRESULT DxiSynthFilter::hostEvents(uint32_t source, IDxiHostEventList* list) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  if (!hostConnected) return E_UNEXPECTED;
  if (!list) return E_POINTER;
  DxiHostEvent e{};
  HRESULT r;
  while ((r = list->next(&e)) == S_OK) {
    const uint8_t channel = e.channel & 0x0F;
    uint8_t msg[3] = {0, e.data[0], e.data[1]};
    switch (e.kind) {
      case kDxiNote: msg[0] = 0x90; break;
      case kDxiKeyAftertouch: msg[0] = 0xA0; break;
      case kDxiController: msg[0] = 0xB0; break;
      case kDxiProgramChange: msg[0] = 0xC0; msg[2] = 0; break;
      case kDxiChannelAftertouch: msg[0] = 0xD0; msg[1] = e.data[1]; msg[2] = 0; break;
      case kDxiPitchWheel: {
        const int16_t value = static_cast<int16_t>(e.data[0] | e.data[1] << 8);
        msg[0] = 0xE0;
        msg[1] = static_cast<uint8_t>(value & 0x7F);
        // The signed wheel value is moved up by 8192: 0 gives the bytes 0 and 64, -8192 gives 0
        // and 0, 8191 gives 127 and 127. As 8192 is a multiple of 128, the low seven bits above
        // need no shift.
        msg[2] = static_cast<uint8_t>(((value + 8192) >> 7) & 0x7F);
        break;
      }
      case kDxiRawMidi:
        if (!rawMessage(e.data, msg)) continue;
        break;
      default:
        continue;
    }
    // A raw message carries its channel in its own status byte; the other kinds get it from the
    // event.
    if (e.kind != kDxiRawMidi) msg[0] = static_cast<uint8_t>(msg[0] | channel);
    const int64_t at = frames(e.time) - startFrames + loopOffset;
    queueEvent(hostQueue, at, msg[0], msg[1], msg[2], source, 2);
    // A host note has a length, so its note-off is queued now. The sum is made in 64 bits before
    // it is converted to frames.
    if (e.kind == kDxiNote)
      queueEvent(hostQueue, frames(static_cast<int64_t>(e.time) + e.duration) - startFrames + loopOffset,
                 0x80 | channel, msg[1], 0, source, 2);
  }
  reserveSendQueue();
  // Any result other than S_OK ends the list, but only a failure is reported. Events read before
  // the failure stay queued.
  return FAILED(r) ? r : S_OK;
}

HRESULT DxiSynthFilter::rawMidi(uint32_t source, IDxiHostEventList* list) {
  if (!list) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock);
  if (!hostConnected) return E_UNEXPECTED;
  DxiHostEvent e{};
  HRESULT r;
  bool first = true;
  int64_t firstFrames = 0;
  while ((r = list->next(&e)) == S_OK) {
    if (first) {
      // Times in this list count from its first event, which is due at once: events at frames 5000
      // and 5100 with 2000 rendered are queued at 2000 and 2100.
      firstFrames = frames(e.time);
      first = false;
    }
    uint8_t msg[3];
    if (!rawMessage(e.data, msg)) continue;
    // A note-on with velocity 0 means note-off. Rewriting it matters because collectHostEvents
    // adds a velocity offset, and an offset of 10 would otherwise make it a sounding note.
    if ((msg[0] & 0xF0) == 0x90 && msg[2] == 0) msg[0] = static_cast<uint8_t>(0x80 | (msg[0] & 0x0F));
    queueEvent(hostQueue, frames(e.time) - firstFrames + rendered, msg[0], msg[1], msg[2], source, 1);
  }
  reserveSendQueue();
  return FAILED(r) ? r : S_OK;
}

HRESULT DxiSynthFilter::setTransform(int32_t kind, int32_t channel, int32_t value, int32_t mask) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  if (kind < 0 || kind > 5) return 0;
  // Channel numbers outside 0 to 15 share row 16.
  uint8_t* entry = transforms[channel >= 0 && channel <= 15 ? channel : 16];
  // Kind 1 changes single bits: value 8 with mask 8 sets that bit and keeps the others, value 0
  // with mask 8 clears it. The other kinds replace their byte, and negative offsets survive as
  // two's complement.
  if (kind == 1)
    entry[1] = static_cast<uint8_t>((entry[1] & ~mask) | value);
  else
    entry[kind] = static_cast<uint8_t>(value);
  return 0;
}

HRESULT DxiSynthFilter::setSink(IDxiMidiOutSink* sink) {
  std::lock_guard<std::recursive_mutex> hold(lock);
  // The new sink is referenced before the old one is released, so setting the same sink again
  // cannot destroy it in between. Null removes the sink.
  if (sink) sink->addRef();
  releaseInto(midiOutSink);
  midiOutSink = sink;
  return 0;
}

HRESULT DxiSynthFilter::getSink(IDxiMidiOutSink** sink) {
  if (!sink) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock);
  *sink = midiOutSink;
  // Having no sink is no failure: the caller gets null and S_FALSE. Otherwise it receives a
  // reference it must release.
  if (!midiOutSink) return S_FALSE;
  midiOutSink->addRef();
  return S_OK;
}

// --- the name methods: channel 0's

#define DXI_CHANNEL0(call)                                     \
  std::lock_guard<std::recursive_mutex> hold(lock);            \
  if (!names[0]) return E_FAIL;                                \
  return names[0]->call;

// The lock is held while the names object works, and a missing object gives E_FAIL.
HRESULT DxiSynthFilter::banks(int32_t** list, int32_t* count) { DXI_CHANNEL0(banks(list, count)) }
HRESULT DxiSynthFilter::isDrumPatch(int32_t bank, int32_t patch) { DXI_CHANNEL0(isDrumPatch(bank, patch)) }
HRESULT DxiSynthFilter::hasNoteNames(int32_t bank, int32_t patch) { DXI_CHANNEL0(hasNoteNames(bank, patch)) }
HRESULT DxiSynthFilter::patchNames(int32_t bank, IDxiNameList** list) { DXI_CHANNEL0(patchNames(bank, list)) }
HRESULT DxiSynthFilter::noteNames(int32_t bank, int32_t patch, IDxiNameList** list) {
  DXI_CHANNEL0(noteNames(bank, patch, list))
}
HRESULT DxiSynthFilter::controllerNames(IDxiNameList** list) { DXI_CHANNEL0(controllerNames(list)) }
HRESULT DxiSynthFilter::rpnNames(IDxiNameList** list) { DXI_CHANNEL0(rpnNames(list)) }
HRESULT DxiSynthFilter::nrpnNames(IDxiNameList** list) { DXI_CHANNEL0(nrpnNames(list)) }
#undef DXI_CHANNEL0

HRESULT DxiSynthFilter::namesForChannel(int32_t channel, IDxiMidiNames** out) {
  if (channel > 15) return E_INVALIDARG;
  if (!out) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock);
  // A negative channel, or one without an object of its own, gets channel 0's names. The caller
  // receives its own reference.
  DxiMidiNames* n = channel >= 0 && names[channel] ? names[channel] : names[0];
  *out = n;
  if (!n) return E_FAIL;
  n->addRef();
  return S_OK;
}
