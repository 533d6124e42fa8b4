// UDragPack: the data package of one drag. A view that starts a drag puts the dragged objects
// into a new pack and runs the layer's drag loop; while the pointer moves, the pack finds the
// view under it in our windows, asks whether it takes the pack, shows a feedback (an outline on
// the desktop or a feedback object), scrolls the view near its edge and finally hands the pack
// to the view that accepts the drop. Drops from other programs arrive as packs too: files as
// native paths, text as a "CmString". Offers of our own packs stay inside the program (files as
// a CF_HDROP block, text as CF_TEXT). User-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/views/tree/UDataPackage.h"
#include "platform/com/ComTypes.h"
#include "platform/ui/DragDrop.h"

class FMessage;
class UDragPack;
class UScroller;
class UView;
class UWindow;

// Draws the feedback of a drag over a target view.
class UDragFeedbackBase {
 public:
  virtual ~UDragFeedbackBase() = default;
  virtual void show(UDragPack& pack, UView* target) = 0;
  virtual bool hide(UDragPack& pack, UView* target) = 0;
  virtual void move(UDragPack& pack, UView* target, const UPointCoords& point) = 0;
};

// A text beside the pointer in the target view, one framed line per line feed, above and right of
// the point. Moving invalidates what it drew (the window repaints it in one pass) and draws anew.
class UDragTextFeedback : public UDragFeedbackBase {
 public:
  explicit UDragTextFeedback(const char* text);
  void show(UDragPack& pack, UView* target) override;
  bool hide(UDragPack& pack, UView* target) override;
  void move(UDragPack& pack, UView* target, const UPointCoords& point) override;
  const URectCoords& getDrawnRect() const { return drawn; }

 private:
  void drawAt(UView& target, const UPointCoords& screen);

  CmStr text;
  UFont font;
  UBrush background;
  UPen pen;
  UPointCoords offset{2, -2};
  URectCoords drawn;
};

// Decides from the modifier bits whether a drag copies and whether it keeps to one direction.
class UDragDecider : public CmObject {
  CM_DECLARE_CLASS_NAME(UDragDecider, CmObject)

 public:
  virtual bool isCopy(int32_t modifiers) const { return (modifiers & 2) != 0; }
  virtual bool isConstrained(int32_t modifiers) const { return (modifiers & 4) != 0; }
};

// The formats a pack offers, as an enumerator hands them out.
struct UDragFormat {
  uint32_t format = 0;
  void* targetDevice = nullptr;
  uint32_t aspect = 1;  // DVASPECT_CONTENT
  int32_t index = -1;
  uint32_t medium = 1;  // TYMED_HGLOBAL
};

class UDragFormatEnumerator {
 public:
  explicit UDragFormatEnumerator(std::vector<UDragFormat> formats) : entries(std::move(formats)) {}
  // S_OK when it gave as many as asked, else S_FALSE.
  HRESULT next(uint32_t count, UDragFormat* out, uint32_t* fetched);
  // S_FALSE when it reaches the end.
  HRESULT skip(uint32_t count);
  HRESULT reset();
  UDragFormatEnumerator* clone() const { return new UDragFormatEnumerator(*this); }

 private:
  std::vector<UDragFormat> entries;
  size_t position = 0;
};

class UDragPack : public UDataPackage {
  CM_DECLARE_CLASS_NAME(UDragPack, UDataPackage)

 public:
  // Options of the constructor.
  enum Option : int32_t { kMayConstrain = 1, kMayConstrainToo = 2, kAlwaysConstrain = 4, kModifiersMayCopy = 8 };
  enum Flag : uint32_t {
    kFromOutside = 0x1,
    kConstrainable = 0x2,
    kVertical = 0x4,  // the horizontal position is held at the start
    kConstrainableToo = 0x8,
    kHorizontal = 0x10,
    kAccepted = 0x20,
    kFeedbackShown = 0x40,
    kMayCopy = 0x80,
    kAlwaysConstrained = 0x100,
    kLastWasCopy = 0x200,
  };
  // What a target view answers to a drop.
  enum DropResult : int32_t { kNothing = 0, kMoved = 1, kCopied = 2 };

