/*
 * Answers a DXi host's questions about one MIDI channel by turning them into the instrument's VST
 * MIDI program opcodes. The constructor scans the programs once and records the distinct banks
 * with a category for each. Later calls go back to the instrument, mostly through findProgram, so
 * patch and note names follow what it answers at that moment while the banks stay as first found.
 * Names go out as DxiNameList objects, which hold their own copies of the text and live by their
 * reference count.
 */
#include "dxi/DxiMidiNames.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "dxi/DxiVstHost.h"
#include "platform/vst/VstTypes.h"

namespace {
// Cuts the text to fit and always terminates it when there is room for a byte: "Piano" into 4
// bytes becomes "Pia". A length of zero or less leaves the buffer untouched.
void copyOut(const std::string& text, char* buffer, int32_t length) {
  if (length <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

// The unsigned casts turn negative numbers into huge ones, so one comparison checks both ends of
// the range; -1 alone is let through.
bool badBankOrPatch(int32_t bank, int32_t patch) {
  return (static_cast<uint32_t>(bank) >= 0x4000 && bank != -1) || (static_cast<uint32_t>(patch) >= 128 && patch != -1);
}
}  // namespace

int32_t dxiBankNumber(uint8_t msb, uint8_t lsb) {
  if (msb == 255 && lsb == 255) return -1;
  // A missing half counts as zero: bytes 255 and 5 give bank 5, 1 and 255 give 128, 1 and 2 give
  // 130.
  if (msb == 255) return lsb & 0x7F;
  if (lsb == 255) return (msb & 0x7F) << 7;
  return (msb & 0x7F) << 7 | (lsb & 0x7F);
}

// --- lists

DxiNameList::DxiNameList(std::string name, int32_t maximum) : listName(std::move(name)), max(maximum) {}

HRESULT DxiNameList::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!isEqualGUID(iid, IID_IUnknown) && !isEqualGUID(iid, IID_IDxiNameList) && !isEqualGUID(iid, IID_IDxiNameList2))
    return E_NOINTERFACE;
  *object = static_cast<IDxiNameList*>(this);
  addRef();
  return S_OK;
}

uint32_t DxiNameList::release() { return refs.release(this); }

HRESULT DxiNameList::name(char* buffer, int32_t length) {
  if (!buffer) return E_POINTER;
  copyOut(listName, buffer, length);
  return S_OK;
}

HRESULT DxiNameList::maximum(int32_t* out) {
  if (!out) return E_POINTER;
  *out = max;
  return S_OK;
}

HRESULT DxiNameList::entryName(int32_t index, char* buffer, int32_t length) {
  if (!buffer || length < 0) return E_POINTER;
  if (index < 0 || index >= max) return E_INVALIDARG;
  // An index in range but without an entry succeeds with an empty string; findEntry is the call
  // that tells the two cases apart.
  const auto it = entries.find(index);
  copyOut(it == entries.end() ? std::string() : it->second, buffer, length);
  return S_OK;
}

HRESULT DxiNameList::entryCount(int32_t* count) {
  if (!count) return E_POINTER;
  *count = static_cast<int32_t>(entries.size());
  return S_OK;
}

HRESULT DxiNameList::findEntry(int32_t index, char* buffer, int32_t length) {
  if (!buffer || length < 0) return E_POINTER;
  const auto it = entries.find(index);
  if (it == entries.end()) return S_FALSE;
  // A length of zero just asks whether the entry exists.
  if (length > 0) copyOut(it->second, buffer, length);
  return S_OK;
}

// --- one channel's names

DxiMidiNames::DxiMidiNames(int32_t channel, DxiVstHost* host, const uint8_t* displayFlags)
    : midiChannel(channel), host(host), flags(displayFlags) {
  plat::com::serverObjectCreated();
  const int32_t n = programCount();
  for (int32_t i = 0; i < n; ++i) {
    MidiProgramName p{};
    if (!programName(i, p)) continue;
    const int32_t bank = dxiBankNumber(static_cast<uint8_t>(p.midiBankMsb), static_cast<uint8_t>(p.midiBankLsb));
    // Repeated banks are dropped, so bankList keeps the order of first appearance. Both lists grow
    // together here, and patchNames relies on their sharing an index.
    if (bank == -1 || std::find(bankList.begin(), bankList.end(), bank) != bankList.end()) continue;
    bankList.push_back(bank);
    categoryList.push_back(p.parentCategoryIndex);
  }
}

