// Every effect type against the reference model in tests/data/effects: impulse responses and
// pulse trains sample by sample, and the figures the model derives (reverberation time, where a
// gated tail ends, the phaser's notches).
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/effects/EffectFactory.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

namespace {

// One case written by the reference model: the settings to drive an effect with, the response the
// model computed, and the figures it derived. A setting the file leaves out keeps the default
// here, so a case without a rate runs at 44100 Hz.
struct ModelCase {
  std::string file;
  std::string type;
  float rate = 44100.0f;
  float tempo = 120.0f;
  std::string input;
  int frames = 0;
  // Kept as a list in file order, because the effect receives its parameters in that order.
  std::vector<std::pair<int, float>> params;
  // A multimap, since one case can carry several figures of the same name, such as a phaser with
  // more than one notch.
  std::multimap<std::string, double> figures;
  std::vector<float> left, right;
};

// Lines starting with "# " hold a key and its value; every other line is one frame of left and
// right output. An unknown key is ignored.
ModelCase readCase(const std::filesystem::path& path) {
  ModelCase c;
  c.file = path.stem().string();
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    if (line.rfind("# ", 0) != 0) {
      float l = 0, r = 0;
      words >> l >> r;
      c.left.push_back(l);
      c.right.push_back(r);
      continue;
    }
    std::string hash, key;
    words >> hash >> key;
    if (key == "type") {
      // Type names contain spaces ("Amp Simulator"), so the rest of the line is taken after
      // skipping the blank before it.
      std::getline(words >> std::ws, c.type);
    } else if (key == "rate") {
      words >> c.rate;
    } else if (key == "tempo") {
      words >> c.tempo;
    } else if (key == "input") {
      words >> c.input;
    } else if (key == "frames") {
      words >> c.frames;
    } else if (key == "param") {
      int index = 0;
      float v = 0;
      words >> index >> v;
      c.params.emplace_back(index, v);
    } else if (key == "figure") {
      std::string name;
      double v = 0;
      words >> name >> v;
      c.figures.emplace(name, v);
    }
  }
  return c;
}

// Asks the factory for the name of each id in turn and returns the first exact match, or -1 when
// no type has that name.
int typeIdOf(const std::string& name) {
  for (int id = 0; id <= kHighestEffectTypeId; ++id) {
    char text[100] = {};
    createInsertEffect(id, text, nullptr);
    if (name == text) return id;
  }
  return -1;
}

// Our response to the case's input, driven as the model drives it: parameters first, then the
// rate (which applies them all), then the tempo, and blocks of 256 frames.
void respond(const ModelCase& c, std::vector<float>& left, std::vector<float>& right) {
  std::unique_ptr<InsertEffect> effect(createInsertEffect(typeIdOf(c.type), nullptr, nullptr));
  // ASSERT macros return from the enclosing function without a value, which is why this one is
  // void and hands its results back through references.
  ASSERT_TRUE(effect) << c.type;
  for (auto [index, v] : c.params) effect->setParameter(index, v);
  effect->setSampleRate(c.rate);
  // Beats per frame: 120 BPM at 44100 Hz gives 120 / 2646000, one beat every 22050 frames.
  effect->setBeatLength(c.tempo, c.tempo / (c.rate * 60.0f));
  left.assign(c.frames, 0.0f);
  right.assign(c.frames, 0.0f);
  if (c.input == "pulses") {
    // Left channel only, with a pulse at the start of every second block of 256.
    for (int i = 0; i < c.frames; i += 512) left[i] = 1.0f;
  } else if (c.input == "steady") {
    left.assign(c.frames, 0.5f);
    right.assign(c.frames, -0.25f);
  } else if (c.input == "steps") {
    for (int i = 0; i < c.frames; ++i) {
      // The middle third is loud and the outer thirds quiet, so a dynamics effect shows both its
      // attack and its release. The sign flips every 20 frames.
      const float level = i >= c.frames / 3 && i < 2 * c.frames / 3 ? 0.8f : 0.02f;
      left[i] = (i / 20) % 2 ? level : -level;
      right[i] = 0.5f * left[i];
    }
  } else if (c.input == "noise") {
    // The seeds are part of the input: others would give a signal that differs from the one behind
    // the stored response.
    left = noise(c.frames, 1);
    right = noise(c.frames, 2);
  } else {
    // Any other input name means a single impulse, on the left alone unless the name is "both".
    left[0] = 1.0f;
    if (c.input == "both") right[0] = 1.0f;
  }
  for (int at = 0; at < c.frames; at += 256)
    effect->process({left.data() + at, right.data() + at}, std::min(256, c.frames - at), 0.0, nullptr);
}

