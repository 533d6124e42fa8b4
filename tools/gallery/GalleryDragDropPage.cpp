// The "dragdrop" page: a view that lists what is dropped on it (native paths, folders marked,
// or text), a list of names that takes type-ahead, and a field whose "Copy" puts its text on the
// clipboard through the clipboard package, so another program can paste it.
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/editing/UClipboard.h"
#include "framework/editing/UConverter.h"
#include "framework/editing/UDragPack.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/widgets/UKeySelector.h"
#include "framework/ui/windows/UWindow.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

// Shows text and files coming into the program by drag and drop, a list searched by typing, and
// text going out to the clipboard. The builder starts the converters and registers the drop target
// before it adds the views. A drop is screened on entry, then turned into lines that the next draw
// shows. Keys typed in the name list go to a selector, which calls back into the list to walk the
// names and pick a row. The copy button reads the text field through a pointer given at
// construction.
constexpr int32_t kDropWidth = 420, kDropHeight = 260, kRowHeight = 18;
constexpr uint32_t kDropFill = 0xF4F1E8, kDropEdge = 0x6A7890, kInk = 0x202020, kSelected = 0x3060A0;

void drawRowText(UDrawPort& port, const char* text, int32_t x, int32_t y, uint32_t rgb) {
  UFont font(int16_t{0}, "Arial", 12, 0, 0, 1.0f);
  font.setColor(UColor(rgb));
  port.setFont(font);
  port.drawString(text, UPointCoords{x, y});
}

// Lists every item of the packs dropped on it, newest last.
class DropListView final : public Backdrop {
 public:
  explicit DropListView(const URectCoords& frame) : Backdrop(frame, kDropFill, kDropEdge) {}
  bool draw(const URectCoords& update) override {
    Backdrop::draw(update);
    UDrawPort port(*this);
    if (lines.empty()) drawRowText(port, "Drop files, folders or text here", 8, 18, 0x707070);
    // The first line uses the same position as the hint above, which is drawn only while there are
    // no lines.
    int32_t y = 18;
    for (const std::string& line : lines) {
      drawRowText(port, line.c_str(), 8, y, kInk);
      y += kRowHeight;
    }
    return true;
  }
  bool dragEnter(const UPointCoords&, CmObject* data) override {
    // The cast gives null for a null pointer or for any other kind of object, so only a package
    // with at least one item is accepted.
    auto* pack = dynamic_cast<UDataPackage*>(data);
    return pack && pack->count() > 0;
  }
  int32_t drop(const UPointCoords&, CmObject* data) override {
    auto* pack = dynamic_cast<UDataPackage*>(data);
    if (!pack) return UDragPack::kNothing;
    for (int32_t i = 0; i < pack->count(); ++i) {
      // The path from at() is used without a release, whereas the string from getObject() below is
      // released after use. An item that is neither kind adds no line.
      if (auto* path = dynamic_cast<FNPath*>(pack->at(i, "FNPath"))) {
        std::string text(FNPath::kMaxPath, '\0');
        path->getNativePath(text.data(), FNPath::kMaxPath);
        // Cuts the buffer at the first null, so the stored line has the path's own length and not
        // kMaxPath characters.
        text.resize(text.find('\0'));
        lines.push_back(path->isFolder() ? "[folder] " + text : text);
      } else if (CmObject* string = pack->getObject(i, "CmString")) {
        lines.push_back(std::string("\"") + static_cast<CmString*>(string)->text() + "\"");
        string->release();
      }
    }
    // A height of 260 gives 260 / 18 = 14 whole rows. If a drop brings the list to 20 lines, the
    // first 6 are erased, which are the oldest.
    const size_t kept = static_cast<size_t>(getHeight() / kRowHeight);
    if (lines.size() > kept) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kept));
    invalidateAll();
    return UDragPack::kCopied;
  }

 private:
  std::vector<std::string> lines;
};