  // A drag that starts in this program, from the source view (null: none) at the mouse position.
  UDragPack(CmObject* object, UView* sourceView, int32_t options);
  // A drop from another program: its files or its text.
  explicit UDragPack(const plat::ui::DataObject& outside);
  UDragPack(const UDragPack& other);
  ~UDragPack() override;

  // The pack of the drag in progress or of the drop being offered; null when none.
  static UDragPack* getActive();
  // Off unless switched on: dropped paths are replaced by the objects loaded from them.
  static void setResolvePaths(bool on);
  static bool getResolvePaths();
  // The drop target every framework window registers.
  static plat::ui::DropTarget* createDropTarget(UWindow& window);

  void setDragRectangle(const URectCoords& rect);
  const URectCoords& getDragRectangle() const { return dragRect; }
  // Takes over the object; the previous one is released.
  void setDecider(UDragDecider* decider);
  // Takes over the object; a shown feedback is hidden first and the new one shown at once.
  void setFeedback(UDragFeedbackBase* feedback);
  // Deletes it; the outline takes over, shown or not as before.
  void removeFeedback();
  UDragFeedbackBase* getFeedback() const { return feedback; }
  void setReferenceObject(CmObject* object) { referenceObject = object; }
  CmObject* getReferenceObject() const { return referenceObject; }

  // Runs the layer's drag loop with move and copy allowed; the target view's answer.
  int32_t doDragDrop();

  bool isSourceView(const UView* view) const { return view && view == sourceView; }
  UView* getTargetView() const { return targetView; }
  UWindow* getTargetWindow() const { return targetWindow; }
  const UPointCoords& getLastPoint() const { return lastPoint; }
  const UPointCoords& getStartPoint() const { return startPoint; }
  // Where the drag started in the source view's local coordinates, and how far that lies from
  // the drag rectangle's top-left.
  const UPointCoords& getViewStartPoint() const { return viewStartPoint; }
  const UPointCoords& getGrabOffset() const { return grabOffset; }
  uint32_t getFlags() const { return flags; }
  int32_t getModifiers() const { return modifiers; }
  // The dropped files, or 1 when the drop holds no file list.
  int32_t getFileCount() const;
  // A new object for the dropped item, or null.
  CmObject* getDroppedObject(int32_t index);

  bool isCopy(int32_t modifierBits) const;
  bool isConstrained(int32_t modifierBits) const;

  // A move of the pointer (screen coordinates) over the target window.
  void track(const UPointCoords& screen);
  // The pointer left the target window.
  void leave();
  void setTargetWindow(UWindow* window) { targetWindow = window; }

  // What the pack offers another program in a format; none when it has nothing of that kind.
  std::optional<std::string> offerData(uint32_t format) const;
  // CF_TEXT when something can be written as text, then CF_HDROP when something is a path.
  UDragFormatEnumerator* enumerateFormats() const;

  int32_t handleMessage(FMessage& message) override;

  // The drop target's steps; the window's target calls them.
  void noteKeyState(uint32_t keyState, uint32_t& effect);
  int32_t dropAt(const UPointCoords& screen);

 private:
  void showFeedback();
  void hideFeedback();
  void moveFeedback();
  void drawOutline();
  bool askTarget(const UPointCoords& screen);
  UPointCoords constrained(const UPointCoords& screen);
  bool findTarget(UView* view, const UPointCoords& screen);
  void autoScroll(const UPointCoords& screen);
  void addDroppedItems();

  CmObject* referenceObject = nullptr;
  int32_t modifiers = 0;
  UDragFeedbackBase* feedback = nullptr;
  UDragDecider* decider = nullptr;
  URectCoords dragRect{0, 0, 20, 20};
  UPointCoords lastPoint;
  UPointCoords startPoint;
  UPointCoords grabOffset;
  UPointCoords viewStartPoint;
  UView* targetView = nullptr;
  UView* sourceView = nullptr;
  UWindow* targetWindow = nullptr;
  UScroller* scroller = nullptr;
  uint32_t flags = 0;
  int32_t dropResult = kNothing;
  // The outside drop's file list and text, when it had them.
  std::optional<std::string> fileList;
  std::optional<std::string> droppedText;
};
