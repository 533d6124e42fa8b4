/*
 * Opens help topics and manuals in the platform's viewers. loadHelpMap creates the single
 * instance, registers the help opener and has load() read a text map that names the help documents
 * and ties topic names to pages. Parsed references have the form "[n]page", where n is a position
 * in the document list, so that list may be extended or renamed in place but not reordered.
 * openTopic then looks a topic up through the instance and hands the document and page to the HTML
 * Help viewer, whereas openDocumentation needs no instance and looks for a manual file directly.
 */
#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/widgets/UOnlineHelp.h"

#include <cstdlib>
#include <new>

#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FFileTypes.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/HelpViewer.h"

namespace ui = plat::ui;

UOnlineHelp* UOnlineHelp::instance = nullptr;

namespace {

constexpr const char* kHelpMapFolder = "Help";
constexpr const char* kHelpMapName = "help map.txt";
constexpr const char* kManualFolder = "documentation";
constexpr const char* kNoManualText = "Could not find the manual !\n";
constexpr int32_t kAllHelpModifiers = 7;  // Shift, Alt and Ctrl

// Position of the document last handed to the viewer, or -1 for none. showTopic compares against
// it to decide whether open help windows must be closed first.
int32_t onlineHelpLastDocument = -1;

// Nothing refers to this object by name; it exists for its constructor, which receives
// releaseInstance as the function to run.
[[maybe_unused]] FTerminator onlineHelpStop(&UOnlineHelp::releaseInstance, "UOnlineHelp");

// A function-local static is built on first use, so the folder can be set or read even while other
// static objects are still being initialised.
std::string& onlineHelpModuleFolder() {
  static std::string folder;
  return folder;
}

// A folder set through setModuleFolder wins over the controller's. With neither, the text is empty
// and joinHelpPath returns relative paths such as "Help".
std::string moduleFolderText() {
  if (!onlineHelpModuleFolder().empty()) return onlineHelpModuleFolder();
  UController* controller = UController::instance;
  const char* folder = controller ? controller->getModuleFolder() : nullptr;
  return folder ? folder : "";
}

std::string joinHelpPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The name with `extension` in place of the text after its last dot (or appended without one).
std::string withHelpExtension(const std::string& name, const char* extension) {
  // The extension is passed without its dot: "guide.txt" with "pdf" becomes "guide.pdf", and so
  // does plain "guide".
  const size_t dot = name.find_last_of('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + "." + extension;
}

bool helpFileExists(const std::string& nativeText) {
  FNFileSystem* files = FNFileSystem::instance();
  if (!files || nativeText.empty()) return false;
  FNPath path(nativeText.c_str(), FPath::kFile);
  return files->exists(path);
}

std::string currentLanguageCode() {
  char code[8] = {};
  if (ITranslator::get().getLanguage(code) != S_OK) return {};
  // The last byte is forced to zero so that the conversion to a string stops inside the buffer
  // even if the code fills it. A failed query gives an empty code, which callers treat as no
  // translation.
  code[sizeof(code) - 1] = 0;
  return code;
}

void notifyHelp(const std::string& text) {
  FAlertFromThread::show(FAlertFromThread::kNotice, text.c_str(), "OK", nullptr, nullptr, nullptr);
}

ui::Hwnd helpOwnerWindow() { return UController::instance ? UController::instance->getFrameWindow() : ui::Hwnd(); }

bool openTopicFromWindow(const char* topic) { return UOnlineHelp::openTopic(topic); }

// The parse's states, one per row group of the map's grammar.
enum class HelpMapState { kLineStart, kKey, kValueStart, kValue, kComment };

// A text being read: blanks are held back until something follows them, and nothing past the
// limit is kept.
struct HelpMapText {
  std::string text;
  size_t blanks = 0;
  void add(char c) {
    // Adding "a", two blanks and "b" gives "a  b", while blanks after the "b" stay counted and are
    // never written. The count runs down to zero even when the limit stops the blanks from being
    // stored.
    for (; blanks > 0; --blanks)
      if (text.size() < UOnlineHelp::kMaxText) text += ' ';
    if (text.size() < UOnlineHelp::kMaxText) text += c;
  }
  void clear() {
    text.clear();
    blanks = 0;
  }
};

}  // namespace

bool UOnlineHelp::isSafeDocumentName(std::string_view name) {
  // The name is later joined to the help folder, so it must be a bare file name that can't lead
  // elsewhere. "guide" passes; an empty name, "a/b" and "x..y" do not.
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  if (name.find_first_of("/\\") != std::string_view::npos) return false;
  // A drive letter ("C:") or any colon could make the name absolute somewhere.
  return name.find(':') == std::string_view::npos;
}

// A line "<guide>" declares a document, and "open file: open.htm" below it maps the topic "open
// file" to "[0]open.htm" if guide is the first document. Lines starting with "//" are skipped. A
// second colon in an entry ends the parse with false, but what was read before it stays in `into`.
bool UOnlineHelp::parseHelpMap(std::string_view input, UHelpMapContents& into) {
  HelpMapState state = HelpMapState::kLineStart;
  HelpMapText key, value;
  std::string prefix;
  bool declaring = false;
  size_t at = 0;
  bool more = true;
  while (more) {
    // The end counts as a zero byte, handled before the parse ends.
    char c = 0;
    // The extra zero byte lets a value on the last line be stored even when the text does not end
    // with a line break.
    if (at < input.size())
      c = input[at++];
    else
      more = false;
    const bool lineEnd = c == '\r' || c == '\n';
    switch (state) {
      case HelpMapState::kLineStart:
        if (lineEnd || c == ' ' || c == 0) break;
        key.clear();
        value.clear();
        declaring = false;
        if (c == '/') {
          // A single slash as the very last byte is no entry, so the parse ends successfully
          // there.
          if (at >= input.size()) return true;
          const char next = input[at++];
          if (next == '/') {
            state = HelpMapState::kComment;
            break;
          }
          // Only a double slash starts a comment. In "/print: page" the slash belongs to the key,
          // and the byte already taken as `next` has to be handled here, since the loop will not
          // see it again.
          key.add('/');
          state = HelpMapState::kKey;
          // The byte after the slash is read as any byte of a key.
          c = next;
          if (c == '\r' || c == '\n') {
            state = HelpMapState::kLineStart;
          } else if (c == ':') {
            state = HelpMapState::kValueStart;
          } else if (c == ' ') {
            ++key.blanks;
          } else {
            key.add(c);
          }
          break;
        }
        if (c == '<') {
          declaring = true;
        } else {
          key.add(c);
        }
        state = HelpMapState::kKey;
        break;
      case HelpMapState::kKey:
        if (declaring && c == '>') {
          // The number is taken before the push, so it is the position the document is about to
          // get: with two documents present the prefix is "[2]". It applies to the entries that
          // follow until the next declaration.
          prefix = "[" + std::to_string(into.documents.size()) + "]";
          into.documents.push_back(key.text);
          state = HelpMapState::kLineStart;
        } else if (lineEnd) {
          state = HelpMapState::kLineStart;
        } else if (c == ' ') {
          ++key.blanks;
        } else if (c == ':') {
          state = HelpMapState::kValueStart;
        } else if (c != 0) {
          key.add(c);
        }
        break;
      case HelpMapState::kValueStart:
        if (lineEnd || c == 0) {
          state = HelpMapState::kLineStart;
        } else if (c == ':') {
          return false;
        } else if (c != ' ') {
          // The prefix goes through add() like other text, so it counts towards the length limit.
          // Entries ahead of the first declaration have no prefix, and showTopic resolves them to
          // document 0.
          for (char p : prefix) value.add(p);
          value.add(c);
          state = HelpMapState::kValue;
        }
        break;
      case HelpMapState::kValue:
        if (lineEnd || c == 0) {
          if (!key.text.empty() && !value.text.empty()) into.topics.emplace(key.text, value.text);
          state = HelpMapState::kLineStart;
        } else if (c == ' ') {
          ++value.blanks;
        } else if (c == ':') {
          return false;
        } else {
          value.add(c);
        }
        break;
      case HelpMapState::kComment:
        if (lineEnd) state = HelpMapState::kLineStart;
        break;
    }
  }
  return true;
}

UOnlineHelp::UOnlineHelp() {
  // The viewer writes a cookie through this pointer, and the destructor must hand the same cookie
  // back to end the session.
  ui::htmlHelp(ui::Hwnd(), "", ui::HH_INITIALIZE, reinterpret_cast<uintptr_t>(&cookie));
}

UOnlineHelp::UOnlineHelp(const UOnlineHelp& other)
    : CmObject(other), helpFolder(other.helpFolder), topics(other.topics), documents(other.documents) {
  // A copy opens a session of its own instead of copying the cookie, because each destructor ends
  // one session.
  ui::htmlHelp(ui::Hwnd(), "", ui::HH_INITIALIZE, reinterpret_cast<uintptr_t>(&cookie));
}

UOnlineHelp::~UOnlineHelp() {
  if (instance == this) instance = nullptr;
  // Help windows are closed while the session still exists; ending it comes last.
  ui::htmlHelp(ui::Hwnd(), "", ui::HH_CLOSE_ALL, 0);
  ui::htmlHelp(ui::Hwnd(), "", ui::HH_UNINITIALIZE, cookie);
}

bool UOnlineHelp::releaseInstance() {
  if (UOnlineHelp* help = instance) {
    // Cleared before the release, so code that runs during destruction no longer finds the
    // instance. A second call finds null and only resets the last document.
    instance = nullptr;
    help->release();
    UWindow::setHelpOpener(nullptr);
    UModalDialog::setOnlineHelpAvailable(false);
  }
  onlineHelpLastDocument = -1;
  return true;
}

// Null or empty text removes the override, and moduleFolderText goes back to the controller's
// folder.
void UOnlineHelp::setModuleFolder(const char* folder) { onlineHelpModuleFolder() = folder ? folder : ""; }

int32_t UOnlineHelp::lastShownDocument() { return onlineHelpLastDocument; }

bool UOnlineHelp::loadHelpMap() {
  const std::string folder = joinHelpPath(moduleFolderText(), kHelpMapFolder);
  if (!instance) {
    instance = new (std::nothrow) UOnlineHelp;
    if (!instance) return false;
    // From now on help buttons and F1 have something to open.
    UWindow::setHelpOpener(&openTopicFromWindow);
    UModalDialog::setOnlineHelpAvailable(true);
  }
  // The instance and the registered opener stay even if this load fails. openTopic then finds no
  // documents and shows the notice.
  return instance->load(FNPath(joinHelpPath(folder, kHelpMapName).c_str(), FPath::kFile));
}

bool UOnlineHelp::load(const FNPath& mapFile) {
  FNFileSystem* files = FNFileSystem::instance();
  if (!files) return false;
  FNPath path(mapFile);
  FStream* stream = files->openStream(path, FFileSystem::kRead, nullptr);
  if (!stream) return false;
  std::string text;
  char buffer[4096];
  // Reads until a call returns zero or less, so a read error ends the text just as the end of the
  // file does.
  for (int64_t got; (got = stream->read(buffer, sizeof(buffer))) > 0;) text.append(buffer, static_cast<size_t>(got));
  files->closeStream(stream);
  const std::string mapText = FNFileSystem::nativeText(path);
  const size_t slash = mapText.find_last_of('/');
  // Documents are looked up beside the map: a map at "app/Help/help map.txt" gives "app/Help".
  helpFolder = FNPath(slash == std::string::npos ? "" : mapText.substr(0, slash).c_str(), FPath::kFolder);
  UHelpMapContents parsed;
  // Documents of an earlier load keep their positions and new ones are numbered after them, while
  // the topics are replaced as a whole. The results are taken over even when the parse stops
  // early; only the return value tells the difference.
  parsed.documents = documents;
  const bool complete = parseHelpMap(text, parsed);
  documents = std::move(parsed.documents);
  topics = std::move(parsed.topics);
  localiseDocuments(currentLanguageCode());
  return complete;
}

void UOnlineHelp::localiseDocuments(const std::string& language) {
  // The plain names serve "us" and an unknown language, so neither needs a lookup.
  if (language.empty() || language == "us") return;
  const std::string folder = FNFileSystem::nativeText(helpFolder);
  for (std::string& document : documents) {
    if (!isSafeDocumentName(document)) continue;
    const std::string localised = document + "_" + language;
    // For "guide" and language "de" the entry becomes "guide_de" only if that help file exists. It
    // is replaced in place, so "[n]" references keep pointing at the right document.
    if (helpFileExists(joinHelpPath(folder, withHelpExtension(localised, FFileTypes::helpFile().getUnixExtension()))))
      document = localised;
  }
}

std::string UOnlineHelp::documentPath(size_t index) const {
  // The index is not checked here; the caller must pass one below documents.size().
  return joinHelpPath(FNFileSystem::nativeText(helpFolder),
                      withHelpExtension(documents[index], FFileTypes::helpFile().getUnixExtension()));
}

bool UOnlineHelp::openTopic(const char* topic) {
  const std::string name = topic ? topic : "";
  if (UController* controller = UController::instance;
      controller && (controller->getModifierKeys() & kAllHelpModifiers) == kAllHelpModifiers) {
    notifyHelp(name);
    return true;
  }
  if (!instance || instance->documents.empty()) {
    notifyHelp(ITranslator::get().translate(kNoManualText));
    return false;
  }
  return instance->showTopic(name);
}

bool UOnlineHelp::showTopic(const std::string& topic) {
  // Expects at least one document, which openTopic checks beforehand; without one, the clamp below
  // would have no valid position to choose.
  size_t document = 0;
  std::string page;
  uint32_t command = ui::HH_DISPLAY_TOPIC;
  const auto found = topics.find(topic);
  if (found != topics.end()) {
    const std::string& reference = found->second;
    const size_t close = reference.find(']');
    // A reference without its closing bracket is a page of the first document.
    if (!reference.empty() && reference[0] == '[' && close != std::string::npos) {
      // For "[1]open.htm" the number is read after the bracket and the page is "open.htm".
      // Out-of-range numbers are clamped: with two documents, "[9]open.htm" uses document 1.
      const long number = std::strtol(reference.c_str() + 1, nullptr, 10);
      const long last = static_cast<long>(documents.size()) - 1;
      document = static_cast<size_t>(number < 0 ? 0 : number > last ? last : number);
      page = reference.substr(close + 1);
    } else {
      page = reference;
    }
  } else if (topic == "toc") {
    command = ui::HH_DISPLAY_TOC;
  } else if (topic == "index") {
    command = ui::HH_DISPLAY_INDEX;
  } else {
    return false;
  }
  // The parser stores document names unchecked, so the test comes here, before a path is built
  // from one.
  if (!isSafeDocumentName(documents[document])) return false;
  const std::string path = documentPath(document);
  if (static_cast<int32_t>(document) != onlineHelpLastDocument) {
    // Windows showing another document are closed first; a further topic of the same document
    // leaves them open.
    ui::htmlHelp(ui::Hwnd(), "", ui::HH_CLOSE_ALL, 0);
    onlineHelpLastDocument = static_cast<int32_t>(document);
  }
  // The viewer expects a page as "file::page", while the contents and the index are opened on the
  // file alone.
  const std::string file = command == ui::HH_DISPLAY_TOPIC ? path + "::" + page : path;
  ui::htmlHelp(helpOwnerWindow(), file, command, 0);
  return true;
}

bool UOnlineHelp::openDocumentation(const char* manualName) {
  const std::string name = manualName ? manualName : "";
  const std::string folder = joinHelpPath(moduleFolderText(), kManualFolder);
  const std::string extension = std::string(".") + FFileTypes::pdfFile().getUnixExtension();
  const std::string language = currentLanguageCode();
  const bool localised = !language.empty() && language != "us";
  std::string path = joinHelpPath(folder, (localised ? name + "_" + language : name) + extension);
  // Falls back to the untranslated manual: if "guide_de" is not found, "guide" is tried. The
  // notice below therefore shows the last path tried.
  if (!helpFileExists(path) && localised) path = joinHelpPath(folder, name + extension);
  if (name.empty() || !helpFileExists(path)) {
    notifyHelp(std::string(ITranslator::get().translate(kNoManualText)) + path);
    return false;
  }
  // The manual's folder is passed along with the file, and the result of the open call is returned
  // as it is.
  return ui::shellOpen(helpOwnerWindow(), path, folder);
}