// The selector's walk over the names: only the index is needed.
class NameListView final : public Backdrop, public KeySelectorClient {
 public:
  explicit NameListView(const URectCoords& frame) : Backdrop(frame, 0xFFFFFF, kDropEdge), selector(this) { setWantsFocus(true); }
  bool draw(const URectCoords& update) override {
    Backdrop::draw(update);
    UDrawPort port(*this);
    for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i) {
      // mouseDown undoes this same formula, so the 2-pixel margin and the row height must change
      // in both places.
      const int32_t top = 2 + i * kRowHeight;
      if (i == selected) {
        port.setBrush(UBrush(UColor(kSelected)));
        port.fillRect(URectCoords{1, top, getWidth() - 1, top + kRowHeight});
      }
      drawRowText(port, names[static_cast<size_t>(i)], 8, top + 14, i == selected ? 0xFFFFFF : kInk);
    }
    return true;
  }
  bool mouseDown(const UPointCoords& where) override {
    // At y = 40 this gives 38 / 18 = 2, "Drum". Division rounds toward zero, so a click in the
    // 2-pixel top margin still counts as row 0.
    const int32_t row = (where.y - 2) / kRowHeight;
    if (row >= 0 && row < static_cast<int32_t>(names.size())) select(row);
    // Key presses go to the focus view, so a click has to move the focus here before type-ahead
    // can work.
    if (auto* window = dynamic_cast<UWindow*>(getWindow())) window->setFocusView(this);
    return true;
  }
  // The selector sees the key first; the base class gets it only if the selector did not use it.
  bool keyDown(const UKeyCode& key) override { return selector.keyDown(key) || Backdrop::keyDown(key); }
  bool wantsFocus() const override { return true; }

  // The walk starts at the selected row. The index alone carries the position, so no cursor is
  // made.
  const char* firstItem(int32_t& index, KeySelectorCursor*& cursor) override {
    cursor = nullptr;
    index = selected;
    return names[static_cast<size_t>(index)];
  }
  const char* nextItem(int32_t& index, KeySelectorCursor*) override {
    // Wraps round from the last name to the first: index 8 is followed by 0. A name is returned
    // every time, so the walk has no end marker of its own.
    index = (index + 1) % static_cast<int32_t>(names.size());
    return names[static_cast<size_t>(index)];
  }
  void selectItem(int32_t index, KeySelectorCursor*) override {
    // A negative index leaves the selection as it was.
    if (index >= 0) select(index);
  }

 private:
  // The row is not checked here and must be a valid index, because firstItem uses it directly to
  // read names.
  void select(int32_t row) {
    selected = row;
    invalidateAll();
  }
  std::vector<const char*> names{"Bass", "Bell", "Drum", "Flute", "Guitar", "Harp", "Organ", "Piano", "Strings"};
  int32_t selected = 0;
  // Declared last, so the names and the selected row are already initialised when the selector is
  // constructed with this view as its client.
  UKeySelector selector;
};

// "Copy": the field's text goes to the clipboard package.
class CopyButton final : public Backdrop {
 public:
  CopyButton(const URectCoords& frame, UTextEdit* field) : Backdrop(frame, 0xD8DCE4, kDropEdge), field(field) {}
  bool draw(const URectCoords& update) override {
    Backdrop::draw(update);
    UDrawPort port(*this);
    drawRowText(port, "Copy", 14, 15, kInk);
    return true;
  }
  bool mouseDown(const UPointCoords&) override {
    CmStr text;
    field->getText(text);
    auto* copied = new CmString(text);
    // Emptying the package first leaves the new text as its only item.
    UClipboard::instance().removeAll();
    UClipboard::instance().add(copied);
    // Gives up the reference held since creation, once the package has been given the string.
    copied->release();
    return true;
  }

 private:
  // Not owned: the field is a subview of the page, and this button only reads it.
  UTextEdit* field;
};

void buildDragDrop(UView& page) {
  // The converters and the windows' drop targets, as the program's start-up makes them.
  UConverter::startUp();
  // The page may be a plain view instead of a window; the cast then gives null and no drop target
  // is registered.
  if (auto* window = dynamic_cast<UWindow*>(&page)) window->registerDropTarget();
  UScheme::loadProcessDefaults();  // the system's colours: the field's text differs from its face
  page.addSubview(new Backdrop(URectCoords{0, 0, 640, 300}, 0xC8D0D4, 0xC8D0D4));
  page.addSubview(new ULabel(URectCoords{10, 6, 10 + kDropWidth, 22}, "Dropped here", ULabel::kLeft, 0));
  page.addSubview(new DropListView(URectCoords{10, 26, 10 + kDropWidth, 26 + kDropHeight}));
  page.addSubview(new ULabel(URectCoords{440, 6, 630, 22}, "Type-ahead", ULabel::kLeft, 0));
  // The height of 168 fits the nine names, which need 2 + 9 * 18 = 164 pixels.
  page.addSubview(new NameListView(URectCoords{440, 26, 630, 194}));
  page.addSubview(new ULabel(URectCoords{440, 204, 630, 220}, "Text to copy", ULabel::kLeft, 0));
  // Created before the button, which needs the pointer.
  auto* field = new UTextEdit(URectCoords{440, 226, 630, 246}, UTextDisplay::kFramed, "Copied from Varnix", nullptr);
  page.addSubview(field);
  page.addSubview(new CopyButton(URectCoords{440, 256, 500, 278}, field));
}

}  // namespace

const Page& dragDropPage() {
  // There is no draw callback; everything shown comes from the views the builder adds.
  static const Page page{"dragdrop", 640, 300, nullptr, &buildDragDrop};
  return page;
}

}  // namespace gallery
