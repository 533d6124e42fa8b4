// NoiseTableReader: which shared table the back-and-forth reader walks.
#include "engine/dsp/NoiseTableReader.h"

#include "engine/dsp/NoiseTables.h"

NoiseTableReader::NoiseTableReader() : table(NoiseTables::get().white) {}

void NoiseTableReader::selectTable(bool filtered) noexcept {
  table = filtered ? NoiseTables::get().filtered : NoiseTables::get().white;
}
