/*
 * Shows a picture that can be replaced by an image file dropped on it. A counted holder keeps the
 * source and one version at the size last drawn, and copies of the view share that holder. The
 * chosen file's path goes to the settings when the view is detached and is loaded again when it is
 * attached, under a key that is built from the surroundings if none was given. A changed
 * description forgets the choice and returns to the base class's bitmap.
 */
#include "framework/ui/windows/controls/UCustomImage.h"

#include <vector>

#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/views/tree/UDataPackage.h"

namespace {

constexpr const char* kKeyRoot = "UCustomImage";
constexpr const char* kPathName = "Path";

void replaceCounted(UBitmap*& slot, UBitmap* bitmap) {
  // The new reference is taken first, so putting the same bitmap into its own slot cannot free it.
  if (bitmap) bitmap->addRef();
  if (slot) slot->release();
  slot = bitmap;
}

}  // namespace

UCustomImageHolder::UCustomImageHolder(UBitmap* source) { setSource(source); }

UCustomImageHolder::UCustomImageHolder(const UCustomImageHolder& other) : CmObject(other) {
  setSource(other.source);
}

UCustomImageHolder::~UCustomImageHolder() {
  replaceCounted(scaled, nullptr);
  replaceCounted(source, nullptr);
}

void UCustomImageHolder::setSource(UBitmap* bitmap) {
  replaceCounted(source, bitmap);
  replaceCounted(scaled, nullptr);
  scaledSize = UPoint();
}

// The result is lent without a reference: it holds until another size is asked for or the source
// changes. At its natural size the source itself fills the slot and no pixels are copied.
UBitmap* UCustomImageHolder::getBitmap(const UPointCoords& size) {
  if (!source) return nullptr;
  if (scaled && scaledSize.x == size.x && scaledSize.y == size.y) return scaled;
  const URectCoords whole{0, 0, source->getWidth(), source->getHeight()};
  if (size.x == whole.right && size.y == whole.bottom) {
    replaceCounted(scaled, source);
  } else {
    auto* copy = new UDIBitmap(size, 24, nullptr);
    copy->copyFromBitmap(*source, whole, URectCoords{0, 0, size.x, size.y});
    replaceCounted(scaled, copy);
    copy->release();
  }
  scaledSize = UPoint(size.x, size.y);
  return scaled;
}

UCustomImage::UCustomImage(const URectCoords& frame, UBitmap* bitmap, int32_t type, const char* key)
    : UImage(frame, bitmap), holder(new UCustomImageHolder(bitmap)), key(key ? key : ""), type(type) {
  ISkinLookup::addDescriptionListener(this);
}

UCustomImage::UCustomImage(const UCustomImage& other)
    : UImage(other), IDescriptionListener(other), holder(other.holder), chosen(other.chosen), key(other.key),
      type(other.type) {
  // Both views now use one holder, so a file loaded into either changes the source for both.
  holder->addRef();
  if (chosen) chosen->addRef();
  ISkinLookup::addDescriptionListener(this);
}

UCustomImage::~UCustomImage() {
  ISkinLookup::removeDescriptionListener(this);
  cmRelease(chosen);
  holder->release();
}

bool UCustomImage::drawImage(const URectCoords& update) {
  (void)update;
  UBitmap* source = holder->getSource();
  if (!source) return false;
  const UPointCoords size =
      (type & kScaleToView) ? UPointCoords{getWidth(), getHeight()} : UPointCoords{source->getWidth(), source->getHeight()};
  UBitmap* shown = holder->getBitmap(size);
  if (!shown) return false;
  const URectCoords whole{0, 0, size.x, size.y};
  UDrawPort port(*this);
  port.drawBitmap(shown, whole, whole, getDrawMode());
  return true;
}

// Needs the parent chain, so it runs once the view is attached. A skin named Dark and a base view
// named Main give UCustomImage\Dark\Main; without a skin name that part is left out. Images
// without a key of their own under the same base view share one entry.
void UCustomImage::makeKey() {
  if (!key.empty()) return;
  key = kKeyRoot;
  ISkinLookup* skin = ISkinLookup::get();
  if (const char* skinName = skin ? skin->getSkinName() : nullptr) {
    key += '\\';
    key += skinName;
  }
  for (UView* v = getParent(); v; v = v->getParent())
    if (v->isKindOf("UBaseView")) {
      key += '\\';
      key += v->getName() ? v->getName() : "";
      break;
    }
}

