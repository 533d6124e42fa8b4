// Export and import of key command files: the XML documents through the registry's attribute
// form, and the read-only text form of older versions.
#include "framework/workbench/GKeyCommandFile.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "framework/app/GCommandManager.h"
#include "framework/app/UTranslator.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FFileTypes.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FPath.h"
#include "framework/ui/windows/desktop/UFileSelector.h"
#include "framework/runtime/FAlertFromThread.h"

namespace {
// Constant texts, translated on first use.
UTranslatableText kNotAKeyCommandsFile("This is not a key commands file!");
UTranslatableText kWrongVersion("Can not import this version of key commands file!");
UTranslatableText kExportTitle("Export Key Commands");
UTranslatableText kImportTitle("Import Key Commands");

constexpr const char* kKeyCommandsRoot = "KeyCommands";
constexpr const char* kMacroCommandsRoot = "MacroCommands";

// The extension a path stands for: its file type's, else the one in its name.
std::string extensionOf(const FPath& path) {
  const char* typed = path.fileTypeField().getDosExtension();
  if (typed && *typed) return typed;
  CmStr named;
  if (path.getExtension(named)) return named.text();
  return {};
}

bool sameTextNoCase(const std::string& text, const char* other) {
  if (text.size() != std::strlen(other)) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (latin1Lower(static_cast<uint8_t>(text[i])) != latin1Lower(static_cast<uint8_t>(other[i]))) return false;
  return true;
}

// One line of at most kMaxLineLength bytes, through LF; a final CR LF is dropped, a lone LF kept.
// False at the end of the stream with nothing read. A NUL ends the line's text.
bool readLine(FStream& stream, std::string& line) {
  line.clear();
  bool any = false;
  while (static_cast<int32_t>(line.size()) < GKeyCommandFile::kMaxLineLength) {
    char c = 0;
    if (stream.read(&c, 1) != 1) break;
    any = true;
    line.push_back(c);
    if (c == '\n') break;
  }
  if (line.size() >= 2 && line[line.size() - 1] == '\n' && line[line.size() - 2] == '\r') line.resize(line.size() - 2);
  if (const size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
  return any;
}

// A line with nothing before its end counts as empty, whichever line end it had.
bool hasText(const std::string& line) { return !line.empty() && line != "\n"; }

// The pieces between double quotes; runs of quotes are one separator, leading ones are skipped.
std::vector<std::string> splitAtQuotes(const std::string& line) {
  std::vector<std::string> pieces;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == '"') ++at;
    if (at >= line.size()) break;
    const size_t end = line.find('"', at);
    pieces.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end;
  }
  return pieces;
}

// The number after "# Version:", as the old writer's readers took it; false without one.
bool readVersion(const std::string& line, float& version) {
  const size_t prefix = std::strlen(GKeyCommandFile::kVersionMarker);
  if (line.compare(0, prefix, GKeyCommandFile::kVersionMarker) != 0) return false;
  const char* start = line.c_str() + prefix;
  char* end = nullptr;
  version = std::strtof(start, &end);
  return end != start;
}

// What the key text becomes before it is parsed.
std::string adjustedKeyText(std::string text, float version) {
  if (version <= 1.0f && text.size() == 1 && std::strchr("/*-+.", text[0])) text = "Pad " + text;
  if (text.find("Arrow") != std::string::npos && text.find("Shift") != std::string::npos) text.clear();
  return text;
}

void notify(const char* text) {
  FAlertFromThread::show(FAlertFromThread::kNotice, text, nullptr, nullptr, nullptr, nullptr);
}

bool readDocument(FStream& stream, const char* root, FAttributes& attributes) {
  FXmlArchive archive(&stream, FXmlArchive::kReading);
  return archive.readDocument(root, attributes);
}

FPath* firstResult(UFileSelector& selector) {
  if (selector.run() <= 0) return nullptr;
  FPath* path = selector.getResult(0);
  if (path) path->addRef();
  return path;
}

void appendType(CmLinkedList& list, const FFileType& type) {
  if (auto* copy = new (std::nothrow) FFileType(type)) list.append(copy);
}
}  // namespace

