// An ASIO driver for the host tests: one sample type, outputs in plain memory, and the
// callbacks kept so the test runs the buffer switches itself.
#pragma once

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/audio/Asio.h"
#include "platform/registry/Registry.h"

namespace host_test {

// A driver of one sample type whose outputs are plain memory; the test runs its switches.
class FakeDriver final : public plat::asio::IAsioDriver {
 public:
  static inline plat::asio::ASIOSampleType nextType = plat::asio::ASIOSTFloat32LSB;
  static inline double nextRate = 48000.0;
  static inline FakeDriver* last = nullptr;
  static inline int32_t nextOutputs = 8;
  // Drivers made so far: a new driver is told from an old one by this, never by its address,
  // which a driver made after another was freed may take over.
  static inline int32_t made = 0;

  FakeDriver() : type(nextType), rate(nextRate), outputs(nextOutputs), serial(++made) { last = this; }
  ~FakeDriver() override {
    if (last == this) last = nullptr;
  }
  bool init(void*) override { return true; }
  void getDriverName(char* name) override { std::strcpy(name, "Fake"); }
  int32_t getDriverVersion() override { return 1; }
  void getErrorMessage(char* text) override { text[0] = 0; }
  plat::asio::ASIOError start() override { return plat::asio::ASE_OK; }
  plat::asio::ASIOError stop() override { return plat::asio::ASE_OK; }
  plat::asio::ASIOError getChannels(int32_t* in, int32_t* out) override {
    *in = 2;
    *out = outputs;
    return plat::asio::ASE_OK;
  }
  plat::asio::ASIOError getLatencies(int32_t*, int32_t*) override { return plat::asio::ASE_OK; }
  plat::asio::ASIOError getBufferSize(int32_t* a, int32_t* b, int32_t* c, int32_t* d) override {
    *a = *b = *c = 4;
    *d = 0;
    return plat::asio::ASE_OK;
  }
  plat::asio::ASIOError canSampleRate(double) override { return plat::asio::ASE_OK; }
  plat::asio::ASIOError getSampleRate(double* value) override {
    *value = rate;
    return plat::asio::ASE_OK;
  }
  plat::asio::ASIOError setSampleRate(double value) override {
    setRates.push_back(value);
    return plat::asio::ASE_OK;
  }
  plat::asio::ASIOError getSamplePosition(plat::asio::ASIOSamples* p, plat::asio::ASIOSamples* t) override {
    *p = {1, 2};
    *t = {0, 7};
    return plat::asio::ASE_OK;
  }
  plat::asio::ASIOError getChannelInfo(plat::asio::ASIOChannelInfo* info) override {
    info->type = type;
    std::snprintf(info->name, sizeof(info->name), "Fake %d", info->channel);
    return plat::asio::ASE_OK;
  }
  plat::asio::ASIOError createBuffers(plat::asio::ASIOBufferInfo* infos, int32_t count, int32_t size,
                                const plat::asio::ASIOCallbacks* given) override {
    callbacks = given;
    memory.assign(static_cast<size_t>(count) * 2, std::vector<uint8_t>(static_cast<size_t>(size) * 4, 0));
    requested.clear();
    for (int32_t i = 0; i < count; ++i) {
      infos[i].buffers[0] = memory[static_cast<size_t>(i) * 2].data();
      infos[i].buffers[1] = memory[static_cast<size_t>(i) * 2 + 1].data();
      if (!infos[i].isInput) requested.push_back(infos[i].channelNum);
    }
    return plat::asio::ASE_OK;
  }
  plat::asio::ASIOError disposeBuffers() override { return plat::asio::ASE_OK; }
  plat::asio::ASIOError controlPanel() override { return plat::asio::ASE_NotPresent; }
  plat::asio::ASIOError outputReady() override { return plat::asio::ASE_NotPresent; }

  plat::asio::ASIOSampleType type;
  double rate;
  int32_t outputs;
  const int32_t serial;
  std::vector<double> setRates;
  const plat::asio::ASIOCallbacks* callbacks = nullptr;
  std::vector<std::vector<uint8_t>> memory;
  std::vector<int32_t> requested;
};

inline plat::asio::IAsioDriver* createFake() { return new FakeDriver; }

inline constexpr const char* kFakeClass = "{5A1E0000-0000-4000-8000-00000000FA4E}";

// Removes every installed driver entry, so each test lists only its own.
inline void clearDrivers() {
  namespace reg = plat::registry;
  reg::HKEY root = nullptr;
  if (reg::openKey(reg::HKEY_LOCAL_MACHINE, "software\\asio", &root) != reg::ERROR_SUCCESS) return;
  char name[reg::kMaxKeyNameLength + 1];
  for (;;) {
    reg::DWORD size = sizeof(name);
    if (reg::enumKey(root, 0, name, &size) != reg::ERROR_SUCCESS) break;
    if (reg::deleteKey(root, name) != reg::ERROR_SUCCESS) break;
  }
  reg::closeKey(root);
  reg::deleteKey(reg::HKEY_LOCAL_MACHINE, "software\\asio");
}

}  // namespace host_test
