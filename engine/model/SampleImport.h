// Imports of files that are not programs into a program node: sample lists ("vst samples"
// text files) and REX loops (one zone per slice on consecutive keys).
#pragma once

#include <cstdint>

#include "engine/model/ZoneRange.h"

class ProgramNode;
class SampleManager;
class VstFileStream;
class VstPath;
class Zone;

// What an importer answers: whether it took the file.
enum ImportStatus : int32_t { kNothingImported = 0, kSampleImported = 1 };

// The number of zones imported; 0 when the file is no sample list (the node is then untouched).
// Without add the node is cleared and takes the list's name; with add it keeps its content and
// takes the name only while it holds no zone. perChild puts each entry into the node's child
// at index - 1 when that child exists. The list's path becomes the manager's default folder.
int32_t importSampleList(const VstPath* listPath, ProgramNode* node, bool add, bool perChild);
// One entry of 14 fields, or null (the zone made so far given back) at the first bad field;
// index receives the entry's first field.
Zone* readSampleListEntry(const char* sampleFolder, VstFileStream& stream, SampleManager* manager, ProgramNode* node,
                          int32_t& index);

// Where slice n (from 0) of a loop of count slices goes: consecutive keys from the range's low
// key (36 for the default range), wrapping from 127 to 0; above 128 slices the velocities are
// split into layers, the next layer each time the keys come round to the start key.
ZoneRange rexSlicePlacement(int32_t slice, int32_t count, const ZoneRange& range);
// The REX loop as one zone per slice. A loop the REX library would have to render is
// converted into an AIFF file beside it first, never over an existing file; without the
// library the user is told and the node stays as it was. Without keepNode the node is cleared
// first; a node that received slices is named after the file in either case.
int32_t importRex(const VstPath* path, ProgramNode* node, const ZoneRange& range, bool keepNode);
