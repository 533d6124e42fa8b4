// The colour selector, the framework's colour dialog, and the colour dialog it gives the window
// layer on a display.
#include "framework/ui/widgets/UColorSelector.h"

#include <algorithm>
#include <new>

#include "framework/core/FInitializer.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controls/USlider.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/windows/controls/UValueBox.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColorCell.h"
#include "framework/ui/widgets/UDisplayDialogHooks.h"
#include "framework/ui/widgets/UFrame.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Window.h"

namespace {

const char* dialogText(const char* key) { return ITranslator::get().translate(key); }

// The full scale of a 16-bit channel: 0xFF00 on true-colour displays.
int32_t fullScale() { return UColor::named(UColor::kWhite).getRed(); }

// The largest channel serves as the brightness that the "Value" row shows; the scaling in update()
// divides by it.
int32_t maxChannel(const UColor& c) { return std::max({c.getRed(), c.getGreen(), c.getBlue()}); }

// A channel of 0-255 as a 16-bit channel.
uint16_t widened(int32_t byte) { return static_cast<uint16_t>(static_cast<double>(byte) * fullScale() / 255.0 + 0.5); }

// Reverses widened() with rounding: at a full scale of 0xFF00, 0x8000 gives 128, and widened(128)
// gives 0x8000 again.
int32_t narrowedRounded(int32_t channel) { return static_cast<int32_t>(channel * 255.0 / fullScale() + 0.5); }

// Black has no hue to scale and its largest channel of 0 would be a zero divisor, so white takes
// its place as the base colour.
UColor whiteForBlack(const UColor& c) {
  return maxChannel(c) == 0 ? UColor::named(UColor::kWhite) : c;
}

// Yields null when there is no defaults pool, so callers test the result before they use the
// group. Readers pass false for create, writers true.
FDefaults* selectorDefaults(bool create) {
  FDefaultPool* pool = FDefaultPool::instance();
  return pool ? pool->getDefaults(UColorSelector::kSettingsGroup, 0, create) : nullptr;
}

bool storeFirstLocation() {
  UColorSelector::prepareSettings();
  return true;
}
const FInitializer colorSelectorLocation(&storeFirstLocation, "UColorSelector");

// On a display the framework's dialog is the window layer's colour dialog.
UDisplayDialogHooks colorDialogHooks([](bool install) {
  // The null provider on removal matters as much as the install: it stops the window layer from
  // calling into this dialog once the hooks are withdrawn.
  plat::ui::setColorDialogProvider(install ? &UColorSelector::runColorDialogProvider : nullptr);
});

}  // namespace

// --- Selector ------------------------------------------------------------------------------------

UColorSelector::UColorSelector(bool useNativeDialog)
    : color(UColor::named(UColor::kBlack)), useNativeDialog(useNativeDialog ? 1 : 0) {}

UColorSelector::UColorSelector(const UColor& color, bool useNativeDialog)
    : color(color), useNativeDialog(useNativeDialog ? 1 : 0) {
  changed(1);
}

// The colour is stored before dependents are told, so they read the new one through getColor().
// Setting an equal colour still notifies.
void UColorSelector::setColor(const UColor& newColor) {
  color = newColor;
  changed(1);
}

bool UColorSelector::run() { return useNativeDialog ? runNativeDialog() : runDialog(); }

bool UColorSelector::runDialog() {
  // Cleared for each run, or an OK from an earlier run would make a cancelled one report success.
  applied = false;
  auto* dialog = new (std::nothrow)
      UColorSelectorDialog(URectCoords{0, 0, UColorSelectorDialog::kWidth, UColorSelectorDialog::kHeight}, this);
  if (!dialog) return false;
  // The dialog writes straight into this selector through setColor() and noteApplied(), so colour
  // and flag are final when the modal run returns and the dialog can be released before the flag
  // is read.
  dialog->runModal();
  dialog->release();
  // Cancel after Apply keeps what Apply set: that counts as chosen.
  return applied;
}

// One array for the whole process, made on first use with zeros in it; the reference lets
// runNativeDialog() read it and write it back in place.
std::array<uint32_t, UColorSelector::kCustomColorCount>& UColorSelector::customColors() {
  static std::array<uint32_t, kCustomColorCount> colors{};
  return colors;
}

