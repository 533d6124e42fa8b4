// The patch, note and controller names a DXi host shows for one MIDI channel, built from the
// instrument's MIDI program interface; the display flags say for which patches note names exist.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/com/ComServer.h"
#include "platform/dshow/DxiHostTypes.h"

class DxiVstHost;

// A titled, sparse list of names: the limit bounds the indexes entryName accepts, while the map
// holds just the entries that were set. It is filled through setName and setEntry before the host
// receives it, and the private destructor leaves release as the way to end it.
class DxiNameList final : public IDxiNameList {
 public:
  DxiNameList(std::string name, int32_t maximum);
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return refs.add(); }
  uint32_t release() override;
  HRESULT name(char* buffer, int32_t length) override;
  HRESULT maximum(int32_t* out) override;
  HRESULT entryName(int32_t index, char* buffer, int32_t length) override;
  HRESULT entryCount(int32_t* count) override;
  // The reserved slots must stay in place, since a COM caller reaches methods by their position in
  // the table.
  HRESULT reserved1() override { return E_FAIL; }
  HRESULT reserved2() override { return E_FAIL; }
  HRESULT findEntry(int32_t index, char* buffer, int32_t length) override;

  void setName(std::string text) { listName = std::move(text); }
  // Replaces an existing entry and does not check the index against the limit.
  void setEntry(int32_t index, std::string text) { entries[index] = std::move(text); }

 private:
  friend class plat::com::RefCount;
  ~DxiNameList() = default;
  plat::com::RefCount refs;
  std::string listName;
  int32_t max;
  std::map<int32_t, std::string> entries;
};

// One channel's view of the instrument. It caches the banks but no patch or note names, so the
// host object it points to must outlive it; it neither owns nor releases that host.
class DxiMidiNames final : public IDxiMidiNames {
 public:
  // `displayFlags`: the filter's 128 flags, one per program (not owned).
  DxiMidiNames(int32_t channel, DxiVstHost* host, const uint8_t* displayFlags);
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return refs.add(); }
  uint32_t release() override;
  HRESULT name(char* buffer, int32_t length) override;
  HRESULT banks(int32_t** list, int32_t* count) override;
  HRESULT isDrumPatch(int32_t bank, int32_t patch) override;
  HRESULT hasNoteNames(int32_t bank, int32_t patch) override;
  HRESULT patchNames(int32_t bank, IDxiNameList** list) override;
  HRESULT noteNames(int32_t bank, int32_t patch, IDxiNameList** list) override;
  HRESULT controllerNames(IDxiNameList** list) override;
  HRESULT rpnNames(IDxiNameList** list) override;
  HRESULT nrpnNames(IDxiNameList** list) override;

  int32_t channel() const { return midiChannel; }

 private:
  friend class plat::com::RefCount;
  ~DxiMidiNames();
  int32_t programCount();
  // False when the instrument does not answer; `out` is reset either way.
  bool programName(int32_t index, struct MidiProgramName& out);
  // The program's index for the opcodes, which need not equal the patch number; -1 when nothing
  // matches.
  int32_t findProgram(int32_t bank, int32_t patch);
  std::string effectName();
  HRESULT newList(const char* suffix, int32_t maximum, IDxiNameList** list, DxiNameList** made = nullptr);
  bool categoryName(int32_t category, std::string& out);

  plat::com::RefCount refs;
  int32_t midiChannel;
  DxiVstHost* host;
  const uint8_t* flags;
  // Parallel: categoryList[i] is the category of the first program found in bankList[i].
  std::vector<int32_t> bankList, categoryList;
  // Made on the first request and then handed to every caller, unlike the other lists, which are
  // made anew for each call.
  DxiNameList* nrpn = nullptr;
};

// The bank number of a program's bank select bytes (255 = not set); -1 without either.
int32_t dxiBankNumber(uint8_t msb, uint8_t lsb);