// The response to an impulse of 0.1 (kept clear of the shelf's clipping) after 100 silent blocks,
// so that gain terms smoothed per block have settled.
std::vector<float> settledImpulse(const ModelCase& c) {
  std::unique_ptr<InsertEffect> effect(createInsertEffect(typeIdOf(c.type), nullptr, nullptr));
  for (auto [index, v] : c.params) effect->setParameter(index, v);
  effect->setSampleRate(c.rate);
  std::vector<float> left, right;
  for (int block = 0; block < 100; ++block) {
    left.assign(256, 0.0f);
    right.assign(256, 0.0f);
    effect->process({left.data(), right.data()}, 256, 0.0, nullptr);
  }
  // 64 whole blocks of 256, so the loop below needs no shorter last block.
  const int frames = 16384;
  left.assign(frames, 0.0f);
  right.assign(frames, 0.0f);
  left[0] = 0.1f;
  for (int at = 0; at < frames; at += 256) effect->process({left.data() + at, right.data() + at}, 256, 0.0, nullptr);
  return left;
}

// Energy still to come at each frame, in dB relative to the total. The curve starts at 0 dB and
// never rises: for the samples 1, 1 it reads 0 and about -3 dB.
std::vector<double> schroederDb(const std::vector<float>& ir) {
  std::vector<double> energy(ir.size());
  double sum = 0.0;
  // Summing from the last sample backwards leaves the total in sum, which the next loop divides
  // by. The 1e-30 there keeps the logarithm finite where nothing remains.
  for (size_t i = ir.size(); i-- > 0;) energy[i] = sum += double(ir[i]) * ir[i];
  for (double& e : energy) e = 10.0 * std::log10(e / sum + 1e-30);
  return energy;
}

// Fits a line to the decay between -5 and -25 dB, leaving out the early sound and the end of the
// tail, and extends it to 60 dB. A slope of -40 dB per second gives 1.5 s.
double reverberationTime(const std::vector<float>& ir, double fs) {
  const std::vector<double> db = schroederDb(ir);
  size_t start = 0, end = 0;
  while (start < db.size() && db[start] > -5.0) ++start;
  end = start;
  while (end < db.size() && db[end] > -25.0) ++end;
  // Least-squares slope of dB over seconds.
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = start; i < end; ++i) {
    const double x = double(i) / fs;
    n += 1;
    sx += x;
    sy += db[i];
    sxx += x * x;
    sxy += x * db[i];
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  return -60.0 / slope;
}

// The first frame at which less than a millionth of the energy remains, or 0 if the curve never
// falls that far.
int tailEnd(const std::vector<float>& ir) {
  const std::vector<double> db = schroederDb(ir);
  for (size_t i = 0; i < db.size(); ++i)
    if (db[i] < -60.0) return static_cast<int>(i);
  return 0;
}

// One term of a Fourier transform, taken at any frequency rather than on a grid. For a unit
// impulse response this is the gain there: the samples 1, 1 give 2 at 0 Hz and 0 at half the rate.
double magnitudeAt(const std::vector<float>& ir, double frequency, double fs) {
  std::complex<double> sum = 0.0;
  const double w = -2.0 * M_PI * frequency / fs;
  for (size_t i = 0; i < ir.size(); ++i) sum += double(ir[i]) * std::polar(1.0, w * double(i));
  return std::abs(sum);
}

// Runs the model script once for the suite, and the tests read its files from the shared folder. A
// failed run is only recorded in generated, so each test must check that before it calls cases().
class EffectModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = testing_support::makeTempFolder("effects_model");
    // VARNIX_TEST_DATA has to be a string literal, as it is joined to its neighbours at compile
    // time.
    const std::string command = std::string(testing_support::python3()) + " " VARNIX_TEST_DATA "/effects/effects_model.py " +
                                folder + " 2>" + folder + "/errors.txt";
    generated = std::system(command.c_str()) == 0;
  }
  static std::vector<ModelCase> cases() {
    std::vector<ModelCase> all;
    // Directory order is unspecified, so a test that wants a certain case finds it by file name.
    // The script's error log shares the extension and is skipped.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".txt" && entry.path().stem() != "errors") all.push_back(readCase(entry.path()));
    return all;
  }
  static inline std::string folder;
  static inline bool generated = false;
};

}  // namespace

