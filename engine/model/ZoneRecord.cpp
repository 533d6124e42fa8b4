// The zone record in its current and legacy layouts, and the zone's region element.
#include "engine/model/ZoneRecord.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "engine/model/ProgramNode.h"
#include "engine/model/RecordIo.h"
#include "engine/model/SampleManager.h"
#include "engine/model/XFadeEnvelope.h"
#include "engine/model/Zone.h"
#include "support/VstPath.h"
#include "support/VstXmlText.h"

namespace {

// write puts this word first, and read gives up with false when it finds another one, before it
// looks at the size or touches the zone.
constexpr uint32_t kZoneTag = recordTag("VaSm");
// Beyond this many characters without a NUL a name or path text is taken as damage.
constexpr int32_t kTextLimit = 4096;
// The eight shapers the record stores together, in record order; VelocityOff comes on its own.
constexpr int32_t kRecordShapers[8] = {kShapeNote, kShapeNote2, kShapeVelo, kShapeVelo2,
                                       kShapePitch, kShapePitch2, kShapeMod, kShapeMod2};
// What a version-4112 start range becomes: a row from the start-offset source to the start.
constexpr uint8_t kStartRangeSource = 3;
constexpr uint8_t kStartRangeAmountSource = 32;
constexpr uint8_t kStartRangeDestination = 21;
// Only an upper cap. The sign of a stored range is dealt with before the cap is applied, in
// applyPlayRange.
constexpr int32_t kMaxStartRange = 32768;
// Checked in the current layout only; the legacy reader takes the voice group as it stands.
constexpr int32_t kVoiceGroupLimit = 1000000;

float clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

// The curve writes itself straight to the stream behind the writer. Its result goes through step
// so that it counts towards the ok() that ZoneRecord::write returns.
void writeCurve(RecordWriter& out, const XFadeEnvelope& curve) { out.step(curve.writeBinary(out.target())); }

// Once the reader has failed the curve is left alone, and a curve that cannot be read fails the
// reader. Loops that test in.ok() therefore stop at the first bad curve.
bool readCurve(RecordReader& in, XFadeEnvelope& curve) {
  if (in.ok() && !curve.readBinary(in.source())) in.fail();
  return in.ok();
}

// Items 65-66 of the current layout, and the 4110 tail of the legacy one.
void readRowCurves(RecordReader& in, Zone& zone) {
  // A zero or negative count runs no iteration, so the reader simply goes on with the field after
  // it.
  int16_t count = 0;
  if (!in.get(count)) return;
  for (int32_t i = 0; i < count && in.ok(); ++i) {
    int16_t row = 0, hasTable = 0;
    in.get(row);
    in.get(hasTable);
    if (!in.ok()) return;
    // The row number is out of range, but its curve still lies in the stream. It is read into a
    // scratch object so that the next entry starts at the right byte.
    if (row < 0 || row >= Zone::kRowCurveCount) {
      XFadeEnvelope scratch;
      readCurve(in, scratch);
      continue;
    }
    // getRowCurve may answer null. The curve's bytes are then read into scratch, which keeps the
    // position right, and the table flag is dropped.
    XFadeEnvelope* curve = zone.getRowCurve(row, true);
    XFadeEnvelope scratch;
    if (!readCurve(in, curve != nullptr ? *curve : scratch)) return;
    if (curve != nullptr) zone.setRowCurveTable(row, hasTable > 0);
  }
}

// The three words are taken from the stream whatever the row number is, so a record with more rows
// than kRowCount stays in step and the surplus is dropped. After a short read the row keeps its
// old routing, because the test comes before the first assignment.
void readRowRouting(RecordReader& in, Zone& zone, int32_t row) {
  int32_t source = 0, amountSource = 0, destination = 0;
  in.get(source);
  in.get(amountSource);
  in.get(destination);
  if (!in.ok() || row >= ZoneValues::kRowCount) return;
  // Values no table knows would index past the renderer's source and target tables.
  zone.modSource[row] = 0;
  zone.modAmountSource[row] = 0;
  zone.modDestination[row] = 0;
  zone.setRowSource(row, source);
  zone.setRowAmountSource(row, amountSource);
  zone.setRowDestination(row, destination);
}

// An empty span becomes the full 0..1: a row stored as 0.5 and 0.5 ends as 0 and 1. A reversed
// span such as 0.8 to 0.2 is not equal and stays as stored.
void fixRowRange(Zone& zone, int32_t row) {
  if (zone.modValueLo[row] == zone.modValueHi[row]) {
    zone.modValueLo[row] = 0.0f;
    zone.modValueHi[row] = 1.0f;
  }
}

// The text is consumed even with parametersOnly, since the fields after it would otherwise be read
// from the wrong place. fixed selects a block of kBufferSize bytes instead of NUL-terminated text.
void readPath(RecordReader& in, Zone& zone, bool parametersOnly, bool fixed) {
  char text[VstPath::kBufferSize] = {};
  const bool read = fixed ? in.fixedText(text, sizeof text, VstPath::kBufferSize) : in.text(text, sizeof text, kTextLimit);
  if (!read || parametersOnly) return;
  SampleManager* manager = zone.sampleManager;
  VstPath path(manager != nullptr ? manager->resolveSampleName(text).c_str() : text);
  // With a manager the path comes from its shared set; without one the zone gets a copy of its
  // own. Either way a null result returns below before the old path is released, so the zone keeps
  // the path it had.
  VstPath* shared = manager != nullptr ? manager->acquirePath(&path, true) : new (std::nothrow) VstPath(path);
  if (shared == nullptr) return;
  // The old path goes back by the same route as the new one came: through the manager if the zone
  // has one, else by its own release.
  if (zone.samplePath != nullptr) {
    if (manager != nullptr) {
      manager->releasePath(zone.samplePath);
    } else {
      zone.samplePath->release();
    }
  }
  zone.samplePath = shared;
}

// As with the path, the name is consumed even when it is not kept. A name longer than the buffer
// is cut to kNameSize - 1 characters.
void readName(RecordReader& in, Zone& zone, bool parametersOnly, bool fixed) {
  char text[ZoneValues::kNameSize] = {};
  const bool read = fixed ? in.fixedText(text, sizeof text, ZoneValues::kNameSize) : in.text(text, sizeof text, kTextLimit);
  if (read && !parametersOnly) zone.setName(text);
}

// The play range and loops as the record holds them, fitted to each other, with the start
// range of older versions turned into a modulation row.
struct PlayRange {
  double start = 0.0;
  double end = 0.0;
  // Signed in the record. For versions up to 4112 the sign picks the value of the new modulation
  // row and the magnitude becomes the range.
  int32_t startRange = 0;
};

// The range is a copy, so the corrections made here reach the zone only through setPlayRange at
// the end. The loops are stored first because a missing end is derived from them, and they are
// trimmed only once that end is known.
void applyPlayRange(Zone& zone, PlayRange range, const ZoneLoop (&loops)[4], int32_t version) {
  for (int32_t i = 0; i < 4; ++i) zone.loops[i] = loops[i];
  // An end of 0 means none was stored, and the furthest loop end takes its place: loop ends of 0,
  // 4000, 9000 and 0 give 9000. If this step came after the trimming, each loop end would already
  // have been cut to 0.
  if (range.end == 0.0) {
    for (const ZoneLoop& loop : zone.loops) range.end = std::max(range.end, loop.end);
  }
  // For a play range of 100 to 5000, a loop from 50 to 6000 becomes 100 to 5000. Loops already
  // inside the range are not changed.
  for (ZoneLoop& loop : zone.loops) {
    if (loop.start < range.start) loop.start = range.start;
    if (loop.end > range.end) loop.end = range.end;
  }
  if (version <= 4112 && range.startRange != 0) {
    // The first row with neither an amount source nor a destination counts as free, even if its
    // source is set. A range of -500 gives that row the value 0 and leaves a range of 500; a range
    // of 500 gives it the value 1. With no free row, no routing is added.
    for (int32_t k = 0; k < ZoneValues::kRowCount; ++k) {
      if (zone.modAmountSource[k] != 0 || zone.modDestination[k] != 0) continue;
      zone.modSource[k] = kStartRangeSource;
      zone.modAmountSource[k] = kStartRangeAmountSource;
      zone.modDestination[k] = kStartRangeDestination;
      zone.modValue[k] = range.startRange < 0 ? 0.0f : 1.0f;
      zone.modValueLo[k] = 0.0f;
      zone.modValueHi[k] = 1.0f;
      // INT32_MIN has no positive counterpart, and negating it would overflow. It becomes
      // INT32_MAX, which the cap below brings down to 32768.
      if (range.startRange < 0) range.startRange = range.startRange == INT32_MIN ? INT32_MAX : -range.startRange;
      break;
    }
  }
  zone.setPlayRange(range.start, range.end, std::min(range.startRange, kMaxStartRange));
}

// Without a manager 18 outputs are assumed. An output past the count wraps round instead of going
// to the last one: 20 of 18 becomes 2. A count of 0 skips the step, which also avoids a division
// by zero.
void fitOutput(Zone& zone) {
  const int32_t count = zone.sampleManager != nullptr ? zone.sampleManager->outputCount() : 18;
  if (count > 0 && zone.output >= count) zone.output %= count;
}

// The bytes come in the order low key, high key, low velocity, high velocity. A pair whose low
// value is not below its high one is switched off by setting both to 0: 10 and 10 become 0 and 0,
// while 5 and 10 stay. The flag is updated last because it follows from these values.
void fitCrossfades(Zone& zone, const uint8_t (&bytes)[4]) {
  zone.keyXfadeLow = bytes[0];
  zone.keyXfadeHigh = bytes[1];
  zone.velocityXfadeLow = bytes[2];
  zone.velocityXfadeHigh = bytes[3];
  if (zone.keyXfadeLow >= zone.keyXfadeHigh) zone.keyXfadeLow = zone.keyXfadeHigh = 0;
  if (zone.velocityXfadeLow >= zone.velocityXfadeHigh) zone.velocityXfadeLow = zone.velocityXfadeHigh = 0;
  zone.updateCrossfadeFlag();
}

// What every read ends with: the derived values follow the stored ones.
void finishRead(Zone& zone) {
  zone.computeOutputGain();
  // The readers store fatness straight into the field. Passing the field to its own setter runs
  // whatever the setter does besides storing it.
  zone.setFatness(zone.fatness);
  zone.recountActiveRows();
  zone.computeRenderFlags();
  // This has to follow computeRenderFlags, so that the bypass has the last word on the two LFO
  // bits.
  if (zone.isLfoBypass()) zone.renderFlags &= ~(Zone::kRenderLfo1 | Zone::kRenderLfo2);
  zone.updateCrossfadeFlag();
}

void readEnvelope(RecordReader& in, MultiPointEnvelope& envelope, bool legacy) {
  if (!in.ok()) return;
  // The envelope reports the legacy form as not current; only a short read counts here.
  const bool read = envelope.readBinary(in.source());
  // For a legacy record a false result is let through, so a stream that ends inside the envelope
  // shows up at the reader's next own read.
  if (!read && !legacy) in.fail();
}

// Expects the stream to stand on the tag again, which read sees to by seeking back. The fields
// follow the old order, which differs widely from the current one. Play range, loops, keys and
// crossfades are gathered in locals and applied near the end.
bool readLegacy(Zone& zone, RecordReader& in, int64_t tagPosition, int32_t version, bool parametersOnly) {
  VstFileStream& stream = in.source();
  in.skip(12);  // tag, size and version, read already
  in.skip(4);   // the old mute word is not kept
  // The oldest version stores path and name as blocks of fixed length; the later legacy versions
  // store them as NUL-terminated text.
  const bool fixed = version == ZoneRecord::kOldestVersion;
  readPath(in, zone, parametersOnly, fixed);
  readName(in, zone, parametersOnly, fixed);

  // The fields this layout lacks take the values of a zone of its time.
  zone.filterVendor = 0;
  zone.muteFlags = 0;
  zone.trigBool[2] = 0;
  zone.trigLogic = 0;
  zone.zoneFlags |= ZoneValues::kCtrlInRelease;
  zone.stateFlags &= ~(Zone::kKeepInMemory | Zone::kLfoBypass);
  zone.sourceShapeOffsetRange[kShapeVelocityOff] = ShapeOffsetRange{0.5f, 1.0f};
  zone.sourceShapeFunction[kShapeVelocityOff] = 0;
  zone.legatoMode = 0;
  if (zone.sendLevels != nullptr) std::fill(zone.sendLevels, zone.sendLevels + 4, 0.0f);
  // Trigger fields are read further down only from 4107 on, so older records get a full set here.
  // With trigCond at 1, 0, 0 and its fourth entry at 0, writeRegion leaves out the megatrig
  // element.
  if (version < 4107) {
    for (int32_t k = 0; k < 3; ++k) {
      zone.trigLo[k] = 0.0f;
      zone.trigHi[k] = 1.0f;
      zone.trigBool[k] = 0;
    }
    zone.trigCont[0] = 1;
    zone.trigCont[1] = 2;
    zone.trigCont[2] = 11;
    zone.trigCond[0] = 1;
    zone.trigCond[1] = 0;
    zone.trigCond[2] = 0;
  }

  ZoneLoop loops[4];
  // The loops are read into copies that start from the zone's own, because with parametersOnly
  // they must be consumed without changing the zone.
  for (int32_t i = 0; i < 4; ++i) loops[i] = zone.loops[i];
  for (ZoneLoop& loop : loops) {
    if (in.ok() && !loop.read(stream)) in.fail();
  }
  readEnvelope(in, zone.filterEnvelope, true);
  readEnvelope(in, zone.ampEnvelope, true);
  // This layout splits the rows: routing for the first six is here and the rest comes much later.
  // The row values are split too, after the first four. Joining these loops would read the wrong
  // bytes.
  for (int32_t row = 0; row < 6; ++row) readRowRouting(in, zone, row);
  in.get(zone.volume);
  in.get(zone.pan);
  in.skip(4 + 4 + 8);
  in.get(zone.tuneFine);
  in.get(zone.velocityAmount);
  in.get(zone.cutoff);
  in.get(zone.resonance);
  float dcf = 0.0f;
  // Halves the distance from the centre: 1.0 becomes 0.75, 0 becomes 0.25 and 0.5 stays. The
  // current layout stores the amount without this step.
  if (in.get(dcf)) zone.dcfAmount = (dcf - 0.5f) * 0.5f + 0.5f;
  in.get(zone.dcaAmount);
  in.get(zone.spread);
  in.get(zone.fatness);
  // Start and end come next, but startRange follows only after the controllers and bypass flags,
  // so the range is collected here and applied once the record has been read.
  PlayRange range{zone.sampleStart, zone.sampleEnd, zone.startRange};
  in.get(range.start);
  in.get(range.end);
  in.get(zone.voiceGroup);
  in.get(zone.glide);
  int32_t channels = 0;
  if (in.get(channels) && !parametersOnly) zone.sampleChannels = channels;
  in.get(zone.output);
  // Not kept in the zone. It decides further down whether the shapers need converting to the newer
  // scale.
  int32_t revision = 0;
  in.get(revision);
  int32_t keys[4] = {zone.startKey, zone.endKey, zone.startVelocity, zone.endVelocity};
  for (int32_t& value : keys) in.get(value);
  in.get(zone.octave);
  in.get(zone.filterType);
  in.getFlag(zone.zoneFlags, ZoneValues::kSelected);
  int32_t root = 0;
  if (in.get(root) && !parametersOnly) zone.rootKey = root;
  in.get(zone.lfo1Frequency);
  in.get(zone.lfo2Frequency);
  in.get(zone.lfo1Waveform);
  in.get(zone.lfo2Waveform);
  for (int32_t row = 0; row < 4; ++row) {
    float value = 0.0f;
    if (in.get(value)) zone.modValue[row] = clamp01(value);
  }
  in.get(zone.lfo1Delay);
  in.get(zone.lfo2Delay);
  in.get(zone.lfo1Sync);
  in.get(zone.lfo2Sync);
  in.getFlag(zone.zoneFlags, ZoneValues::kNoTranspose);
  in.get(zone.filterDb);
  in.get(zone.tuneCoarse);
  for (uint8_t& controller : zone.controller) in.getByteOf32(controller);
  in.getFlag(zone.zoneFlags, ZoneValues::kRawPlay);
  in.getFlag(zone.zoneFlags, ZoneValues::kEnv1Bypass);
  in.getFlag(zone.zoneFlags, ZoneValues::kEnv2Bypass);
  in.getFlag(zone.zoneFlags, ZoneValues::kDcfBypass);
  in.getFlag(zone.zoneFlags, ZoneValues::kDcaBypass);
  in.get(range.startRange);
  // Starts from the zone's values. Each one takes 32 bits in the record but is kept as a byte.
  uint8_t crossfades[4] = {zone.keyXfadeLow, zone.keyXfadeHigh, zone.velocityXfadeLow, zone.velocityXfadeHigh};
  for (uint8_t& value : crossfades) in.getByteOf32(value);
  for (int32_t row = 0; row < ZoneValues::kRowCount; ++row) {
    in.get(zone.modValueLo[row]);
    in.get(zone.modValueHi[row]);
    if (in.ok()) fixRowRange(zone, row);
  }
  for (int32_t row = 4; row < ZoneValues::kRowCount; ++row) {
    float value = 0.0f;
    if (in.get(value)) zone.modValue[row] = clamp01(value);
  }
  for (int32_t row = 6; row < ZoneValues::kRowCount; ++row) readRowRouting(in, zone, row);
  in.get(zone.dcfVelocity);
  ShapeOffsetRange shapes[8];
  // The array runs in record order, and kRecordShapers maps each place to the zone's index.
  // VelocityOff is not in that list, so it keeps the default set above.
  for (int32_t i = 0; i < 8; ++i) shapes[i] = zone.sourceShapeOffsetRange[kRecordShapers[i]];
  for (ShapeOffsetRange& shape : shapes) {
    in.get(shape.offset);
    in.get(shape.range);
  }
  uint8_t functions[8];
  for (int32_t i = 0; i < 8; ++i) functions[i] = zone.sourceShapeFunction[kRecordShapers[i]];
  for (uint8_t& function : functions) in.getByteOf32(function);
  // The ok test matters: after a short read the array can still hold the zone's own values, and
  // converting those a second time would shift them.
  if (in.ok() && revision < 8226) {
    // Before this revision the shapers ran on a range of 0..1 around 0; Mod2 kept its range.
    for (int32_t i = 0; i < 7; ++i) {
      // A range of 0 is replaced by 1 for the first seven shapers. The offsets of all eight are
      // then moved from -1..1 to 0..1: -1 becomes 0, 0 becomes 0.5 and 1 stays 1.
      if (shapes[i].range == 0.0f) shapes[i].range = 1.0f;
    }
    for (ShapeOffsetRange& shape : shapes) shape.offset = shape.offset * 0.5f + 0.5f;
  }
  for (int32_t i = 0; i < 8; ++i) {
    zone.sourceShapeOffsetRange[kRecordShapers[i]] = shapes[i];
    zone.sourceShapeFunction[kRecordShapers[i]] = functions[i];
  }
  for (MultiPointEnvelope* envelope : {&zone.filterEnvelope, &zone.ampEnvelope}) {
    for (int32_t point = 0; point < 8; ++point) {
      double curve = 0.0;
      // NaN needs its own test because std::clamp would hand it back unchanged. The filter
      // envelope's eight points come first, then those of the amp envelope.
      if (in.get(curve)) envelope->setCurve(point, std::isnan(curve) ? 0.0 : std::clamp(curve, -1.0, 1.0));
    }
  }
  // From here the layout grew at its end, so each block depends on the version and the blocks must
  // stay in this order. Only two trigBool entries are stored; the third was set to 0 above.
  if (version >= 4107) {
    for (int32_t k = 0; k < 3; ++k) {
      in.get(zone.trigLo[k]);
      in.get(zone.trigHi[k]);
      in.getByteOf32(zone.trigCont[k]);
    }
    for (int32_t k = 0; k < 3; ++k) in.getByteOf32(zone.trigCond[k]);
    for (int32_t k = 0; k < 2; ++k) in.getByteOf32(zone.trigBool[k]);
  }
  if (version >= 4109) {
    in.get(zone.plus36Db);
    in.get(zone.keyOffDecay);
    in.get(zone.voicePriority);
  }
  if (version >= 4110) readRowCurves(in, zone);

  // With parametersOnly the zone keeps its play range, loops, keys and velocities, although all of
  // them had to be read to get here.
  if (!parametersOnly) {
    applyPlayRange(zone, range, loops, version);
    zone.startKey = keys[0];
    zone.endKey = keys[1];
    zone.startVelocity = keys[2];
    zone.endVelocity = keys[3];
  }
  fitOutput(zone);
  fitCrossfades(zone, crossfades);
  if (version == ZoneRecord::kOldestVersion) {
    // The fixed size is the record: one that ends sooner was cut.
    if (tagPosition + ZoneRecord::kFixedRecordSize > stream.size()) in.fail();
    // Moves to the end of the fixed-size record however many bytes the fields used, so that the
    // next record starts where it should.
    seekWithin(stream, tagPosition + ZoneRecord::kFixedRecordSize);
  }
  zone.reopenSample();
  finishRead(zone);
  return in.ok();
}

}  // namespace

