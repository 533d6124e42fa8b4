// ZoneRecord: a zone's stream form ('VaSm'), as the program record and the plug-in chunk hold
// it. The writer writes the newest version; the reader takes every version a saved project may
// hold, the legacy layout of 4105..4110 included.
#pragma once

#include <cstdint>

class VstFileStream;
class Zone;

class ZoneRecord {
 public:
  static constexpr int32_t kVersion = 4120;
  static constexpr int32_t kOldestVersion = 4105;
  static constexpr int32_t kFirstCurrentLayout = 4111;
  // A version-4105 record occupies exactly this many bytes from its tag.
  static constexpr int32_t kFixedRecordSize = 4096;

  // False only when a write failed.
  static bool write(const Zone& zone, VstFileStream& stream);
  // True when a record of a known version was read to its end. False for a wrong tag (nothing
  // more is read), a version below 4105, or a record cut short; a cut record leaves the fields
  // after the cut as they were and the stream at the record's recorded end. With
  // parametersOnly the sample-bound values (path, name, loops, play and start range, channel
  // count, keys, velocities and root key) stay the zone's own.
  static bool read(Zone& zone, VstFileStream& stream, bool parametersOnly);
};