DxiMidiNames::~DxiMidiNames() {
  if (nrpn) nrpn->release();
  plat::com::serverObjectDestroyed();
}

HRESULT DxiMidiNames::queryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!isEqualGUID(iid, IID_IUnknown) && !isEqualGUID(iid, IID_IDxiMidiNames)) return E_NOINTERFACE;
  *object = static_cast<IDxiMidiNames*>(this);
  addRef();
  return S_OK;
}

uint32_t DxiMidiNames::release() { return refs.release(this); }

int32_t DxiMidiNames::programCount() {
  MidiProgramName p{};
  p.thisProgramIndex = 0;
  // The opcode's return value is the number of programs, whichever valid index is asked for; an
  // instrument without the interface gives 0 and the loops over programs do nothing.
  return static_cast<int32_t>(host->dispatch(effGetMidiProgramName, midiChannel, 0, &p));
}

bool DxiMidiNames::programName(int32_t index, MidiProgramName& out) {
  out = MidiProgramName{};
  out.thisProgramIndex = index;
  const bool answered = host->dispatch(effGetMidiProgramName, midiChannel, 0, &out) != 0;
  // The instrument may have filled the whole field, so the end is forced before the name is read
  // as a string.
  out.name[kVstMaxNameLen - 1] = 0;
  return answered;
}

int32_t DxiMidiNames::findProgram(int32_t bank, int32_t patch) {
  const int32_t n = programCount();
  for (int32_t i = 0; i < n; ++i) {
    MidiProgramName p{};
    if (!programName(i, p) || static_cast<uint8_t>(p.midiProgram) != patch) continue;
    // Without any known bank the patch number alone decides; otherwise the first program matching
    // both wins. A patch of -1 never matches, because midiProgram is compared as an unsigned byte.
    if (bankList.empty()) return i;
    if (dxiBankNumber(static_cast<uint8_t>(p.midiBankMsb), static_cast<uint8_t>(p.midiBankLsb)) == bank) return i;
  }
  return -1;
}

std::string DxiMidiNames::effectName() {
  char text[256] = {};
  host->dispatch(effGetEffectName, 0, 0, text);
  text[sizeof text - 1] = 0;
  return text;
}

bool DxiMidiNames::categoryName(int32_t category, std::string& out) {
  if (category < 0) return false;
  MidiProgramCategory c{};
  c.thisCategoryIndex = category;
  if (host->dispatch(effGetMidiProgramCategory, midiChannel, 0, &c) == 0) return false;
  c.name[kVstMaxNameLen - 1] = 0;
  out = c.name;
  return true;
}

HRESULT DxiMidiNames::newList(const char* suffix, int32_t maximum, IDxiNameList** list, DxiNameList** made) {
  if (!list) return E_POINTER;
  auto* l = new (std::nothrow) DxiNameList(effectName() + suffix, maximum);
  *list = l;
  // The second pointer is the same object without a reference of its own, for callers that still
  // fill the list.
  if (made) *made = l;
  return l ? S_OK : E_OUTOFMEMORY;
}

HRESULT DxiMidiNames::name(char* buffer, int32_t length) {
  if (!buffer) return E_POINTER;
  copyOut(effectName() + " (" + std::to_string(midiChannel + 1) + ")", buffer, length);
  return S_OK;
}

HRESULT DxiMidiNames::banks(int32_t** list, int32_t* count) {
  if (!list || !count) return E_POINTER;
  const size_t n = bankList.empty() ? 1 : bankList.size();
  auto* out = static_cast<int32_t*>(CoTaskMemAlloc(n * sizeof(int32_t)));
  if (!out) return E_OUTOFMEMORY;
  // An instrument that names no bank still shows one, bank 0, and findProgram then ignores the
  // bank number. The array comes from the COM task allocator because the caller frees it.
  if (bankList.empty())
    out[0] = 0;
  else
    std::copy(bankList.begin(), bankList.end(), out);
  *list = out;
  *count = static_cast<int32_t>(n);
  return S_OK;
}