void UCustomImage::attached(UView* parent) {
  UImage::attached(parent);
  makeKey();
  FDefaultPool* pool = FDefaultPool::instance();
  auto* stored = pool ? static_cast<FNPath*>(pool->getObject(key.c_str(), kPathName, "FNPath", 0)) : nullptr;
  if (!stored) return;
  // The settings keep the object; the loaded image keeps a path of its own.
  FNPath path(*stored);
  loadImage(path);
}

void UCustomImage::detached(UView* parent) {
  FDefaultPool* pool = FDefaultPool::instance();
  if (chosen && pool && !key.empty()) pool->setObject(key.c_str(), kPathName, new FNPath(*chosen), 0);
  UImage::detached(parent);
}

bool UCustomImage::loadImage(FPath& path) {
  CmRef<UDIBitmap> bitmap(new UDIBitmap(path, 24));
  // Tested before anything changes, so a file that does not load leaves the current picture and
  // path in place.
  if (bitmap->isMissing()) return false;
  holder->setSource(bitmap.get());
  // Made before the old path is released, in case the argument is that very object.
  auto* kept = new FNPath(path.fullText().text(), FPath::kFile);
  cmRelease(chosen);
  chosen = kept;
  return true;
}

// The path returned carries a reference the caller must release; null means nothing usable. Only
// the first object of a package counts, and it must be a file of a readable image type.
FPath* UCustomImage::imageFileOf(CmObject* data) {
  if (!data) return nullptr;
  CmObject* item = nullptr;
  if (data->isKindOf("FPath")) {
    item = data;
    // Matches the reference that getObject gives in the other branch, so one release is right for
    // both.
    item->addRef();
  } else if (data->isKindOf("UDataPackage")) {
    auto* package = static_cast<UDataPackage*>(data);
    if (package->count() < 1) return nullptr;
    if (package->at(0, "FPath") || package->at(0, "GSelection")) item = package->getObject(0, "FNPath");
    if (!item) item = package->getObject(0, "FPath");
  }
  auto* path = item && item->isKindOf("FPath") ? static_cast<FPath*>(item) : nullptr;
  if (path && path->isFile()) {
    std::vector<FFileType> readable;
    collectImageTypes(readable, false);
    const FFileType& type = path->getFileType();
    for (const FFileType& t : readable)
      if (t.matches(type)) return path;
  }
  cmRelease(item);
  return nullptr;
}

bool UCustomImage::dragEnter(const UPointCoords& where, CmObject* data) {
  (void)where;
  return CmRef<FPath>(imageFileOf(data)).get() != nullptr;
}

bool UCustomImage::dragOver(const UPointCoords& where, CmObject* data) {
  if (!CmRef<FPath>(imageFileOf(data))) return false;
  UView* window = getWindow();
  if (!window) return true;
  UPointCoords at = where;
  localToWindow(at);
  UView* under = window->findViewAt(at, true);
  // This view, another image or a frame may lie topmost under the mouse; a view of another kind on
  // top refuses the drop.
  return under == this || under->isKindOf("UImage") || under->isKindOf("UFrame");
}

int32_t UCustomImage::drop(const UPointCoords& where, CmObject* data) {
  (void)where;
  const CmRef<FPath> path(imageFileOf(data));
  if (!path || !loadImage(*path)) return 0;
  // loadImage only swaps the source, so the redraw has to be asked for here.
  invalidateAll();
  return kDropCopied;
}

void UCustomImage::descriptionChanged() {
  if (!key.empty())
    if (FDefaultPool* pool = FDefaultPool::instance())
      if (FDefaults* group = pool->getDefaults(key.c_str(), 0, false)) group->remove(kPathName);
  cmRelease(chosen);
  // Left null so that detached does not store the forgotten path again and the destructor does not
  // release it twice.
  chosen = nullptr;
  if (holder->getSource() == getBitmap()) return;
  holder->setSource(getBitmap());
  invalidateAll();
  redrawTarget(true);
}