bool GKeyCommandFile::exportTo(GCommandManager& manager, FPath& path) {
  FNFileSystem* files = FNFileSystem::instance();
  if (!files) return false;
  FStream* stream = files->createStream(path, FFileSystem::kWrite, nullptr);
  if (!stream) return false;
  bool written = false;
  {
    FAttributes attributes;
    FXmlArchive archive(stream, FXmlArchive::kWriting);
    if (!sameTextNoCase(extensionOf(path), FFileTypes::keyCommandsFile().getDosExtension()))
      written = manager.storeMacros(attributes) && archive.writeDocument(kMacroCommandsRoot, attributes);
    else
      written = manager.storeAttributes(attributes) && archive.writeDocument(kKeyCommandsRoot, attributes);
  }
  return files->closeStream(stream) && written;
}

bool GKeyCommandFile::importFrom(GCommandManager& manager, FPath& path) {
  FNFileSystem* files = FNFileSystem::instance();
  if (!files) return false;
  FStream* stream = files->openStream(path, FFileSystem::kRead | FFileSystem::kShareRead, nullptr);
  if (!stream) return false;
  bool imported = false;
  if (sameTextNoCase(extensionOf(path), FFileTypes::macroCommandsFile().getDosExtension())) {
    FAttributes attributes;
    imported = readDocument(*stream, kMacroCommandsRoot, attributes) && manager.loadAttributes(attributes);
  } else {
    FAttributes attributes;
    imported = readDocument(*stream, kKeyCommandsRoot, attributes) && manager.loadAttributes(attributes);
    if (!imported) {
      stream->rewind();
      imported = importText(manager, *stream);
    }
  }
  files->closeStream(stream);
  return imported;
}

bool GKeyCommandFile::importText(GCommandManager& manager, FStream& stream) {
  stream.rewind();
  std::string line;
  std::string marker;
  if (!readLine(stream, line) || !hasText(line) || !readLine(stream, marker) ||
      marker.compare(0, std::strlen(kTextMarker), kTextMarker) != 0) {
    notify(kNotAKeyCommandsFile.text());
    return false;
  }
  float version = 0;
  if (!readLine(stream, line) || !readVersion(line, version) || !(version > 0.0f) || version > 1.1f) {
    notify(kWrongVersion.text());
    return false;
  }
  bool cleared = false;
  while (readLine(stream, line)) {
    if (line[0] == '#') continue;
    const std::vector<std::string> pieces = splitAtQuotes(line);
    if (pieces.empty()) continue;
    const std::string& category = pieces[0];
    const std::string name = pieces.size() > 2 ? pieces[2] : std::string();
    GCommand* command = manager.findCommand(category.c_str(), name.c_str());
    if (!command) continue;
    if (!cleared) {
      manager.clearKeyCommands();
      cleared = true;
    }
    std::string keyText;
    if (pieces.size() > 4 && pieces[4][0] != '\r' && pieces[4][0] != '\n') keyText = pieces[4];
    UKeyCode key;
    key.fromString(adjustedKeyText(keyText, version).c_str(), false);
    if (key.character != 0 || key.virtualKey != 0) {
      manager.removeKeyCommand(key);
      manager.addKeyCommand(category.c_str(), name.c_str(), key);
    }
  }
  // The table was replaced: every menu shows its command's first key again, as after a restart,
  // and commands the file left out or whose key another line took show none.
  if (cleared) {
    manager.updateMenuShortcuts();
    manager.updateMacroMenus();
  }
  return true;
}

bool GKeyCommandFile::exportWithDialog(GCommandManager& manager, UWindow* owner) {
  CmRef<CmLinkedList> types(new CmLinkedList);
  types->setOwnership(kCmOwned);
  appendType(*types, FFileTypes::keyCommandsFile());
  if (manager.findCategory(GCommandManager::kMacroCategory)) appendType(*types, FFileTypes::macroCommandsFile());
  CmRef<UFileSelector> selector(new UFileSelector(UFileSelector::kSave, kExportTitle.text(), types.get(), 0, nullptr));
  selector->setOwner(owner);
  CmRef<FPath> path(firstResult(*selector));
  return path && exportTo(manager, *path);
}

bool GKeyCommandFile::importWithDialog(GCommandManager& manager, UWindow* owner) {
  CmRef<CmLinkedList> types(new CmLinkedList);
  types->setOwnership(kCmOwned);
  appendType(*types, FFileTypes::keyCommandsFile());
  appendType(*types, FFileTypes::macroCommandsFile());
  CmRef<UFileSelector> selector(
      new UFileSelector(UFileSelector::kOpen, kImportTitle.text(), types.get(), UFileSelector::kAllTypesFilter, nullptr));
  selector->setOwner(owner);
  CmRef<FPath> path(firstResult(*selector));
  return path && importFrom(manager, *path);
}