// Reads on to the NUL even when the buffer is full, so long text is cut but the stream still ends
// up behind it. With a limit of 4096, a text of 4096 characters passes and one of 4097 fails. The
// buffer is terminated on failure too, and size must be at least 1.
bool RecordReader::text(char* buffer, int32_t size, int32_t limit) {
  int32_t kept = 0;
  for (int32_t taken = 0;; ++taken) {
    char c = 0;
    if (!good || taken > limit || !stream.readChar(&c)) {
      good = false;
      buffer[kept] = 0;
      return false;
    }
    if (c == 0) break;
    if (kept < size - 1) buffer[kept++] = c;
  }
  buffer[kept] = 0;
  return true;
}

// Takes exactly count bytes from the stream, then keeps those before the first NUL, at most size -
// 1 of them. Bytes behind the NUL are ignored. On failure the buffer holds an empty string.
bool RecordReader::fixedText(char* buffer, int32_t size, int32_t count) {
  buffer[0] = 0;
  if (!good) return false;
  char raw[VstPath::kBufferSize];
  if (count > static_cast<int32_t>(sizeof raw) || !stream.readFully(raw, count)) {
    good = false;
    return false;
  }
  int32_t kept = 0;
  while (kept < count && kept < size - 1 && raw[kept] != 0) {
    buffer[kept] = raw[kept];
    ++kept;
  }
  buffer[kept] = 0;
  return true;
}