bool UColorSelector::runNativeDialog() {
  plat::ui::ColorDialogRequest request;
  if (UDesktop* desktop = UDesktop::getDesktop()) {
    // The front window of the modal plane goes first, so a colour dialog opened from a modal
    // dialog is owned by that dialog and not by the document behind it. With neither window the
    // request keeps its default owner.
    UWindow* front = desktop->getModalPlaneFront();
    if (!front) front = desktop->getFrontDocument();
    if (front) request.owner = front->getHandle();
  }
  const double scale = 255.0 / fullScale();
  UColor start;
  // These raw channels hold 0-255 and not the usual 16-bit range; start is only a carrier for the
  // packing below. At a full scale of 0xFF00 a channel of 0x8000 becomes 128.
  start.setRaw(static_cast<uint16_t>(color.getRed() * scale), static_cast<uint16_t>(color.getGreen() * scale),
               static_cast<uint16_t>(color.getBlue() * scale));
  // Packs red into the low byte, then green, then blue: red 255, green 128, blue 0 gives
  // 0x000080FF.
  request.initial = static_cast<uint32_t>(start.getRed()) | (static_cast<uint32_t>(start.getGreen()) << 8) |
                    (static_cast<uint32_t>(start.getBlue()) << 16);
  request.custom.assign(customColors().begin(), customColors().end());
  const plat::ui::ColorDialogResult answer = plat::ui::chooseColor(request);
  // Copied back before the acceptance test, so custom colours the user defined survive a cancelled
  // dialog. The double bound copes with an answer that holds more or fewer entries than the array.
  for (size_t i = 0; i < answer.custom.size() && i < customColors().size(); ++i) customColors()[i] = answer.custom[i];
  if (!answer.accepted) return false;
  color.fromColorRef(answer.color);
  changed(1);
  return true;
}

void UColorSelector::prepareSettings() {
  // Only an empty group is filled, so a location stored by an earlier run is not overwritten by
  // the default.
  if (FDefaults* group = selectorDefaults(true); group && group->isEmpty())
    group->setObject(kLocationKey, new UPoint(kDefaultLocation, kDefaultLocation));
}

UPointCoords UColorSelector::dialogLocation() {
  UPointCoords where{kDefaultLocation, kDefaultLocation};
  if (FDefaults* group = selectorDefaults(false)) {
    // A missing entry or one of another type fails the cast and leaves the default location in
    // place.
    if (auto* stored = dynamic_cast<UPoint*>(group->getObject(kLocationKey, "UPoint"))) where = *stored;
  }
  UDesktop* desktop = UDesktop::getDesktop();
  if (!desktop) return where;
  // A location from a larger or a removed screen would open the dialog out of reach.
  URectCoords rect{where.x, where.y, where.x + UColorSelectorDialog::kWidth, where.y + UColorSelectorDialog::kHeight};
  // When the desktop cannot place the rectangle, it is clamped to the primary monitor by hand.
  if (!desktop->moveRectOntoMonitor(where, rect, 0)) {
    URectCoords monitor{};
    desktop->getMonitorRect(desktop->getPrimaryMonitorIndex(), monitor, true);
    // The outer max makes the left edge win if the monitor is narrower than the dialog. For a
    // monitor from 0 to 1920 and a dialog 400 wide, a left of 2000 becomes 1520. The top edge
    // follows the same rule.
    const int32_t x = std::max(monitor.left, std::min(rect.left, monitor.right - rect.width()));
    const int32_t y = std::max(monitor.top, std::min(rect.top, monitor.bottom - rect.height()));
    rect = URectCoords{x, y, x + rect.width(), y + rect.height()};
  }
  return UPointCoords{rect.left, rect.top};
}

plat::ui::ColorDialogResult UColorSelector::runColorDialogProvider(const plat::ui::ColorDialogRequest& request) {
  plat::ui::ColorDialogResult result;
  // The result starts as an echo of the request, so a cancelled or failed dialog hands back the
  // initial colour with accepted still unset by this code.
  result.color = request.initial;
  result.custom = request.custom;
  UColor start;
  start.fromColorRef(request.initial);
  // A temporary selector receives the edits. It lives on the stack past the modal run, which the
  // dialog needs because it holds only a plain pointer to it.
  UColorSelector selector(start, false);
  auto* dialog = new (std::nothrow)
      UColorSelectorDialog(URectCoords{0, 0, UColorSelectorDialog::kWidth, UColorSelectorDialog::kHeight}, &selector);
  if (!dialog) return result;
  dialog->placeAt(dialogLocation());
  dialog->runModal();
  UPointCoords closedAt{};
  // The position has to be read before the release, which may destroy the dialog. It is stored
  // below whether or not a colour was accepted.
  dialog->getPosition(closedAt);
  dialog->release();
  if (FDefaults* group = selectorDefaults(true)) group->setObject(kLocationKey, new UPoint(closedAt));
  result.accepted = selector.applied;
  if (result.accepted) result.color = selector.color.toColorRef();
  return result;
}

// --- Dialog --------------------------------------------------------------------------------------