// The model computes in double precision and rounds only derived lengths to single precision, so
// the responses agree to within a small fraction of the peak; a wrong tap, gain or step order
// shows as an error of the size of a whole echo.
TEST_F(EffectModel, ResponsesMatchTheModel) {
  VARNIX_REQUIRE(generated, "the effect model did not run (python3-numpy and python3-scipy, from tools/bootstrap)");
  const std::vector<ModelCase> all = cases();
  // Without this, a model that wrote few or no files would let the loop pass with little compared.
  EXPECT_GE(all.size(), 17u);
  for (const ModelCase& c : all) {
    // The loops below index the model's samples up to c.frames, so the header and the number of
    // rows must agree.
    ASSERT_EQ(static_cast<int>(c.left.size()), c.frames) << c.file;
    std::vector<float> left, right;
    respond(c, left, right);
    double worst = 0.0, peak = 0.0;
    int worstAt = 0;
    for (int i = 0; i < c.frames; ++i) {
      peak = std::max({peak, double(std::fabs(c.left[i])), double(std::fabs(c.right[i]))});
      const double error = std::max(std::fabs(double(left[i]) - c.left[i]), std::fabs(double(right[i]) - c.right[i]));
      if (error > worst) {
        worst = error;
        worstAt = i;
      }
    }
    // The modulated taps glide on single-precision phases, which drift from the model's doubles.
    const double tolerance = c.input == "pulses" ? 5e-4 : 1e-4;
    if (std::getenv("VARNIX_EFFECT_MODEL_REPORT")) std::printf("%s worst %g peak %g\n", c.file.c_str(), worst, peak);
    // The tolerance scales with the peak only above 1: at 1e-4, a peak of 0.2 still allows 1e-4
    // and a peak of 4 allows 4e-4.
    EXPECT_LT(worst, tolerance * std::max(peak, 1.0)) << c.file << " at frame " << worstAt << ": " << left[worstAt] << " "
                                                 << right[worstAt] << " against " << c.left[worstAt] << " "
                                                 << c.right[worstAt];
    for (const auto& [name, value] : c.figures) {
      if (name == "rt60") {
        EXPECT_NEAR(reverberationTime(left, c.rate), value, 0.02 * value) << c.file;
      }
      if (name == "tailend") {
        // One percent plus two frames: an end at 2520 may be off by about 27.
        EXPECT_NEAR(tailEnd(left), value, 0.01 * value + 2) << c.file;
      }
      if (name.rfind("db@", 0) == 0) {
        // The figure's name carries its frequency: "db@1000" is the gain at 1000 Hz.
        const double at = std::stod(name.substr(3));
        // Dividing by the impulse's height of 0.1 makes an unchanged signal read 0 dB.
        EXPECT_NEAR(20.0 * std::log10(magnitudeAt(settledImpulse(c), at, c.rate) / 0.1), value, 0.05)
            << c.file << " at " << at << " Hz";
      }
      if (name == "notch") {
        const double at = magnitudeAt(left, value, c.rate);
        // A notch counts when its magnitude is under half, about 6 dB below, the larger of those
        // 30 % to either side.
        const double beside = std::max(magnitudeAt(left, value * 0.7, c.rate), magnitudeAt(left, value * 1.3, c.rate));
        EXPECT_LT(at, 0.5 * beside) << c.file << " notch at " << value << " Hz";
      }
    }
  }
}

// Checks the model's own figures against plausible ranges; no effect is run here.
TEST_F(EffectModel, FiguresOfTheModelAreThoseOfTheRooms) {
  VARNIX_REQUIRE(generated, "the effect model did not run (python3-numpy and python3-scipy, from tools/bootstrap)");
  for (const ModelCase& c : cases()) {
    if (c.file == "hall_time0") {
      // Exactly one entry, so that find() below has an element to return and no choice between
      // several.
      ASSERT_EQ(c.figures.count("rt60"), 1u);
      EXPECT_GT(c.figures.find("rt60")->second, 0.5);
      EXPECT_LT(c.figures.find("rt60")->second, 2.0);
    }
    if (c.file == "nonlinear_time0") {
      EXPECT_GT(c.figures.find("tailend")->second, 2520.0);
    }
    if (c.file == "phaser_notches") {
      EXPECT_GE(c.figures.count("notch"), 1u);
    }
  }
}
