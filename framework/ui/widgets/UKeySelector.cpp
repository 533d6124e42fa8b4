// Type-ahead: the prefix, its search over the client's items and its one-second life.
#include "framework/ui/widgets/UKeySelector.h"

#include "framework/core/FMessage.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace {

constexpr int32_t kKeySelectorGrowStep = 128;

uint8_t keySelectorLowerAscii(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// Printable Latin-1: not a control character of either half.
bool keySelectorPrintable(uint8_t c) { return c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0); }

// The key's Latin-1 character as the UTF-8 bytes names are compared in, ASCII letters lower-cased.
int32_t keySelectorEncode(uint8_t c, uint8_t out[2]) {
  if (c < 0x80) {
    out[0] = keySelectorLowerAscii(c);
    return 1;
  }
  out[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
  out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
  return 2;
}

}  // namespace

UKeySelector::UKeySelector(KeySelectorClient* client) : client(client) { prefix.setGrowStep(kKeySelectorGrowStep); }

UKeySelector::UKeySelector(const UKeySelector& other) : CmObject(other), client(other.client), prefix(other.prefix) {
  prefix.setGrowStep(kKeySelectorGrowStep);
  // A copy made while collecting forgets its prefix on the same schedule as the original.
  if (other.isCollecting()) startCollecting(other.startTicks);
}

UKeySelector::~UKeySelector() {
  if (isCollecting() && UController::instance) UController::instance->removeIdleReceiver(this);
}

uint32_t UKeySelector::currentTicks() {
  const uint32_t now = UController::instance ? UController::instance->getTickCount() : plat::ui::tickCount();
  return now == kIdleTicks ? now - 1 : now;
}

void UKeySelector::startCollecting(uint32_t now) {
  if (!isCollecting() && UController::instance) UController::instance->addIdleReceiver(this);
  startTicks = now;
}

void UKeySelector::endCollecting() {
  if (isCollecting() && UController::instance) UController::instance->removeIdleReceiver(this);
  prefix.clear();
  startTicks = kIdleTicks;
}

bool UKeySelector::matches(const char* name, const uint8_t* typed, int32_t typedLength) const {
  if (!name) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(name);
  const int32_t n = prefix.getSize();
  const uint8_t* own = prefix.getData();
  for (int32_t i = 0; i < n; ++i) {
    if (bytes[i] == 0 || keySelectorLowerAscii(bytes[i]) != own[i]) return false;
  }
  for (int32_t i = 0; i < typedLength; ++i) {
    if (bytes[n + i] == 0 || keySelectorLowerAscii(bytes[n + i]) != typed[i]) return false;
  }
  return true;
}

bool UKeySelector::keyDown(const UKeyCode& key) {
  const bool plain = (key.modifiers & ~UKeyCode::kShift) == 0;
  if (!plain || !client || !keySelectorPrintable(key.character)) {
    if (isCollecting()) endCollecting();
    return false;
  }
  const uint32_t now = currentTicks();
  // A prefix whose idle round has not come yet is just as old.
  if (isCollecting() && now - startTicks > kPrefixLifeMs) endCollecting();

  uint8_t typed[2];
  const int32_t typedLength = keySelectorEncode(key.character, typed);
  int32_t start = -1;
  KeySelectorCursor* cursor = nullptr;
  const char* name = client->firstItem(start, cursor);
  if (!name) return false;

  int32_t index = start;
  if (prefix.getSize() == 0) {
    name = client->nextItem(index, cursor);
    if (index == start) {
      client->selectItem(-1, cursor);
      return false;
    }
  }
  for (;;) {
    if (matches(name, typed, typedLength)) {
      startCollecting(now);
      prefix.append(typed, typedLength);
      client->selectItem(index == start ? -1 : index, cursor);
      return true;
    }
    name = client->nextItem(index, cursor);
    if (index == start) break;
  }
  client->selectItem(-1, cursor);
  return false;
}

int32_t UKeySelector::handleMessage(FMessage& message) {
  if (!message.isMessage("Idle")) return 0;
  if (isCollecting() && currentTicks() - startTicks <= kPrefixLifeMs) return 1;
  endCollecting();
  // Also when nothing was being collected: a selector on the list without a prefix leaves it.
  if (UController::instance) UController::instance->removeIdleReceiver(this);
  return 1;
}
