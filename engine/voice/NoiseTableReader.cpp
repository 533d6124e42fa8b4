/*
 * Selects which of two noise tables a reader uses, white until selectTable picks filtered.
 */
#include "engine/voice/NoiseTableReader.h"

#include "engine/voice/NoiseTables.h"

NoiseTableReader::NoiseTableReader() : table(NoiseTables::get().white) {}

void NoiseTableReader::selectTable(bool filtered) noexcept {
  table = filtered ? NoiseTables::get().filtered : NoiseTables::get().white;
}