// The extra byte is the terminating NUL, which RecordReader::text needs to find the end.
RecordWriter& RecordWriter::text(const char* value) {
  return step(stream.writeFully(value, static_cast<int64_t>(std::strlen(value)) + 1));
}

// The order and width of the fields must match what read expects for kVersion. Nothing in the
// record names a field, so a change on one side alone shifts everything after it.
bool ZoneRecord::write(const Zone& zone, VstFileStream& stream) {
  RecordWriter out(stream);
  if (!out.i32(static_cast<int32_t>(kZoneTag)).ok()) return false;
  // The size is unknown until the record is complete. Its place is remembered here, filled with 0
  // and patched at the end.
  const int64_t sizeAt = stream.tell();
  out.i32(0).i32(kVersion).i32(static_cast<int32_t>(zone.muteFlags));
  char path[VstPath::kBufferSize] = {};
  if (zone.samplePath != nullptr) zone.samplePath->getTextOrEmpty(path);
  // A zone without a path gets this text, so the path field is not empty in the record.
  out.text(zone.samplePath != nullptr && path[0] != 0 ? path : "C:/");
  out.text(zone.name);
  // The constants 1.0 and -1 fill two words that read skips, and they must stay to keep the
  // layout.
  out.f64(zone.volume).f64(zone.pan).f32(zone.spread).f32(1.0f).i32(zone.sampleChannels).f32(zone.plus36Db).i32(-1);
  out.i32(zone.rootKey).i32(zone.octave).i32(zone.tuneCoarse).f32(zone.tuneFine);
  out.flag(zone.isNoTranspose()).flag((zone.zoneFlags & ZoneValues::kRawPlay) != 0);
  out.step(zone.filterEnvelope.writeBinary(stream));
  out.f32(zone.dcfAmount).flag(zone.isEnv1Bypass()).flag((zone.zoneFlags & ZoneValues::kDcfBypass) != 0);
  out.f32(zone.dcfVelocity);
  out.step(zone.ampEnvelope.writeBinary(stream));
  out.f32(zone.dcaAmount).flag(zone.isEnv2Bypass()).flag((zone.zoneFlags & ZoneValues::kDcaBypass) != 0);
  out.f32(zone.velocityAmount);
  out.step(zone.stepEnvelope.writeBinary(stream));
  // The row count is stored ahead of the rows so that a reader with a different count can still
  // step over them.
  out.i16(ZoneValues::kRowCount);
  for (int32_t k = 0; k < ZoneValues::kRowCount; ++k) out.i32(zone.modSource[k]).i32(zone.modAmountSource[k]).i32(zone.modDestination[k]);
  out.i16(ZoneValues::kRowCount);
  for (int32_t k = 0; k < ZoneValues::kRowCount; ++k) out.f32(zone.modValue[k]).f32(zone.modValueLo[k]).f32(zone.modValueHi[k]);
  for (int32_t k = 0; k < 4; ++k) {
    out.i32(zone.controller[k]).f32(zone.ctrlShapeOffset[k]).f32(zone.ctrlShapeRange[k]).i32(zone.ctrlShapeFunction[k]);
  }
  for (int32_t shaper : kRecordShapers) {
    const ShapeOffsetRange& shape = zone.sourceShapeOffsetRange[shaper];
    out.f32(shape.offset).f32(shape.range).i32(zone.sourceShapeFunction[shaper]);
  }
  out.f32(zone.cutoff).f32(zone.resonance).f32(zone.filterDb).i32(zone.filterType).i32(zone.filterVendor).f32(zone.fatness);
  out.i16(4);
  for (const ZoneLoop& loop : zone.loops) out.step(loop.write(stream));
  out.f64(zone.sampleStart).f64(zone.sampleEnd).i32(zone.startRange).i32(zone.voiceGroup).f32(zone.glide);
  out.f32(zone.voicePriority).i32(zone.output);
  out.i32(zone.startKey).i32(zone.endKey).i32(zone.startVelocity).i32(zone.endVelocity);
  out.f32(zone.lfo1Frequency).i32(zone.lfo1Waveform).f32(zone.lfo1Delay).f32(zone.lfo1Sync);
  out.f32(zone.lfo2Frequency).i32(zone.lfo2Waveform).f32(zone.lfo2Delay).f32(zone.lfo2Sync);
  out.i32(zone.keyXfadeLow).i32(zone.keyXfadeHigh).i32(zone.velocityXfadeLow).i32(zone.velocityXfadeHigh);
  for (int32_t k = 0; k < 3; ++k) out.f32(zone.trigLo[k]).f32(zone.trigHi[k]).i32(zone.trigCont[k]);
  for (int32_t k = 0; k < 4; ++k) out.i32(zone.trigCond[k]);
  for (int32_t k = 0; k < 3; ++k) out.i32(zone.trigBool[k]);
  out.i32(zone.releaseMode).f32(zone.releaseAmount).f32(zone.keyOffDecay);
  // The count precedes the curves in the record, so the curves that exist are counted first. The
  // loop below must skip exactly the rows not counted here.
  int16_t curves = 0;
  for (const XFadeEnvelope* curve : zone.rowCurves) curves = static_cast<int16_t>(curves + (curve != nullptr ? 1 : 0));
  out.i16(curves);
  for (int32_t row = 0; row < Zone::kRowCurveCount; ++row) {
    if (zone.rowCurves[row] == nullptr) continue;
    out.i16(static_cast<int16_t>(row)).i16(zone.rowCurveTables[row] != nullptr ? 1 : 0);
    writeCurve(out, *zone.rowCurves[row]);
  }
  out.flag((zone.zoneFlags & ZoneValues::kSelected) != 0).flag(zone.isCtrlInRelease());
  out.byte((zone.stateFlags & Zone::kKeepInMemory) != 0 ? 1 : 0).byte(zone.isLfoBypass() ? 1 : 0);
  out.i16(static_cast<int16_t>(zone.legatoMode)).i32(zone.keyVoiceLimit);
  const ShapeOffsetRange& velocityOff = zone.sourceShapeOffsetRange[kShapeVelocityOff];
  out.f32(velocityOff.offset).f32(velocityOff.range).i32(zone.sourceShapeFunction[kShapeVelocityOff]);
  out.i16(4);
  // A zone without send levels writes four zeros, which keeps the number of values equal to the
  // count just written.
  for (int32_t bus = 0; bus < 4; ++bus) out.f32(zone.sendLevels != nullptr ? zone.sendLevels[bus] : 0.0f);
  out.byte(zone.isSampleUnloaded() ? 1 : 0).i32(zone.trigLogic);
  const int64_t end = stream.tell();
  stream.seek(sizeAt, 0);
  // The size counts the bytes after the size word itself. With the word at 4 and the end at 1004
  // it is 996, and read gets back to 1004 by adding 996 to position 8. The stream then returns to
  // the end for whatever is written next.
  out.i32(static_cast<int32_t>(end - sizeAt - 4));
  stream.seek(end, 0);
  return out.ok();
}

