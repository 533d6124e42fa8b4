// Drag and drop inside the program, in the shape of OLE's: windows register drop targets; a drag
// runs a loop that follows the pointer over our windows and tells each target enter, over,
// leave and drop with the key state (MK_ flags) and the effects. A drop from outside (a file
// manager, through the back end) reaches the target the same way, as CF_HDROP.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ComTypes.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/WinConstants.h"

namespace plat::ui {

inline constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
inline constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
inline constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
inline constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
inline constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
inline constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);

// The data a drag carries, by clipboard format. Callers may derive to make data on request.
class DataObject {
 public:
  virtual ~DataObject() = default;
  virtual bool queryGetData(uint32_t format) const { return data.count(format) != 0; }
  virtual std::optional<std::string> getData(uint32_t format) const;
  virtual std::vector<uint32_t> formats() const;
  void setData(uint32_t format, std::string bytes) { data[format] = std::move(bytes); }

 private:
  std::map<uint32_t, std::string> data;
};

// What a window does with a drag over it. `effect` comes in as the effects the source allows
// and goes out as the one the target would take (DROPEFFECT_NONE: refused); when the target
// leaves more than one, the keys choose (Ctrl copy, Shift move, both link; else move).
class DropTarget {
 public:
  virtual ~DropTarget() = default;
  virtual HRESULT dragEnter(DataObject& data, uint32_t keyState, Point screen, uint32_t& effect) = 0;
  virtual HRESULT dragOver(uint32_t keyState, Point screen, uint32_t& effect) = 0;
  virtual HRESULT dragLeave() = 0;
  virtual HRESULT drop(DataObject& data, uint32_t keyState, Point screen, uint32_t& effect) = 0;
};

// The source's say: whether to go on (S_OK), drop or cancel, and the feedback for an effect.
class DropSource {
 public:
  virtual ~DropSource() = default;
  virtual HRESULT queryContinueDrag(bool escapePressed, uint32_t keyState) = 0;
  virtual HRESULT giveFeedback(uint32_t /*effect*/) { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// The target is not owned; revoke it before it goes. S_OK or a DRAGDROP_E_ code.
HRESULT registerDragDrop(Hwnd hwnd, DropTarget* target);
HRESULT revokeDragDrop(Hwnd hwnd);

// Runs the drag from the button held now until it is released (drop) or Escape (cancel).
// Answers DRAGDROP_S_DROP or DRAGDROP_S_CANCEL; `effect` gets the effect of the drop.
HRESULT doDragDrop(DataObject& data, DropSource* source, uint32_t allowedEffects, uint32_t* effect);

// ---- CF_HDROP ------------------------------------------------------------------------------
// The Windows file-list layout: a 20-byte header (offset of the names, drop point, non-client
// flag, wide flag 0), each path with its zero, one more zero. With `folderFlags` a block after
// the list ("FOLD" and a byte per path) says which are folders; readers of the list skip it.
struct DroppedFile {
  std::string path;
  bool folder = false;
};
std::string makeHDrop(const std::vector<DroppedFile>& files, Point point = {}, bool folderFlags = false);
// As DragQueryFile: index 0xFFFFFFFF answers the count; otherwise the length of that path,
// copied (cut to fit, with its zero) when `out` is given.
uint32_t dragQueryFile(std::string_view hdrop, uint32_t index, char* out, uint32_t size);
bool dragQueryPoint(std::string_view hdrop, Point& point);
// FILE_ATTRIBUTE_DIRECTORY or FILE_ATTRIBUTE_NORMAL, from the folder flags when the list has
// them, else from the file system; 0 for an index out of range.
uint32_t dragQueryFileAttributes(std::string_view hdrop, uint32_t index);
std::vector<DroppedFile> parseHDrop(std::string_view hdrop);

// A drop from another program: enter, over and drop on the target under the point. Answers the
// effect taken. The back ends call it (the headless one from its timeline).
uint32_t deliverExternalDrop(Point screen, const std::vector<DroppedFile>& files, uint32_t keyState);
// The same with any data (text dropped from another program).
uint32_t deliverExternalData(Point screen, DataObject& data, uint32_t keyState);

}  // namespace plat::ui