HRESULT DxiMidiNames::isDrumPatch(int32_t bank, int32_t patch) {
  if (badBankOrPatch(bank, patch)) return E_INVALIDARG;
  const int32_t program = findProgram(bank, patch);
  MidiProgramName p{};
  if (program < 0 || !programName(program, p) || p.parentCategoryIndex < 0) return S_FALSE;
  std::string category;
  if (!categoryName(p.parentCategoryIndex, category)) return S_FALSE;
  std::transform(category.begin(), category.end(), category.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The whole category name must match, in any case: "Drums" and "DRUMS" do, "Drum Kits" does not.
  return category == "drums" ? S_OK : S_FALSE;
}

HRESULT DxiMidiNames::hasNoteNames(int32_t bank, int32_t patch) {
  if (badBankOrPatch(bank, patch)) return E_INVALIDARG;
  // The range check above caps patch at 127 and this one excludes -1, so the index stays within
  // the 128 flags. An unset flag also spares the search through programs and keys.
  if (patch < 0 || !flags || !flags[patch]) return 0;
  const int32_t program = findProgram(bank, patch);
  if (program < 0) return 0;
  for (int32_t key = 0; key < 128; ++key) {
    MidiKeyName k{};
    k.thisProgramIndex = program;
    k.thisKeyNumber = key;
    if (host->dispatch(effGetMidiKeyName, midiChannel, 0, &k)) return 1;
  }
  return 0;
}

HRESULT DxiMidiNames::patchNames(int32_t bank, IDxiNameList** list) {
  if (static_cast<uint32_t>(bank) >= 0x4000) return E_INVALIDARG;
  DxiNameList* made = nullptr;
  const HRESULT r = newList(" Patches", 128, list, &made);
  if (FAILED(r)) return r;
  if (!bankList.empty()) {
    const auto it = std::find(bankList.begin(), bankList.end(), bank);
    // A bank that is not in the list takes its title from the first bank's category.
    const size_t at = it == bankList.end() ? 0 : static_cast<size_t>(it - bankList.begin());
    std::string category;
    if (categoryName(categoryList[at], category) && !category.empty()) made->setName(category);
  }
  // Each patch searches the programs anew. A patch without a program gets no entry, so findEntry
  // reports it as absent.
  for (int32_t patch = 0; patch < 128; ++patch) {
    const int32_t program = findProgram(bank, patch);
    MidiProgramName p{};
    if (program >= 0 && programName(program, p)) made->setEntry(patch, p.name);
  }
  return S_OK;
}

HRESULT DxiMidiNames::noteNames(int32_t bank, int32_t patch, IDxiNameList** list) {
  if (static_cast<uint32_t>(bank) >= 0x4000) return E_INVALIDARG;
  DxiNameList* made = nullptr;
  const HRESULT r = newList(" Notes", 128, list, &made);
  if (FAILED(r)) return r;
  const int32_t program = findProgram(bank, patch);
  for (int32_t key = 0; key < 128; ++key) {
    MidiKeyName k{};
    k.thisProgramIndex = program;
    k.thisKeyNumber = key;
    if (!host->dispatch(effGetMidiKeyName, midiChannel, 0, &k)) continue;
    k.keyName[kVstMaxNameLen - 1] = 0;
    made->setEntry(key, k.keyName);
  }
  return S_OK;
}

// These lists get a title and a limit but no entries, so entryName answers empty strings.
HRESULT DxiMidiNames::controllerNames(IDxiNameList** list) { return newList(" Controller", 128, list); }
HRESULT DxiMidiNames::rpnNames(IDxiNameList** list) { return newList(" RPNs", 0x3FFF, list); }

HRESULT DxiMidiNames::nrpnNames(IDxiNameList** list) {
  if (!list) return E_POINTER;
  if (!nrpn) {
    IDxiNameList* made = nullptr;
    // The first reference stays with this object until its destructor, and the caller gets another
    // below. A failed allocation leaves the member null, so the next call tries again.
    const HRESULT r = newList(" NRPNs", 0x3FFF, &made, &nrpn);
    if (FAILED(r)) return r;
  }
  nrpn->addRef();
  *list = nrpn;
  return S_OK;
}
