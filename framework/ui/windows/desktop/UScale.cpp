// Item positions, zoom and the zoom value's quadratic mapping.
#include "framework/ui/windows/desktop/UScale.h"

#include <algorithm>
#include <cmath>

#include "framework/core/FMessage.h"

namespace {

// Position along the value's range for a zoom: the square root of the zoom's share of its range.
double shareOf(double zoom, double low, double high) {
  // An empty or reversed range, such as the default 1 to 1, has no share to measure; equal limits
  // would divide by zero.
  if (high <= low) return 0.0;
  const double share = (zoom - low) / (high - low);
  // Inverse of the squaring in `update`: in a range of 1 to 5, zoom 2 has a share of 0.25 and sits
  // at 0.5. A negative share becomes 0, since its root would be NaN.
  return share <= 0 ? 0.0 : std::sqrt(share);
}

// Rounds toward zero. NaN and values outside int32_t are caught first, because casting them is
// undefined behaviour.
int32_t truncated(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}

}  // namespace

// `notify` is still false while the initial zoom is applied, so construction neither sets the
// zoom-changed flag nor announces anything.
UScale::UScale(double initial, double low, double high)
    : minZoom(low), maxZoom(high), zoomValue(new UIntValue(0, kValueRange)) {
  sizedItems.reserve(10);
  setZoom(initial);
  notify = true;
}

// The copy points at the same zoom value object, so it takes a reference of its own, which its
// destructor gives back.
UScale::UScale(const UScale& other)
    : CmObject(other), sizedItems(other.sizedItems), notify(other.notify), property1(other.property1),
      property2(other.property2), defaultSize(other.defaultSize), zoom(other.zoom), minZoom(other.minZoom),
      maxZoom(other.maxZoom), zoomValue(other.zoomValue), editListener(other.editListener), flags(other.flags) {
  zoomValue->addRef();
}

UScale::~UScale() {
  // Forget dependents and any change still queued for this scale.
  if (IDependencyHub* hub = getDependencyHub()) hub->removeDependent(this, nullptr);
  // A copy may keep the value alive after this scale is gone, so the value must not go on pointing
  // here. Another controller is left in place.
  if (zoomValue->getController() == this) zoomValue->setObject(nullptr, 0, false);
  zoomValue->release();
}

bool UScale::isEqual(const CmObject* other) const {
  if (!other || !other->isKindOf("UScale")) return false;
  const auto* scale = static_cast<const UScale*>(other);
  if (scale->minZoom != minZoom || scale->maxZoom != maxZoom || scale->zoom != zoom ||
      scale->defaultSize != defaultSize || scale->sizedItems.size() != sizedItems.size())
    return false;
  for (size_t i = 0; i < sizedItems.size(); ++i)
    if (sizedItems[i].key != scale->sizedItems[i].key || sizedItems[i].size != scale->sizedItems[i].size)
      return false;
  return true;
}

// Deferred, so that the zoom-changed flag lasts until the change has been delivered.
void UScale::announce() {
  if (notify) deferChanged(1);
}

void UScale::setZoom(double value) {
  // The inner `std::max` keeps the upper bound from falling below the lower one, which
  // `std::clamp` does not allow. A reversed range therefore gives `minZoom`.
  zoom = std::clamp(value, minZoom, std::max(minZoom, maxZoom));
  // The value follows without calling back into the scale.
  CmObject* owner = zoomValue->getController();
  // The old controller and tag are put back afterwards, as the controller need not be this scale.
  const int32_t tag = zoomValue->getTag();
  zoomValue->setObject(nullptr, tag, false);
  zoomValue->setNormalized(static_cast<float>(shareOf(zoom, minZoom, maxZoom)));
  zoomValue->setObject(owner, tag, false);
  if (notify) {
    flags |= kZoomChanged;
    announce();
  }
}

UIntValue* UScale::getZoomValue() {
  zoomValue->setObject(this, 0, false);
  return zoomValue;
}