// With parametersOnly the zone keeps its path, name, channels, root key, play range, loops, keys
// and velocities; the other fields are still replaced. A false result does not undo fields already
// stored, so a zone can be left partly changed.
bool ZoneRecord::read(Zone& zone, VstFileStream& stream, bool parametersOnly) {
  const int64_t tagPosition = stream.tell();
  RecordReader in(stream);
  uint32_t tag = 0;
  if (!in.get(tag) || tag != kZoneTag) return false;
  uint32_t size = 0;
  in.get(size);
  // The size is unsigned and is widened before the addition, so a huge value can neither turn
  // negative nor wrap. Every later resynchronisation relies on this position.
  const int64_t sectionEnd = stream.tell() + static_cast<int64_t>(size);
  int32_t version = 0;
  if (!in.get(version) || version < kOldestVersion) {
    // A record older than the oldest known version is stepped over whole. If the header itself was
    // cut, the size cannot be used and the stream goes to just behind the tag.
    seekWithin(stream, in.ok() ? sectionEnd : tagPosition + 4);
    return false;
  }
  if (version < kFirstCurrentLayout) {
    // readLegacy skips the twelve header bytes itself, so it has to start at the tag.
    stream.seek(tagPosition, 0);
    const bool read = readLegacy(zone, in, tagPosition, version, parametersOnly);
    // A cut legacy record lands at its recorded end, as a current one does.
    if (!read && version != kOldestVersion) seekWithin(stream, sectionEnd);
    return read;
  }

  uint32_t muteFlags = zone.muteFlags;
  in.get(muteFlags);
  // Up to 4112 the word is read to keep the position but does not count, and the zone ends up
  // unmuted.
  zone.muteFlags = version <= 4112 ? 0 : muteFlags;
  readPath(in, zone, parametersOnly, false);
  readName(in, zone, parametersOnly, false);
  in.get(zone.volume);
  in.get(zone.pan);
  in.get(zone.spread);
  in.skip(4);
  int32_t channels = 0;
  if (in.get(channels) && !parametersOnly) zone.sampleChannels = channels;
  in.get(zone.plus36Db);
  in.skip(4);
  int32_t root = 0;
  if (in.get(root) && !parametersOnly) zone.rootKey = root;
  in.get(zone.octave);
  in.get(zone.tuneCoarse);
  in.get(zone.tuneFine);
  in.getFlag(zone.zoneFlags, ZoneValues::kNoTranspose);
  in.getFlag(zone.zoneFlags, ZoneValues::kRawPlay);
  readEnvelope(in, zone.filterEnvelope, false);
  in.get(zone.dcfAmount);
  in.getFlag(zone.zoneFlags, ZoneValues::kEnv1Bypass);
  in.getFlag(zone.zoneFlags, ZoneValues::kDcfBypass);
  in.get(zone.dcfVelocity);
  readEnvelope(in, zone.ampEnvelope, false);
  in.get(zone.dcaAmount);
  in.getFlag(zone.zoneFlags, ZoneValues::kEnv2Bypass);
  in.getFlag(zone.zoneFlags, ZoneValues::kDcaBypass);
  in.get(zone.velocityAmount);
  if (in.ok() && !zone.stepEnvelope.readBinary(stream)) in.fail();
  // Rows past kRowCount are read and dropped by readRowRouting. If the record has fewer rows, the
  // remaining ones keep their routing.
  const int16_t routingRows = in.int16();
  for (int32_t row = 0; row < routingRows && in.ok(); ++row) readRowRouting(in, zone, row);
  const int16_t valueRows = in.int16();
  for (int32_t row = 0; row < valueRows && in.ok(); ++row) {
    float value = 0.0f, low = 0.0f, high = 0.0f;
    in.get(value);
    in.get(low);
    in.get(high);
    // The three values are already consumed here, so a surplus row can be passed over without
    // losing the position.
    if (!in.ok() || row >= ZoneValues::kRowCount) continue;
    zone.modValue[row] = clamp01(value);
    zone.modValueLo[row] = low;
    zone.modValueHi[row] = high;
    fixRowRange(zone, row);
  }
  for (int32_t k = 0; k < 4; ++k) {
    in.getByteOf32(zone.controller[k]);
    // Records up to 4111 hold just the controller numbers, and the shape fields keep the zone's
    // values.
    if (version <= 4111) continue;
    in.get(zone.ctrlShapeOffset[k]);
    in.get(zone.ctrlShapeRange[k]);
    in.getByteOf32(zone.ctrlShapeFunction[k]);
  }
  for (int32_t shaper : kRecordShapers) {
    in.get(zone.sourceShapeOffsetRange[shaper].offset);
    in.get(zone.sourceShapeOffsetRange[shaper].range);
    in.getByteOf32(zone.sourceShapeFunction[shaper]);
  }
  in.get(zone.cutoff);
  in.get(zone.resonance);
  in.get(zone.filterDb);
  in.get(zone.filterType);
  in.get(zone.filterVendor);
  in.get(zone.fatness);
  ZoneLoop loops[4];
  for (int32_t i = 0; i < 4; ++i) loops[i] = zone.loops[i];
  const int16_t loopCount = in.int16();
  for (int32_t i = 0; i < loopCount && in.ok(); ++i) {
    ZoneLoop scratch;
    // Loops beyond the fourth are parsed into a scratch loop, because the only way past them is to
    // read them.
    if (!(i < 4 ? loops[i] : scratch).read(stream)) in.fail();
  }
  PlayRange range{zone.sampleStart, zone.sampleEnd, zone.startRange};
  in.get(range.start);
  in.get(range.end);
  in.get(range.startRange);
  // The play range and loops are applied together and only if everything so far was read, so a cut
  // record leaves the old ones in place.
  if (in.ok() && !parametersOnly) applyPlayRange(zone, range, loops, version);

  int32_t voiceGroup = 0;
  if (in.get(voiceGroup) && voiceGroup > kVoiceGroupLimit) {
    // A value no saved program holds: the rest of the record is not trusted.
    seekWithin(stream, sectionEnd);
    finishRead(zone);
    return false;
  }
  if (in.ok()) zone.voiceGroup = voiceGroup;
  in.get(zone.glide);
  // Tiny values, and negative ones as well, become exactly 0.
  if (zone.glide < 1e-7f) zone.glide = 0.0f;
  in.get(zone.voicePriority);
  if (in.get(zone.output)) fitOutput(zone);
  int32_t keys[4] = {zone.startKey, zone.endKey, zone.startVelocity, zone.endVelocity};
  for (int32_t& value : keys) in.get(value);
  // All four bounds are taken or none: a record that ends among them leaves the zone's old key and
  // velocity ranges.
  if (in.ok() && !parametersOnly) {
    zone.startKey = keys[0];
    zone.endKey = keys[1];
    zone.startVelocity = keys[2];
    zone.endVelocity = keys[3];
  }
  in.get(zone.lfo1Frequency);
  in.get(zone.lfo1Waveform);
  in.get(zone.lfo1Delay);
  in.get(zone.lfo1Sync);
  in.get(zone.lfo2Frequency);
  in.get(zone.lfo2Waveform);
  in.get(zone.lfo2Delay);
  in.get(zone.lfo2Sync);
  uint8_t crossfades[4] = {zone.keyXfadeLow, zone.keyXfadeHigh, zone.velocityXfadeLow, zone.velocityXfadeHigh};
  for (uint8_t& value : crossfades) in.getByteOf32(value);
  if (in.ok()) fitCrossfades(zone, crossfades);
  for (int32_t k = 0; k < 3; ++k) {
    in.get(zone.trigLo[k]);
    in.get(zone.trigHi[k]);
    in.getByteOf32(zone.trigCont[k]);
  }
  for (uint8_t& condition : zone.trigCond) in.getByteOf32(condition);
  for (uint8_t& logic : zone.trigBool) in.getByteOf32(logic);
  in.get(zone.releaseMode);
  in.get(zone.releaseAmount);
  in.get(zone.keyOffDecay);
  readRowCurves(in, zone);
  in.getFlag(zone.zoneFlags, ZoneValues::kSelected);
  in.getFlag(zone.zoneFlags, ZoneValues::kCtrlInRelease);
  if (version <= 4112) {
    // Up to 4112 eight bytes follow here and nothing after them is read; the newer fields keep the
    // zone's values.
    in.skip(8);
  } else {
    uint8_t keep = 0, lfoBypass = 0;
    in.getByte(keep);
    // Neither flag is applied until both have been read.
    if (in.getByte(lfoBypass)) {
      // Reopens an open sample for the new load mode.
      zone.setKeepInMemory(keep != 0);
      zone.stateFlags = lfoBypass != 0 ? (zone.stateFlags | Zone::kLfoBypass) : (zone.stateFlags & ~Zone::kLfoBypass);
    }
    int16_t legato = 0;
    if (in.get(legato)) zone.legatoMode = legato;
    int32_t limit = 0;
    // Only 0 to 9 is accepted; a stored 12, for instance, becomes 0.
    if (in.get(limit)) zone.keyVoiceLimit = limit >= 0 && limit <= 9 ? limit : 0;
    ShapeOffsetRange& velocityOff = zone.sourceShapeOffsetRange[kShapeVelocityOff];
    in.get(velocityOff.offset);
    in.get(velocityOff.range);
    in.getByteOf32(zone.sourceShapeFunction[kShapeVelocityOff]);
    const int16_t sends = in.int16();
    for (int32_t bus = 0; bus < sends && in.ok(); ++bus) {
      float level = 0.0f;
      // Levels past the fourth bus, or for a zone without send levels, are read and dropped.
      if (in.get(level) && bus < 4 && zone.sendLevels != nullptr) zone.sendLevels[bus] = level;
    }
    if (version >= 4114) {
      uint8_t unloaded = 0;
      if (in.getByte(unloaded)) {
        zone.stateFlags = unloaded != 0 ? (zone.stateFlags | Zone::kSampleUnloaded) : (zone.stateFlags & ~Zone::kSampleUnloaded);
      }
    }
    if (version >= 4117) {
      int32_t logic = 0;
      if (in.get(logic)) zone.trigLogic = static_cast<uint8_t>(logic);
    }
  }
  // Goes to the recorded end whether or not all fields were read. This steps over fields a later
  // version may have added and puts the stream at the next record.
  seekWithin(stream, sectionEnd);
  finishRead(zone);
  // Even if each field was read, a record whose size reaches past the end of the stream counts as
  // cut.
  return in.ok() && sectionEnd <= stream.size();
}