UColorSelectorDialog::UColorSelectorDialog(const URectCoords& frame, UColorSelector* selector)
    : UModalDialog(frame, kDialogStyle, dialogText("Color Selector")), selector(selector) {
  // The order is fixed: showColor() writes to the values and the preview that build() creates.
  build();
  showColor(selector ? selector->getColor() : UColor::named(UColor::kBlack));
}

// Gives back the references on the value objects only. The level box and the preview belong to the
// view tree and must not be released here.
UColorSelectorDialog::~UColorSelectorDialog() {
  cmRelease(standard);
  cmRelease(level);
  cmRelease(levelSlider);
  for (UIntValue*& channel : channels) cmRelease(channel);
  cmRelease(colorValue);
}

// Call this before runModal(), as the flags set here decide where the run opens the dialog.
void UColorSelectorDialog::placeAt(const UPointCoords& where) {
  setPosition(where);
  // Neither centred by the run nor moved to a stored window state when it opens.
  setStateApplied(true);
  positionRestored = true;
}

void UColorSelectorDialog::build() {
  UScheme* scheme = getScheme();
  const int32_t m = scheme->getMetric(UScheme::kMargin);
  const int32_t f = scheme->getMetric(UScheme::kDataFieldHeight);
  const int32_t bh = scheme->getMetric(UScheme::kButtonHeight);
  const int32_t bw = scheme->getMetric(UScheme::kButtonWidth);
  const int32_t w = getFrame().width(), h = getFrame().height();

  // Makes a value limited to 0..maximum and ties it to this dialog under a tag; update() tells its
  // senders apart by that tag alone.
  auto value = [this](int32_t maximum, int32_t tag) {
    auto* made = new UIntValue(0, maximum);
    made->setObject(this, tag, false);
    return made;
  };
  standard = value(UColorCellArray::kCellCount - 1, kStandardTag);
  level = value(255, kValueBoxTag);
  // The "Value" row has separate values for box and slider, and update() copies one to the other.
  // In each colour row box and slider share a single value, so no copying is needed there.
  levelSlider = value(255, kValueSliderTag);
  // The three channels can share one tag because the handler rereads all of them whichever one
  // changed.
  for (UIntValue*& channel : channels) channel = value(255, kChannelTag);
  colorValue = new UColorValue;
  colorValue->setObject(this, kTextTag, false);

  // The bottom edge leaves room for the button row plus a margin above and below it.
  auto* box = new UFrame(URectCoords{m, m, w - m, h - 2 * m - bh}, UFrame::kGroupFrame);
  box->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
  addSubview(box);
  const int32_t wf = box->getFrame().width(), hf = box->getFrame().height();

  box->addSubview(new ULabel(URectCoords{m, m, m + 1, m + f}, dialogText("Standard Colors"), ULabel::kLeft,
                             ULabel::kSizeToText));
  box->addSubview(new UColorCellArray(URectCoords{m, m + f, wf - m, m + 3 * f}, standard));

  const char* rows[] = {"Value", "Red", "Green", "Blue"};
  for (int32_t row = 0; row < 4; ++row) {
    // Slots of one margin plus one field height: with 8 and 20 the rows start at 84, 112, 140 and
    // 168, and the preview takes the next slot, 7 * 28 = 196.
    const int32_t top = (3 + row) * (m + f);
    box->addSubview(row == 0 ? new ULabel(URectCoords{m, top, m + 1, top + f}, dialogText(rows[row]), ULabel::kLeft,
                                          ULabel::kSizeToText)
                             : new ULabel(URectCoords{m, top, m + 50, top + f}, dialogText(rows[row]), ULabel::kLeft, 0));
    const int32_t fieldTop = top + 6 - m;
    UIntValue* boxValue = row == 0 ? level : channels[row - 1];
    UIntValue* sliderValue = row == 0 ? levelSlider : channels[row - 1];
    auto* field = new UValueBox(URectCoords{55, fieldTop, 110, fieldTop + f}, 0, boxValue, nullptr);
    box->addSubview(field);
    if (row == 0) levelBox = field;
    auto* slider = new USlider(URectCoords{110, fieldTop, wf - m, fieldTop + f}, USlider::kFramed, sliderValue);
    slider->setAttachment(kAttachLeft | kAttachTop | kAttachRight);
    box->addSubview(slider);
  }

  const int32_t previewLeft = m + (wf - 100) / 2, previewTop = 7 * (m + f);
  auto* previewFrame =
      new UFrame(URectCoords{previewLeft, previewTop, previewLeft + 100, previewTop + 50}, UFrame::kGroupFrame);
  // Inset by 3 on each side of the 100 by 50 frame, so the swatch does not cover the group frame.
  preview = new UColorCell(URectCoords{3, 3, 97, 47}, UColor::named(UColor::kBlack), 0);
  previewFrame->addSubview(preview);
  box->addSubview(previewFrame);

  addSubview(new UTextEdit(URectCoords{wf - bw - m, hf - bh - m, wf - m, hf - m}, 3, colorValue, nullptr));

  // Cancel in the corner, OK and Apply each a button and a margin to the left of the one before.
  const struct {
    const char* title;
    int32_t tag;
    int32_t slot;
  } buttons[] = {{"Apply", kApplyTag, 2}, {"OK", kOkTag, 1}, {"Cancel", kCancelTag, 0}};
  for (const auto& b : buttons) {
    // With a width of 400, a margin of 8 and buttons 80 wide, the right edges are 392 for Cancel,
    // 304 for OK and 216 for Apply.
    const int32_t right = w - m - b.slot * (bw + m);
    UControl* button = addTextButton(URectCoords{right - bw, h - m - bh, right, h - m}, dialogText(b.title), b.tag,
                                     kAttachRight | kAttachBottom);
    if (button && b.tag == kOkTag) setDefaultButton(button);
  }
}

