// VsClipboard: the instrument's edit clipboard. Copy, cut, paste and delete of the selected
// folders and zones, copy, paste and reset of zone parameters, and a one-step undo that swaps
// a program with the copy taken before the last edit. Within one instance a copy keeps
// everything; towards other instances it offers the selection as bank XML text on the system
// clipboard. User-interface thread only.
#pragma once

#include <cstdint>

#include "support/VstPlugObject.h"

class ModelHost;
class ProgramNode;
class SampleManager;
class Zone;
class ZoneRange;

class VsClipboard : public VstPlugObject {
 public:
  static constexpr int32_t kProgramSlots = 128;

  // The manager gives the nodes and zones; its root holds the 128 program slots and its
  // instrument is asked for the rest (null in a bare model).
  explicit VsClipboard(SampleManager* manager);
  ~VsClipboard() override;
  VsClipboard(const VsClipboard&) = delete;
  VsClipboard& operator=(const VsClipboard&) = delete;

  // ---- Edit commands ----
  // The selection below node (the root when null) becomes the clipboard's content and its
  // bank XML the system clipboard's text. What was copied before stays until the new copy is
  // whole; false (nothing changed) when it cannot be made.
  bool copy(ProgramNode* node);
  // copy, then the deletion; the copied text stays on the system clipboard.
  bool cut(ProgramNode* node, bool withUndo);
  // Deletes the node's selected zones and children; a null node deletes nothing (false).
  bool deleteSelection(ProgramNode* node, bool withUndo);
  // A foreign bank XML text on the system clipboard is read into the target (its key-less
  // regions from the editor's selected key on); otherwise the clipboard's own copy is merged,
  // moved to the range's key when it names one. A null target is the edited program.
  bool paste(ProgramNode* target, const ZoneRange* pasteRange, bool deleteFirst, bool adoptName);
  bool canPaste() const;

  // ---- Zone parameters ----
  bool copyParameters(const Zone* zone);
  bool pasteParameters(Zone* zone);
  bool pasteParametersToSelection(ProgramNode* node);
  bool resetParameters(Zone* zone);
  bool resetParametersOfSelection(ProgramNode* node);

  // ---- Undo ----
  // Keeps a copy of the node's top program when it is one of the program slots and holds
  // anything; a null node only forgets the last copy.
  void saveUndo(ProgramNode* node);
  // Swaps the program with the kept copy; a second undo swaps back. False when nothing is kept.
  bool undo();
  bool canUndo() const;

  // Each clipboard knows its own text by this (the originator element's number).
  uint32_t token() const { return identity; }
  ProgramNode* content() const { return clipboardNode; }
  int32_t undoSlotIndex() const { return undoSlot; }

 private:
  ProgramNode* programRoot() const;
  bool applyParameters(ProgramNode* node, const Zone* source, bool selectionOnly);
  bool withFreshZone(ProgramNode* undoNodeOf, Zone* zone, bool selection);

  SampleManager* manager;
  ModelHost* instrument;
  ProgramNode* clipboardNode;
  ProgramNode* undoNode;
  Zone* parameterZone = nullptr;
  int32_t undoSlot = -1;
  uint32_t identity;
  bool useSystemClipboard = true;
};