// ---- The region element ----

namespace {

// The longest 64-bit value takes 20 characters with its sign, so 24 are enough. to_chars writes no
// NUL, which is why the end pointer is used.
void appendInt(std::string& text, int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, result.ptr);
}

// "%f" without the process locale: always a point and six decimals.
void appendFixed(std::string& text, double value) {
  // A number that does not fit into 64 characters adds nothing to the text.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (result.ec == std::errc()) text.append(buffer, result.ptr);
}

void appendElement(std::string& text, const char* indent, const char* name, int64_t value) {
  text += indent;
  text += '<';
  text += name;
  text += '>';
  appendInt(text, value);
  text += "</";
  text += name;
  text += ">\r\n";
}

// A normalised value as the integer of lo..hi the parameter shows.
int32_t recordIntegerOf(float x, int32_t lo, int32_t hi) {
  // Written as negated comparisons so that NaN lands here and gives hi instead of reaching the
  // integer cast. In between, values round up: on -100..100, 0.5 gives 0 and 0.501 gives 1. Adding
  // 0.99999 instead of 1 keeps whole steps, such as 64/127 on 0..127, from slipping to the next
  // integer.
  if (!(x < 1.0f)) return hi;
  if (!(x > 0.0f)) return lo;
  return lo + static_cast<int32_t>(std::floor(static_cast<double>(x) * (hi - lo) + 0.99999));
}

