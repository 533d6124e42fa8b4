// The host tests' own pitch measure for rendered notes.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace host_test {

// The frequency of the strongest period of a mono signal, by normalised autocorrelation.
inline double pitchOf(const std::vector<float>& samples, double rate) {
  const size_t minLag = static_cast<size_t>(rate / 1000.0);
  const size_t maxLag = static_cast<size_t>(rate / 50.0);
  size_t best = 0;
  double bestScore = -1.0;
  for (size_t lag = minLag; lag <= maxLag && lag < samples.size() / 2; ++lag) {
    double sum = 0.0, energyA = 0.0, energyB = 0.0;
    for (size_t i = 0; i + lag < samples.size(); ++i) {
      sum += samples[i] * samples[i + lag];
      energyA += samples[i] * samples[i];
      energyB += samples[i + lag] * samples[i + lag];
    }
    const double score = sum / std::sqrt(energyA * energyB + 1e-20);
    // The first lag close to the best keeps the fundamental rather than a multiple of it.
    if (score > bestScore + 1e-3) {
      bestScore = score;
      best = lag;
    }
  }
  return best ? rate / static_cast<double>(best) : 0.0;
}

}  // namespace host_test