void UScale::update(CmObject* changedObject, int32_t code) {
  (void)code;
  if (changedObject != zoomValue) return;
  // Half way along a range of 1 to 5 gives 1 + 4 * 0.5 * 0.5 = 2.
  const double a = zoomValue->getNormalized();
  const double next = minZoom + (maxZoom - minZoom) * a * a;
  if (next != zoom) setZoom(next);
}

void UScale::setZoomRange(double low, double high) {
  // The negated comparison also refuses NaN limits.
  if (!(low < high) || (low == minZoom && high == maxZoom)) return;
  minZoom = low;
  maxZoom = high;
  // Pulls the zoom into the new limits and moves the value to its new share, even when the zoom
  // itself stays the same.
  setZoom(zoom);
}

int32_t UScale::handleMessage(FMessage& message) {
  if (!message.isMessage("BeginEdit") && !message.isMessage("EndEdit")) return 0;
  // Edits of other values, or without a listener, stay unanswered. Otherwise the listener gets the
  // message with this scale added, and the answer is 1 whatever the listener returns.
  if (message.getObject("Value") != zoomValue || !editListener) return 0;
  message.setObject("Scale", this, false);
  editListener->handleMessage(message);
  return 1;
}

void UScale::setSendsEditMessages(bool state) { zoomValue->setSendsEditMessages(state); }

bool UScale::sendsEditMessages() const { return (zoomValue->getFlags() & UValue::kSendEditMessages) != 0; }

int32_t UScale::applyZoom(int32_t length) const {
  return (flags & kZoomed) ? truncated(length * zoom) : length;
}

void UScale::setDefaultSize(int32_t size) {
  defaultSize = size;
  announce();
}

// The stored size is unzoomed but the answer is zoomed: 20 set at zoom 1.5 reads back as 30 when
// `kZoomed` is set.
int32_t UScale::getDefaultSize() const { return applyZoom(defaultSize); }

size_t UScale::find(int32_t key) const {
  // Binary search, so the keys must stay in ascending order. The list's size stands for "not
  // found".
  auto it = std::lower_bound(sizedItems.begin(), sizedItems.end(), key,
                             [](const SizedItem& pair, int32_t k) { return pair.key < k; });
  if (it == sizedItems.end() || it->key != key) return sizedItems.size();
  return static_cast<size_t>(it - sizedItems.begin());
}

void UScale::setItemSize(int32_t key, int32_t size) {
  const size_t at = find(key);
  if (at < sizedItems.size()) {
    if (sizedItems[at].size == size) return;
    sizedItems[at].size = size;
    announce();
    return;
  }
  // A key without an entry counts as an inserted item: with keys 2 and 5, setting key 3 leaves 2,
  // 3 and 6. Shifting before inserting keeps the keys ascending and unique.
  auto it = std::upper_bound(sizedItems.begin(), sizedItems.end(), key,
                             [](int32_t k, const SizedItem& pair) { return k < pair.key; });
  // The new item pushes the later ones down by one.
  for (auto later = it; later != sizedItems.end(); ++later) later->key += 1;
  sizedItems.insert(it, SizedItem{key, size});
  announce();
}

void UScale::removeItem(int32_t key) {
  for (SizedItem& pair : sizedItems)
    if (pair.key > key) pair.key -= 1;
  const size_t at = find(key);
  if (at < sizedItems.size()) sizedItems.erase(sizedItems.begin() + static_cast<std::ptrdiff_t>(at));
}

void UScale::clearItemSizes() {
  sizedItems.clear();
  announce();
}

// The index is the place in the list of sized items, not an item number or key.
int32_t UScale::getSizedItemSize(int32_t index) const {
  if (index < 0 || index >= countSizedItems()) return 0;
  return applyZoom(sizedItems[static_cast<size_t>(index)].size);
}

