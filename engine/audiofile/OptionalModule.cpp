// Finding, checking and asking the optional converter module.
#include "engine/audiofile/OptionalModule.h"

#include <cstdio>
#include <string>

#include "platform/system/Module.h"

// Opens an optional shared library and passes requests to it, so that callers get either the
// module's object or their own fallback. A derived load picks the names and version and calls
// loadNamed, which fills the handle and both function pointers. The create and getText calls read
// those pointers, and unload clears them together with the handle. The base load opens nothing.
bool OptionalModule::load(const char*) { return false; }

void OptionalModule::unload() {
  plat::sys::freeModule(handle);
  handle = nullptr;
  createFunction = nullptr;
  textFunction = nullptr;
}

void* OptionalModule::create(void* fallback, int32_t argument) {
  if (!createFunction) return fallback;
  void* made = createFunction(fallback, argument);
  return made ? made : fallback;
}

char* OptionalModule::getText(int32_t id, char* buffer, int32_t size) {
  if (id == 0 || !buffer || size <= 0 || !handle || !textFunction) return nullptr;
  const char16_t* text = textFunction(id);
  if (!text) return nullptr;
  int32_t out = 0;
  for (; *text; ++text) {
    // Narrow text is UTF-8; the table holds UTF-16 without surrogates here.
    const uint32_t c = *text;
    const int32_t need = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    // The strict room check keeps one byte for the terminating zero: with size 4 a single
    // three-byte character fits, a fourth byte does not. A refused text leaves part of itself
    // unterminated in the buffer, so callers must go by the returned pointer.
    if (out + need >= size) return nullptr;
    if (need == 1) {
      buffer[out++] = static_cast<char>(c);
    } else if (need == 2) {
      // U+00E9 becomes 0xC3 0xA9: the upper bits go in the lead byte, the low six in the second.
      buffer[out++] = static_cast<char>(0xC0 | (c >> 6));
      buffer[out++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      buffer[out++] = static_cast<char>(0xE0 | (c >> 12));
      buffer[out++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      buffer[out++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  buffer[out] = 0;
  return buffer;
}

bool OptionalModule::loadNamed(const char* folder, const char* file, const char* interfaceName, int32_t version) {
  unload();
  // Only the plug-in's own folder: a bare name would go through the library search path.
  if (!folder || folder[0] != '/') return false;
  const std::string path = std::string(folder) + "/" + file;
  handle = plat::sys::loadModule(path.c_str());
  if (!handle) return false;
  using CheckFunction = int32_t (*)();
  const auto check = reinterpret_cast<CheckFunction>(plat::sys::findSymbol(handle, (std::string("Check") + interfaceName).c_str()));
  // The version is settled before the other exports are looked up, so no pointer from a mismatched
  // module is ever kept.
  if (!check || check() != version) {
    unload();
    return false;
  }
  // Neither export is required for success: without this one create returns the fallback, and
  // without the text one getText returns null.
  createFunction = reinterpret_cast<CreateFunction>(plat::sys::findSymbol(handle, (std::string("Create") + interfaceName).c_str()));
  textFunction = reinterpret_cast<TextFunction>(plat::sys::findSymbol(handle, (std::string("Text") + interfaceName).c_str()));
  return true;
}

bool IntFloatConverterModule::load(const char* folder) {
  return loadNamed(folder, "convif.opt", "IntFloatConverter", 3);
}