void appendLoop(std::string& text, const ZoneLoop& loop, const char* type, const char* mode) {
  text += "\t<loop type=\"";
  text += type;
  text += "\" mode=\"";
  text += mode;
  text += "\">\r\n";
  appendElement(text, "\t\t", "start", static_cast<int64_t>(loop.start));
  // The element names the last position inside the loop: a loop from 100 to 200 is written as 100
  // and 199.
  appendElement(text, "\t\t", "end", static_cast<int64_t>(loop.end) - 1);
  appendElement(text, "\t\t", "fade", loop.fade);
  text += "\t</loop>\r\n";
}

}  // namespace

// Appends to text and needs a sample path. Without one it returns false after the opening tag has
// been added, so the caller must not use the text as a finished element.
bool Zone::writeRegion(std::string& text, int32_t id) const {
  text += "<region id=\"";
  appendInt(text, id);
  text += "\" name=\"";
  appendXmlEscaped(text, name);
  text += "\">\r\n";
  char path[VstPath::kBufferSize] = {};
  if (samplePath != nullptr) samplePath->getTextOrEmpty(path);
  if (path[0] == 0) return false;
  text += "\t<filename>";
  appendXmlEscaped(text, path);
  text += "</filename>\r\n";
  appendElement(text, "\t", "start", static_cast<int64_t>(sampleStart));
  appendElement(text, "\t", "end", static_cast<int64_t>(sampleEnd));
  appendElement(text, "\t", "startKey", startKey);
  appendElement(text, "\t", "endKey", endKey);
  appendElement(text, "\t", "startVelocity", startVelocity);
  appendElement(text, "\t", "endVelocity", endVelocity);
  text += "\t<pitch>";
  // Equal temperament with key 69 at 440 Hz: key 60 gives 261.625565.
  appendFixed(text, 440.0 * std::pow(2.0, (rootKey - 69) / 12.0));
  text += "</pitch>\r\n";
  appendElement(text, "\t", "rootKey", rootKey);
  static const char* const kSustainModes[] = {"", "continuous", "single", "oneShot", "reverse"};
  // The loops form two pairs of sustain and release: set 0 uses loops 0 and 1, set 1 uses 2 and 3.
  // The mask keeps other set numbers within the four.
  const ZoneLoop& sustain = loops[(2 * loopSet) & 3];
  const ZoneLoop& release = loops[(2 * loopSet + 1) & 3];
  // The mode indexes kSustainModes, so it is checked against the table first. A loop of no length
  // is left out.
  if (sustain.mode >= 1 && sustain.mode <= 4 && sustain.start != sustain.end) {
    appendLoop(text, sustain, "sustain", kSustainModes[sustain.mode]);
  }
  if (release.mode != 0 && release.start != release.end) {
    appendLoop(text, release, "release", release.mode == 1 ? "continuous" : "single");
  }
  const int32_t cent = recordIntegerOf(tuneFine, -100, 100);
  // Octave 5 is the neutral setting and is written as 0, and a tuneFine of 0.5 is 0 cents. The
  // element is left out when all three amounts are zero.
  if (octave - 5 != 0 || tuneCoarse != 0 || cent != 0) {
    text += "\t<tune octave=\"";
    appendInt(text, octave - 5);
    text += "\" coarse=\"";
    appendInt(text, tuneCoarse);
    text += "\" cent=\"";
    appendInt(text, cent);
    text += "\"/>\r\n";
  }
  // A single first condition of 1 with the others at 0 is the plain case and is not written.
  if (!(trigCond[0] == 1 && trigCond[1] == 0 && trigCond[2] == 0 && trigCond[3] == 0)) {
    text += "\t<megatrig logic=\"";
    appendInt(text, trigLogic);
    text += "\">\r\n";
    for (int32_t k = 0; k < 3; ++k) {
      text += "\t\t<condition index=\"";
      appendInt(text, k);
      text += "\" value=\"";
      appendInt(text, trigCont[k]);
      text += "\" min=\"";
      appendInt(text, recordIntegerOf(trigLo[k], 0, 127));
      text += "\" max=\"";
      appendInt(text, recordIntegerOf(trigHi[k], 0, 127));
      text += "\"/>\r\n";
    }
    for (int32_t k = 0; k < 4; ++k) {
      // Unused entries are left out but the index is not renumbered, so a gap in the indices is
      // normal.
      if (trigCond[k] == 0) continue;
      const char* logic = "AND";
      // There are only three trigBool entries for four conditions, so the last one keeps AND and
      // the array is not read past its end.
      if (k < 3 && trigBool[k] == 1) logic = "OR";
      if (k < 3 && trigBool[k] == 2) logic = "AND NOT";
      text += "\t\t<playif index=\"";
      appendInt(text, k);
      text += "\" value=\"";
      appendInt(text, trigCond[k]);
      text += "\" boolean=\"";
      text += logic;
      text += "\"/>\r\n";
    }
    text += "\t</megatrig>\r\n";
  }
  text += "</region>\r\n";
  return true;
}