bool UScale::getItemPosition(int32_t item, int32_t& position) const {
  // Sums unzoomed sizes in 64 bits and zooms only the total, so rounding does not add up from item
  // to item. With default size 20 and key 3 sized 50, item 4 starts at 2 * 20 + 50 + 20 = 110.
  int64_t sum = 0;
  int32_t counted = 0;  // items before `counted` are summed
  for (const SizedItem& pair : sizedItems) {
    const int32_t pairItem = pair.key - 1;
    if (pairItem >= item) break;
    sum += static_cast<int64_t>(pairItem - counted) * defaultSize + pair.size;
    counted = pairItem + 1;
  }
  if (item > counted) sum += static_cast<int64_t>(item - counted) * defaultSize;
  const double total = static_cast<double>(sum);
  position = (flags & kZoomed) ? truncated(total * zoom) : truncated(total);
  return true;
}

int32_t UScale::positionOf(int32_t item) const {
  int32_t position = 0;
  getItemPosition(item, position);
  return position;
}

bool UScale::getItemAt(int32_t position, int32_t& item) const {
  // The walk below works in unzoomed units, so the position is converted once here.
  if (flags & kZoomed) position = zoom != 0 ? truncated(position / zoom) : 0;
  // Items of no default size take no room: the offset into them is 0.
  auto plainOffset = [&](int64_t from) { return defaultSize ? static_cast<int32_t>((position - from) / defaultSize) : 0; };
  int64_t running = 0;
  int32_t count = 0;
  int32_t previousKey = 0;
  for (const SizedItem& pair : sizedItems) {
    // Each round covers the default-sized items before the pair, then the pair itself. With
    // default size 20 and key 3 sized 50, position 25 is item 1, 70 is item 2, and 95 leaves the
    // loop.
    const int64_t plainCount = pair.key - previousKey - 1;
    const int64_t plainEnd = running + plainCount * defaultSize;
    if (position < plainEnd) {
      item = count + plainOffset(running);
      return true;
    }
    running = plainEnd;
    count += static_cast<int32_t>(plainCount);
    if (position < running + pair.size) {
      item = count;
      return true;
    }
    running += pair.size;
    count += 1;
    previousKey = pair.key;
  }
  // Past the last sized item the result is still filled in, but not checked against an item count,
  // which the scale does not know.
  item = count + plainOffset(running);
  return false;
}

// These four use the zoom whether or not `kZoomed` is set, unlike `applyZoom`.
int32_t UScale::zoomed(double x) const { return truncated(x * zoom); }
int32_t UScale::zoomed(int32_t x) const { return truncated(x * zoom); }
int32_t UScale::unzoom(double x) const { return zoom != 0 ? truncated(x / zoom) : 0; }
int32_t UScale::unzoom(int32_t x) const { return zoom != 0 ? truncated(x / zoom) : 0; }

// --- UZoomValue -------------------------------------------------------------------------------

UZoomValue::UZoomValue(double low, double high) : UIntValue(0, UScale::kValueRange), minZoom(low), maxZoom(high) {}

void UZoomValue::setZoom(double x) {
  x = std::clamp(x, minZoom, std::max(minZoom, maxZoom));
  if (x == zoom) return;
  zoom = x;
  const double d = shareOf(x, minZoom, maxZoom);
  // Written directly, because going through `setValue` would recompute the zoom from the rounded
  // number: 1.5 in a range of 1 to 5 is stored as 3535, which maps back to about 1.49985.
  value = clamp(minimum + truncated(d * (static_cast<double>(maximum) - minimum)));
  changed(1);
}

void UZoomValue::setValue(int32_t number) {
  number = clamp(number);
  // The same number again keeps the exact zoom that `setZoom` stored.
  if (number == value) return;
  value = number;
  const double d = maximum == minimum ? 0.0 : (static_cast<double>(value) - minimum) / (maximum - minimum);
  zoom = minZoom + (maxZoom - minZoom) * d * d;
  changed(1);
}

void UZoomValue::setZoomRange(double low, double high) {
  if (!(low < high)) return;
  minZoom = low;
  maxZoom = high;
  // A zoom still inside the limits is kept while the number moves: zoom 2 is 5000 in a range of 1
  // to 5, but 2500 in 1 to 17.
  zoom = std::clamp(zoom, minZoom, maxZoom);
  const double d = shareOf(zoom, minZoom, maxZoom);
  value = clamp(minimum + truncated(d * (static_cast<double>(maximum) - minimum)));
  changed(1);
}
