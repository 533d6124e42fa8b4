// The binary form of description nodes for the compiled-skin cache: each node as "NODE", its
// kind, its kind's record and its children, nested. A record keeps what building views from a
// resolved description needs; the records of several kinds leave attributes out (UINodeRecords.cpp
// lists them), so a tree read back is not the tree that was written in every detail.
#pragma once

#include <cstdint>

class FStream;
class UIDescriptionNode;

namespace node_records {

constexpr int32_t kNodeMagic = 0x45444F4E;    // "NODE"
constexpr int32_t kBitmapMagic = 0x504D4252;  // "RBMP"
constexpr int32_t kMaxString = 50000;
// Trees nested deeper than this are refused: each level is a nested call, and a damaged or
// hostile cache must not exhaust the stack.
constexpr int32_t kMaxDepth = 200;

bool saveTree(const UIDescriptionNode& node, FStream& stream);
// A new tree for the caller, or null when anything in it fails: a wrong magic, an unknown kind,
// a short stream, a string above the limit or fewer children than counted.
UIDescriptionNode* loadTree(FStream& stream);

}  // namespace node_records
