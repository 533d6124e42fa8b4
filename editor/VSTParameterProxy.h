// VSTParameterProxy: a value standing for one parameter of a plug-in, so that skin controls edit
// plug-in parameters with host automation, the host's edit brackets and the plug-in's own text
// form. The truth stays in the plug-in; the proxy keeps only the last normalized value it saw.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/ui/views/values/UValue.h"

class AudioEffectX;

class VSTParameterProxy : public UValue {
  CM_DECLARE_CLASS_NAME(VSTParameterProxy, UValue)

 public:
  static constexpr int32_t kDefaultSteps = 0x8000;
  // The step of increment and decrement over the default range: 101 presses cross it.
  static constexpr int32_t kCoarseStep = 327;
  // The flags word a proxy starts with: enabled, style 2.
  static constexpr uint32_t kInitialFlags = 0x202;

  // The effect is borrowed and outlives the proxy; the tag is the parameter index.
  VSTParameterProxy(AudioEffectX* effect, int32_t index);
  VSTParameterProxy(const VSTParameterProxy& other);
  VSTParameterProxy& operator=(const VSTParameterProxy& other) = delete;
  ~VSTParameterProxy() override;

  // Clamped to 0..steps, then set as that fraction of the range.
  void setValue(int32_t value) override;
  // The normalized value (the cache while notification is deferred) over the range, rounded.
  int32_t getValue() const override;
  int32_t getMin() const override { return 0; }
  int32_t getMax() const override { return steps; }
  // The default becomes half of the new range.
  void setMax(int32_t value) override;
  // Clamped to 0..1; a change is sent to the plug-in (unless notification is deferred), read
  // back from it and announced. A call that arrives while one runs is dropped: the host may call
  // back into the plug-in and from there into its editor.
  void setNormalized(float position) override;
  void decrement() override;
  void increment() override;
  bool getDefault(int32_t& value) const override;
  bool setDefault(int32_t value) override;
  // The value's bracket, then the host's.
  void beginEdit() override;
  void endEdit() override;
  // The name of the current step when the proxy has names, else the plug-in's display text.
  void toString(CmStr& text) const override;
  // The plug-in parses the text; when it takes it the proxy reads the parameter back.
  void editText(const char* text) override;
  int32_t getValueType() override { return IValue::kInteger; }
  float getNormalized() override;

  // What the plug-in is told on a change: the host's automation, which sets the parameter.
  virtual void sendToPlugin(float position);

  // Each name stands for one step; the range becomes the names' count minus one.
  void addName(const char* text);
  // A list ending with null.
  void addNames(const char* const* texts);
  int32_t countNames() const { return names.count(); }
  // Forgets the cached value, so that the next change is sent whatever it is.
  void resetCache() { cachedValue = -1.0f; }

  AudioEffectX* getEffect() const { return effect; }
  float getCachedValue() const { return cachedValue; }
  float getDefaultValue() const { return defaultValue; }
  int32_t getIndex() const { return getTag(); }

 protected:
  // round(steps * position), halves up.
  int32_t toSteps(float position) const;

  AudioEffectX* effect;
  int32_t steps = kDefaultSteps;
  float cachedValue = -1.0f;
  float defaultValue = static_cast<float>(kDefaultSteps / 2);
  CmLinkedList names;  // CmString, owned
  bool guard = false;
};
