// The content popup: a small browser of the player's content root (two commands, then the content
// categories or the content files) in a popup window built from the skin's "ContentPopupSelector",
// from which the user picks one node. A click on a command, a content file or anything that cannot
// be expanded picks it; other clicks go to the tree (a category opens and the popup stays).
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/ui/graphics/UPoint.h"

class CmObject;
class EditorContent;
class FControllerInterface;
class GTreeEntry;
class GTreeView;
class UWindow;

class ContentPopupSelector {
 public:
  // A category and sub-category (-1: any), as two 16-bit halves.
  struct Key {
    int32_t category = -1;
    int32_t subCategory = -1;
  };
  static constexpr const char* kTemplate = "ContentPopupSelector";
  // What the popup keeps between itself and its monitor's edges.
  static constexpr int32_t kMonitorMargin = 8;

  explicit ContentPopupSelector(EditorContent& content);
  // Closes a popup that is still open.
  ~ContentPopupSelector();
  ContentPopupSelector(const ContentPopupSelector&) = delete;
  ContentPopupSelector& operator=(const ContentPopupSelector&) = delete;

  // Makes the popup at a screen point (moved left by half its width, and onto the point's monitor),
  // narrowed to the filter key when one is given, with the preferred category (else the first one)
  // selected; open but not yet tracked. False when the skin has no template or no tree in it.
  bool build(const UPointCoords& screenPoint, const Key* filterKey, const Key* preferred);
  // Tracks the popup until a pick or a close; the picked node with a reference for the caller,
  // or null.
  CmObject* track();

  // Told of each popup once it is built and open, before it is tracked; null: none. Tests click
  // on it and draw it through this.
  using BuiltListener = std::function<void(ContentPopupSelector&)>;
  static void setBuiltListener(BuiltListener listener);

  UWindow* getWindow() const;
  GTreeView* getTreeView() const { return treeView; }
  // The screen point in the middle of the entry's text, for a click on it; false when the entry
  // shows no row.
  bool entryPoint(GTreeEntry* entry, UPointCoords& screen) const;
  // Whether a click on the entry picks it.
  bool picks(GTreeEntry* entry) const;

 private:
  class Window;
  friend class Window;
  // A press at a point of the window: picks, or hands it to the tree; true when it picked.
  bool press(const UPointCoords& inWindow);
  void preselect(const Key* preferred);

  EditorContent& content;
  CmObject* root = nullptr;        // one reference each
  CmObject* filter = nullptr;
  CmObject* controller = nullptr;
  Window* window = nullptr;        // the window's creation reference, let go when it closes
  GTreeView* treeView = nullptr;   // inside the window
  CmObject* picked = nullptr;      // one reference
  bool popupOpen = false;
};