// Rebuilds the colour from the 8-bit rows, so finer steps are lost: 0x80FF is shown as 129 and
// comes back as 0x8100. OK and Apply hand over this rounded colour.
UColor UColorSelectorDialog::shownColor() const {
  return UColor(widened(channels[0]->getValue()), widened(channels[1]->getValue()), widened(channels[2]->getValue()));
}

void UColorSelectorDialog::showPreview(const UColor& color) {
  if (preview) preview->setColor(color);
  colorValue->setColor(color);
}

void UColorSelectorDialog::showColor(const UColor& color) {
  const int32_t scale = fullScale();
  // The level is truncated while the channels below are rounded: grey 0x80FF gives level 128 but
  // channels of 129.
  level->setValue(static_cast<int32_t>(static_cast<int64_t>(maxChannel(color)) * 255 / scale));
  levelSlider->setValue(level->getValue());
  channels[0]->setValue(narrowedRounded(color.getRed()));
  channels[1]->setValue(narrowedRounded(color.getGreen()));
  channels[2]->setValue(narrowedRounded(color.getBlue()));
  showPreview(color);
  // The base keeps the full 16-bit colour, so later moves of the level scale from it and not from
  // the rounded rows.
  baseColor = whiteForBlack(color);
}

void UColorSelectorDialog::update(CmObject* changedObject, int32_t code) {
  auto* value = dynamic_cast<UValue*>(changedObject);
  // Changes from anything but a value object are left to the base dialog; a value with an unknown
  // tag is ignored by the switch.
  if (!value) {
    UModalDialog::update(changedObject, code);
    return;
  }
  switch (value->getTag()) {
    case kStandardTag:
      // The number of the chosen cell is used directly as the index of a named colour.
      showColor(UColor::named(standard->getValue()));
      break;
    case kValueSliderTag:
    case kValueBoxTag: {
      if (value->getTag() == kValueSliderTag)
        level->setValue(levelSlider->getValue());
      else
        levelSlider->setValue(level->getValue());
      // Scaling the base colour keeps its hue: after black, whose base is white, greys.
      const int32_t top = maxChannel(baseColor);
      // The factor turns a 16-bit base channel into a 0-255 row value. With base red 0xFF00, green
      // 0x8000 and level 128, red becomes 128 and green 64.
      const double k = top == 0 ? 0.0 : static_cast<double>(level->getValue()) / top;
      channels[0]->setValue(static_cast<int32_t>(k * baseColor.getRed() + 0.5));
      channels[1]->setValue(static_cast<int32_t>(k * baseColor.getGreen() + 0.5));
      channels[2]->setValue(static_cast<int32_t>(k * baseColor.getBlue() + 0.5));
      // The base colour stays untouched here, so a level dragged to 0 and back up restores the
      // original hue.
      showPreview(shownColor());
      break;
    }
    case kChannelTag: {
      const UColor c = shownColor();
      showPreview(c);
      // An edited channel defines a new hue, so the base moves with it and the level follows the
      // largest channel.
      baseColor = whiteForBlack(c);
      level->setValue(narrowedRounded(maxChannel(c)));
      levelSlider->setValue(level->getValue());
      break;
    }
    case kTextTag: {
      UColor c;
      colorValue->getColor(c);
      showColor(c);
      break;
    }
    case kOkTag:
    case kApplyTag:
      if (selector) {
        // The colour is set, and dependents told, on OK and Apply alike; the applied flag then
        // makes the run report success. Only OK goes on to close the dialog.
        selector->setColor(shownColor());
        selector->noteApplied();
      }
      if (value->getTag() == kOkTag) close();
      break;
    case kCancelTag:
      close();
      break;
    default:
      break;
  }
}
