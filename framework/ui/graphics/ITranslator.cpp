// The built-in translator that answers until the translation table is installed, and the seam.
#include "framework/ui/graphics/ITranslator.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Keys are their own texts and every language question answers English.
class BuiltInTranslator final : public ITranslator {
 public:
  // All accepted ids give the same pointer, and no reference is counted because the object is
  // static.
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (!object) return E_POINTER;
    if (isEqualGUID(iid, IID_IUnknown) || isEqualGUID(iid, IID_ITranslator) || isEqualGUID(iid, IID_ITranslator2)) {
      *object = static_cast<ITranslator*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The constant count means that no release ever deletes the static object.
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }

  // S_FALSE still passes a SUCCEEDED test, so callers that check only for failure carry on with a
  // count of 0.
  HRESULT loadBuffer(const char*, int32_t, int32_t* out) override {
    if (out) *out = 0;
    return S_FALSE;  // nothing to load into
  }
  HRESULT reserved(void*, void*) override { return E_NOTIMPL; }
  HRESULT getLanguage(char* buffer) override {
    // Three bytes: the two letters and the terminator.
    if (buffer) std::memcpy(buffer, "us", 3);
    return S_OK;
  }
  HRESULT translateInto(const char* key, char* buffer, int32_t size) override {
    if (!key || !buffer || size <= 0) return E_INVALIDARG;
    // Keeps one byte for the terminator: "Cancel" with size 4 copies min(6, 3) = 3 bytes and gives
    // "Can"; size 1 gives an empty text.
    const size_t n = std::min(std::strlen(key), static_cast<size_t>(size - 1));
    std::memcpy(buffer, key, n);
    buffer[n] = '\0';
    return S_OK;
  }
  void touch(const char*) override {}
  HRESULT loadModuleResource(uintptr_t, const char*, const char*) override { return S_FALSE; }

  // Hands back the caller's own pointer, so the text lives only as long as the key does.
  const char* translate(const char* key) override { return key; }
  const char* languageName() override { return "English"; }
  int32_t getSystemLanguage() override { return kEnglish; }
  int32_t getUILanguage() override { return kEnglish; }
};

BuiltInTranslator builtIn;
ITranslator* installedTranslator = nullptr;

}  // namespace

// The answer changes with `install`, so a reference kept across an install may name the translator
// that was replaced.
ITranslator& ITranslator::get() { return installedTranslator ? *installedTranslator : builtIn; }

// Passing the answer back to `install` later restores the earlier state, null included.
ITranslator* ITranslator::install(ITranslator* translator) { return std::exchange(installedTranslator, translator); }
