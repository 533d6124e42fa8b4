// VsMidiTargetList: what a MIDI controller can drive, by number and by name: part parameters
// 0..236 and the eight quick controls 10000..10007. PluginParameterTargets binds the list to
// one instrument; it is small enough to be made on the stack where a controller is handled.
#pragma once

#include <cstdint>

class EngineHost;

class VsMidiTargetList {
 public:
  static constexpr int32_t kPartParameters = 237;
  static constexpr int32_t kFirstQuickControl = 10000;
  static constexpr int32_t kQuickControls = 8;
  // A part parameter n is the plug-in parameter kFirstPartParameter + n.
  static constexpr int32_t kFirstPartParameter = 128;

  virtual ~VsMidiTargetList() = default;
  // Sets the target on the part; true when the list took it.
  virtual bool setTargetValue(int32_t channel, int32_t target, float value) = 0;
  // The target of that exact (case-sensitive) name, or -1.
  virtual int32_t findTarget(const char* name) = 0;
  // The target's name; the text stays valid until the list's next call.
  virtual const char* targetName(int32_t target) = 0;
  // Targets beyond the part parameters, as the editor's matrix lists them.
  virtual int32_t extraTargetCount() { return 0; }
  virtual int32_t extraTarget(int32_t index) {
    (void)index;
    return -1;
  }

  static bool isExtraTarget(int32_t target) { return target >= kFirstQuickControl; }
  // "Quick Control %d" for 1..8.
  static void quickControlName(int32_t number, char* text, int32_t size);
};

class PluginParameterTargets : public VsMidiTargetList {
 public:
  static constexpr int32_t kNameSize = 100;

  explicit PluginParameterTargets(EngineHost& plugin) noexcept : plugin(plugin) {}

  bool setTargetValue(int32_t channel, int32_t target, float value) override;
  int32_t findTarget(const char* name) override;
  const char* targetName(int32_t target) override;
  int32_t extraTargetCount() override { return kQuickControls; }
  int32_t extraTarget(int32_t index) override;

 private:
  void parameterName(int32_t n);

  EngineHost& plugin;
  char name[kNameSize] = {};
};
