// libFuzzer target: program (fxp) and bank (fxb) files as the plug-in host reads them, into the
// host tests' fake plug-in linked in, once keeping its programs as parameters and once as
// chunks. The first byte chooses the plug-in, program or bank, and what the plug-in answers
// when asked whether it takes a bank (refuse, leave it to the host, take it); the rest is the
// file. Whatever was read is written out again, so a state the reader let through that the
// writer cannot take shows as well.
// The seeds (tests/fuzz/seeds/VstPlugFileFuzz) are the fake's own files in the layout the writer
// gives them, behind their first byte: a program and a bank with parameters, each with chunks,
// and a bank of three programs (one more than the fake has) with five parameters that the fake
// is told to take.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/runtime/FMemoryStream.h"
#include "host/VstPlugHost.h"

extern "C" AEffect* VSTPluginMain(audioMasterCallback master);

namespace {
// One host and the two plug-ins for the whole run, as the program keeps its own.
VstPlugHost* host = nullptr;
VstPlug* plugs[2] = {};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  host = new VstPlugHost("/nonexistent/VstPlugFileFuzz");
  setenv("VARNIX_FAKE_PLUG_MODE", "plain", 1);
  plugs[0] = host->loadEntry(VSTPluginMain, "Plain.so");
  setenv("VARNIX_FAKE_PLUG_MODE", "chunks", 1);
  plugs[1] = host->loadEntry(VSTPluginMain, "Chunks.so");
  return plugs[0] && plugs[1] ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  VstPlug& plug = *plugs[data[0] & 1];
  const bool bank = (data[0] & 2) != 0;
  // The fake's vendor call sets its answer to effBeginLoadBank.
  plug.dispatch(effVendorSpecific, 0, static_cast<intptr_t>((data[0] >> 2) % 3) - 1);
  FMemoryStream file;
  file.write(data + 1, static_cast<int64_t>(size - 1));
  file.seek(0, kSeekFromStart);
  if (bank ? plug.readBank(file) : plug.readProgram(file)) {
    FMemoryStream out;
    if (!(bank ? plug.writeBank(out) : plug.writeProgram(out))) std::abort();
  }
  return 0;
}
