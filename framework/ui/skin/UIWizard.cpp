// UIWizard: opening a skin source, loading a description with its includes, the defines and
// conditions, the loop variables, and the listeners.
#include "framework/ui/skin/UIWizard.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <utility>

#include "framework/core/FMessage.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/persistence/FVFileSystem.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FFileTypes.h"
#include "framework/runtime/FPath.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionReader.h"
#include "framework/ui/skin/UIResourceNodes.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/values/FValueTable.h"

namespace {

// The accessors here wrap function-local statics, so each value is set up at its first use,
// whatever order the program's static objects start in. They return references, which lets callers
// assign through the call.
uint32_t& skinOptions() {
  static uint32_t options = UIWizard::kDefaultOptions;
  return options;
}

// The wizard that answers skin lookups. It can differ from the process wizard, and it is null
// until a wizard is constructed or set, and again once the active one is destroyed.
UIWizard*& activeWizard() {
  static UIWizard* wizard = nullptr;
  return wizard;
}

// Not a static object: its destructor would run at unload before the library's own end, which
// still uses it.
UIWizard*& processWizard() {
  static UIWizard* wizard = nullptr;
  return wizard;
}

UIWizard::SkinThemeHook& skinThemeHook() {
  static UIWizard::SkinThemeHook hook = nullptr;
  return hook;
}

// Lookups and templates always go to the wizard that is active at the moment of the call, so the
// wizard component's own wizard serves while it builds.
class ActiveWizardSkin final : public ISkinLookup, public ITemplateFactory {
 public:
  // Asked afresh in each method and never cached, since the active wizard or its description may
  // change between two calls. Null means no wizard or no description, and every lookup below then
  // answers false or null.
  static UIDescription* description() {
    UIWizard* wizard = UIWizard::getActive();
    return wizard != nullptr ? wizard->currentDescription() : nullptr;
  }

  bool findColor(const char* name, UColor& out) override {
    UIDescription* skin = description();
    return skin != nullptr && skin->findColor(name, out);
  }
  UBitmapCollection* findBitmapCollection(const char* name) override {
    UIDescription* skin = description();
    return skin != nullptr ? skin->getBitmapCollection(name) : nullptr;
  }
  UBitmap* findBitmap(const char* name) override {
    UIDescription* skin = description();
    return skin != nullptr ? skin->getBitmap(name, true) : nullptr;
  }
  bool findVariable(const char* name, int32_t& out) override {
    UIDescription* skin = description();
    return skin != nullptr && skin->findDefine(name, out);
  }
  // The returned pointer refers to the skinName member, so the next call may overwrite it. Callers
  // that keep the name must copy it.
  const char* getSkinName() override {
    UIDescription* skin = description();
    if (skin == nullptr || !skin->getHeaderValue("Skin-Name", skinName)) return nullptr;
    return skinName.c_str();
  }
  bool reloadDescription() override {
    UIWizard* wizard = UIWizard::getActive();
    return wizard != nullptr && wizard->reload();
  }

  // The template is looked up here first so that its help topic and size limits reach the caller's
  // data before the view is built. The wizard then finds it again by name in the same description.
  UView* createTemplateView(const char* name, FControllerInterface* controller, UTemplateNodeData* data) override {
    UIWizard* wizard = UIWizard::getActive();
    UIDescription* skin = description();
    if (wizard == nullptr || skin == nullptr || name == nullptr) return nullptr;
    UIDescriptionNode* node = skin->findTemplate(name);
    if (node == nullptr) return nullptr;
    if (data != nullptr) describeTemplate(*node, *data);
    return wizard->createView(name, controller, nullptr);
  }
  bool hasTemplate(const char* name) override {
    UIDescription* skin = description();
    return skin != nullptr && name != nullptr && skin->findTemplate(name) != nullptr;
  }
  // False also when the text parses but holds no template, because parseTemplateText answers null
  // for both.
  bool mergeTemplates(const char* text) override {
    UIWizard* wizard = UIWizard::getActive();
    return wizard != nullptr && text != nullptr && wizard->parseTemplateText(text) != nullptr;
  }

 private:
  static void describeTemplate(UIDescriptionNode& node, UTemplateNodeData& data) {
    // The kind is what makes the downcast valid: findTemplate hands back the base node type. For
    // another kind, data keeps what the caller put in it.
    if (node.getKind() != UIDescriptionNode::kTemplate) return;
    const auto& templateNode = static_cast<const UITemplateNode&>(node);
    data.helpTopic = templateNode.help.c_str();
    data.sizeLimits = templateNode.sizeLimit;
  }

  std::string skinName;
};

// One object serves as both the skin lookup and the template factory for the whole process. The
// wizard constructor installs its address and the destructor does not take it out, so it has to
// outlive every wizard; a static does.
ActiveWizardSkin& activeSkin() {
  static ActiveWizardSkin skin;
  return skin;
}

// The default scheme's skin items as they were before a top-level load, put back when the load
// fails: the reader applies a skin's scheme at its end tag, long before an include can fail.
class SchemeSnapshot {
 public:
  // The copy must be made before parsing starts. Without a default scheme nothing is saved, and
  // restore() then does nothing.
  SchemeSnapshot() {
    UScheme* scheme = UScheme::getDefault();
    if (scheme != nullptr) saved.reset(new UScheme(*scheme));
  }
  void restore() {
    UScheme* scheme = UScheme::getDefault();
    if (saved != nullptr && scheme != nullptr) scheme->copySkinItems(*saved);
  }

 private:
  // UScheme is reference counted, so the copy is given up through release() and not through the
  // plain delete that unique_ptr would use.
  struct Release {
    void operator()(UScheme* scheme) const { scheme->release(); }
  };
  std::unique_ptr<UScheme, Release> saved;
};

// The cast matters: std::isspace is undefined for negative values, which a plain char above 127
// can be.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// --- Listeners -----------------------------------------------------------------------------------

UIDescriptionListener::UIDescriptionListener() { UIWizard::instance().addListener(this); }

UIDescriptionListener::~UIDescriptionListener() {
  // The instance is never destroyed once made; a listener made before it cannot exist.
  UIWizard::instance().removeListener(this);
}

// A listener added twice is listed twice, and each removeListener call takes off one entry. The
// list holds plain pointers and owns none of them.
void UIWizard::addListener(UIDescriptionListener* listener) {
  if (listener != nullptr) listeners.push_back(listener);
}

void UIWizard::removeListener(UIDescriptionListener* listener) {
  auto found = std::find(listeners.begin(), listeners.end(), listener);
  if (found != listeners.end()) listeners.erase(found);
}

void UIWizard::notifyListeners() {
  // A copy: a listener may go while the others are told.
  const std::vector<UIDescriptionListener*> told = listeners;
  // The membership test on the live list skips a listener that was removed, and perhaps destroyed,
  // by one told earlier in this round. One added during the round is not in the copy and waits for
  // the next reload.
  for (UIDescriptionListener* listener : told)
    if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end()) listener->descriptionReloaded();
}

// --- Process-wide state --------------------------------------------------------------------------

UIWizard::UIWizard() {
  // The first wizard constructed becomes the active one; a later one serves lookups only after
  // setActive(). The lookup and factory are installed only where none is present, so one installed
  // earlier stays.
  if (activeWizard() == nullptr) activeWizard() = this;
  if (ISkinLookup::get() == nullptr) ISkinLookup::install(&activeSkin());
  if (ITemplateFactory::get() == nullptr) ITemplateFactory::install(&activeSkin());
  // The translator declares this itself only when a wizard already exists at its choice.
  if (ITranslator::isAsianLanguage(ITranslator::get().getUILanguage())) addDefine("Language:Asia");
}

UIWizard::~UIWizard() {
  // Cleared before the description is released, so that lookups made during the release no longer
  // reach this wizard. If another wizard is active, it stays so.
  if (activeWizard() == this) activeWizard() = nullptr;
  cmRelease(description);
}


// Made on first demand. The pointer is stored only after the constructor has returned, so code run
// by the constructor must not call instance(): it would find null and construct again.
UIWizard& UIWizard::instance() {
  UIWizard*& wizard = processWizard();
  if (wizard == nullptr) wizard = new UIWizard;
  return *wizard;
}

// A library that unloads takes its wizard along: left behind, it is memory nobody can reach.
void UIWizard::destroyInstance() { delete std::exchange(processWizard(), nullptr); }

UIWizard* UIWizard::getActive() { return activeWizard(); }
void UIWizard::setActive(UIWizard* wizard) { activeWizard() = wizard; }
uint32_t UIWizard::getSkinOptions() { return skinOptions(); }
void UIWizard::setSkinOptions(uint32_t options) { skinOptions() = options; }
void UIWizard::setSkinThemeHook(SkinThemeHook hook) { skinThemeHook() = hook; }
void UIWizard::setResetsScheme(bool on) {
  skinOptions() = on ? (skinOptions() | kResetScheme) : (skinOptions() & ~static_cast<uint32_t>(kResetScheme));
}

// --- Description ---------------------------------------------------------------------------------

UIDescription* UIWizard::getDescription() {
  // Creates an empty description when there is none, so callers need no null check. The wizard
  // keeps the reference; callers that hold on to the result must add their own.
  if (description == nullptr) description = new UIDescription;
  return description;
}

// Takes its own reference, so a caller that made the description still has to release its own.
// Passing null just drops the current one, with no presets, theme hook or change notice.
void UIWizard::setDescription(UIDescription* next) {
  // Added before the old one is released: if next is already the current description, the reverse
  // order could destroy it in between.
  if (next != nullptr) next->addRef();
  cmRelease(description);
  description = next;
  if (next == nullptr) return;
  next->loadPresets();
  next->runOnLoad();
  if (next->hasSchemeItems()) next->loadCursors();
  // The skin's colour theme is the program's: a wizard component's own skin leaves it alone.
  if (skinThemeHook() != nullptr && this == processWizard()) skinThemeHook()(*next);
  // Image references made before any skin (the scheme's among them) resolve on this notice,
  // the first load's as much as a reload's.
  ISkinLookup::notifyDescriptionChanged();
}

// --- Loading -------------------------------------------------------------------------------------

FFileSystem* UIWizard::openSkinSource(FPath& path, std::string& entry) {
  // On success the caller owns one reference to the returned file system, and entry names the file
  // to read inside it. On failure the result is null; the error text is left to the caller.
  const FFileType& type = path.getFileType();
  // By the extension alone: the XML type is registered by a start-up hook that may not have run.
  CmStr extension;
  path.getExtension(extension);
  const bool isXml = type.matches(FFileTypes::xmlFile()) ||
                     extension.compare(FFileTypes::xmlFile().getUnixExtension(), kCmCaseInsensitive) == 0;
  FVFileSystem* source = nullptr;
  if (isXml) {
    // The source is the folder around the file, so that includes can be found beside it: for
    // "themes/dark/main.xml" the entry is "main.xml" and the source is "themes/dark". The path is
    // cloned because ascend() changes the object it is called on.
    entry = path.getName().text();
    CmRef<FPath> folder(static_cast<FPath*>(path.clone()));
    if (!folder || !folder->ascend()) return nullptr;
    folder->setKind(FPath::kFolder);
    source = new FVFileSystem(*folder, true);
  } else if (FResourceArchive::registerTypes() && type.matches(FResourceArchive::fileType())) {
    // A package has a fixed entry name, and the package file itself is the source.
    entry = "skin.xml";
    source = new FVFileSystem(path, true);
  } else {
    return nullptr;
  }
  if (!source->isValid()) {
    source->release();
    return nullptr;
  }
  return source;
}

// A code of 0 empties the message, so a successful parse wipes the text left by an earlier
// failure.
void UIWizard::takeParserError(const char* text, int32_t code, const CmStr& line) {
  errorMessage = code != 0 && text != nullptr ? text : "";
  errorPosition = line;
}

// The error fields are taken while the reader still exists, on success as well as failure. On
// success the caller owns the description in out; otherwise out is null.
bool UIWizard::parseInto(FStream& stream, FFileSystem* source, UIDescription*& out) {
  UIDescriptionReader reader(&stream, source);
  const bool ok = reader.parse(this);
  CmStr line;
  reader.getErrorLine(line);
  takeParserError(reader.getErrorText(), reader.getErrorCode(), line);
  // False leaves the templates unresolved, as they may refer to parts that come from includes not
  // merged yet. The callers resolve them afterwards.
  out = ok ? reader.takeDescription(false) : nullptr;
  return out != nullptr;
}

// Loads one file, then its includes recursively, each merged into the file that names it. The
// result belongs to the caller. Null means that this file or one below it failed, with the message
// and position set where that happened.
UIDescription* UIWizard::loadDescription(FFileSystem& source, const FPath& entry, int32_t depth) {
  // Also ends includes that form a circle: if a.xml includes b.xml and b.xml includes a.xml, the
  // depth grows by one each time until the limit stops it.
  if (depth >= kMaxIncludeDepth) {
    errorMessage = ITranslator::get().translate("Includes nest too deep!");
    errorPosition = entry.fullText().text();
    return nullptr;
  }
  FPath path(entry);
  // Applied at every depth, so an include's path is held to the same rule as the top entry, before
  // any stream is opened.
  if (!UIDescription::staysInSkin(path.fullText().text())) {
    errorMessage = ITranslator::get().translate("Invalid Skin File!");
    errorPosition = entry.fullText().text();
    return nullptr;
  }
  FStream* stream = source.openStream(path, FFileSystem::kRead, nullptr);
  if (stream == nullptr) {
    errorMessage = ITranslator::get().translate("Invalid Skin File!");
    errorPosition = entry.fullText().text();
    return nullptr;
  }
  // Top level only, and before the parse: a reset at a deeper level would wipe the scheme items
  // that the including file has just applied.
  if (depth == 0 && (skinOptions() & kResetScheme) != 0) {
    if (UScheme* scheme = UScheme::getDefault()) scheme->reset();
  }
  UIDescription* loaded = nullptr;
  parseInto(*stream, &source, loaded);
  source.closeStream(stream);
  if (loaded == nullptr) return nullptr;
  // Set before the includes are collected. reload() later reads the source and the base path back
  // from the description.
  loaded->setSource(&source, &entry);
  if ((skinOptions() & kFollowIncludes) != 0) {
    std::vector<FPath> includes;
    loaded->collectIncludes(includes);
    for (const FPath& include : includes) {
      UIDescription* part = loadDescription(source, include, depth + 1);
      if (part == nullptr) {
        // One failed include discards the whole load, along with the parts already merged; no
        // partial description is returned.
        loaded->release();
        return nullptr;
      }
      // No release follows, unlike after setDescription(): merge() takes over the reference to the
      // part.
      loaded->merge(part);
    }
  }
  // Resolved once, when the tree is complete. Doing it per include would miss templates that a
  // later include brings in.
  if (depth == 0) loaded->resolveTemplates();
  return loaded;
}

bool UIWizard::load(FPath& path) {
  std::string entry;
  CmRef<FFileSystem> source(openSkinSource(path, entry));
  if (!source) {
    errorMessage = ITranslator::get().translate("Invalid Skin File!");
    errorPosition = "";
    return false;
  }
  return loadAndSet(*source, FPath(entry.c_str(), FPath::kFile));
}

// The current description is replaced only after the entire load has succeeded, so a failure
// leaves it in use and puts the scheme's skin items back.
bool UIWizard::loadAndSet(FFileSystem& source, const FPath& entry) {
  SchemeSnapshot before;
  UIDescription* loaded = loadDescription(source, entry, 0);
  if (loaded == nullptr) {
    before.restore();
    return false;
  }
  setDescription(loaded);
  // Gives up the reference from loading; setDescription() has added the wizard's own.
  loaded->release();
  return true;
}

// A bare stream has no file system behind it, so includes are not followed and no source is
// recorded. With merge, the scheme is not reset, and the result joins the description already in
// use.
bool UIWizard::loadFromStream(FStream& stream, bool merge) {
  if (!merge && (skinOptions() & kResetScheme) != 0) {
    if (UScheme* scheme = UScheme::getDefault()) scheme->reset();
  }
  UIDescription* loaded = nullptr;
  if (!parseInto(stream, nullptr, loaded)) return false;
  loaded->resolveTemplates();
  if (!merge) {
    setDescription(loaded);
    loaded->release();
  } else if (description != nullptr) {
    description->merge(loaded);
  } else {
    description = loaded;
  }
  return true;
}

bool UIWizard::loadPackageFromStream(FStream& stream) {
  if (!FResourceArchive::registerTypes()) return false;
  auto* archive = new FResourceArchive(&stream);
  // The archive must be opened before it is wrapped. On failure it is released here, as nothing
  // else has taken it over yet.
  if (!archive->open()) {
    archive->release();
    errorMessage = ITranslator::get().translate("Invalid Skin File!");
    errorPosition = "";
    return false;
  }
  CmRef<FVFileSystem> source(new FVFileSystem(archive, true));
  return loadAndSet(*source, FPath("skin.xml", FPath::kFile));
}

namespace {
// The parse of a text held in memory: no source, no includes, templates resolved.
UIDescription* parseInMemory(UIWizard& wizard, const char* text) {
  if (text == nullptr) return nullptr;
  UIDescriptionReader reader(text, static_cast<int32_t>(std::strlen(text)));
  if (!reader.parse(&wizard)) return nullptr;
  return reader.takeDescription(true);
}
}  // namespace

// Adds the text's content to the current description, or makes it the description if there is
// none. Text that fails to parse changes nothing.
void UIWizard::parseDescription(const char* text) {
  UIDescription* parsed = parseInMemory(*this, text);
  if (parsed == nullptr) return;
  if (description != nullptr) {
    description->merge(parsed);
  } else {
    description = parsed;
    description->runOnLoad();
  }
}

// The result is the caller's to release; the wizard's own description is not touched.
UIDescription* UIWizard::parseText(const char* text) { return parseInMemory(*this, text); }

UIDescriptionNode* UIWizard::parseTemplateText(const char* text) {
  UIDescription* parsed = parseInMemory(*this, text);
  if (parsed == nullptr) return nullptr;
  UIDescriptionNode* templates = parsed->getTemplates();
  // Text without templates is dropped whole, so other content in it is not merged either.
  if (templates->countChildren() == 0) {
    parsed->release();
    return nullptr;
  }
  // Fetched before the merge, after which parsed belongs to the current description and must no
  // longer be used here. The returned node is owned by that description, not by the caller.
  UIDescriptionNode* first = templates->getChild(0);
  if (description != nullptr) {
    description->merge(parsed);
  } else {
    description = parsed;
  }
  return first;
}

bool UIWizard::reload() {
  if (description == nullptr || description->getSource() == nullptr) return false;
  // The reference is added by hand because CmRef adopts the pointer without counting it. It is
  // needed because replacing the description releases the old one, which may hold the last other
  // reference to this source; the entry path is copied for the same reason.
  CmRef<FFileSystem> source(description->getSource());
  source->addRef();
  const FPath entry(description->getBasePath());
  if (!loadAndSet(*source, entry)) return false;
  // Reached only after a successful load, when the new description is already in place, so
  // listeners can query it at once.
  notifyListeners();
  return true;
}

// Shows the message and position of the latest load or parse. Without an installed presenter it
// does nothing.
void UIWizard::showValidationError() {
  std::string text = "Skin validation failed: ";
  text += errorMessage.text();
  text += "\n";
  text += errorPosition.text();
  // The alert box lives above this layer; its presenter is what it installs below.
  if (IAlertPresenter* presenter = FAlertFromThread::getPresenter())
    presenter->showAlert(FAlertFromThread::kNotice, text.c_str(), nullptr, nullptr, nullptr, nullptr);
}

// Answers 1 for the reload message even if the reload fails: the value says that the message was
// handled, not that a new skin is in use.
int32_t UIWizard::handleMessage(FMessage& message) {
  if (!message.isMessage("ReloadDescription")) return 0;
  reload();
  return 1;
}

// --- Conditions and variables --------------------------------------------------------------------

void UIWizard::addDefine(const char* name) {
  // Skipping names already defined keeps the list free of duplicates, which is why removeDefine()
  // can stop at its first match.
  if (name == nullptr || isDefined(name)) return;
  defines.emplace_back(name);
}

void UIWizard::removeDefine(const char* name) {
  if (name == nullptr) return;
  for (auto it = defines.begin(); it != defines.end(); ++it) {
    if (CmStr(it->c_str()).compare(name, kCmCompareDefault) == 0) {
      defines.erase(it);
      return;
    }
  }
}

bool UIWizard::isDefined(const char* name) const {
  if (name == nullptr) return false;
  // Built in and not stored in the list, so removeDefine() cannot take it away.
  if (std::strcmp(name, "WINDOWS") == 0) return true;
  for (const std::string& define : defines)
    if (CmStr(define.c_str()).compare(name, kCmCompareDefault) == 0) return true;
  return false;
}

// Reads words from left to right without precedence or brackets. With A true, B true and C false,
// "A OR B AND C" is (A OR B) AND C, hence false. Null or blank text gives false.
bool UIWizard::evaluateCondition(const char* condition, FControllerInterface* controller) {
  if (condition == nullptr) return false;
  enum class Op { kNone, kAnd, kOr };
  bool result = false;
  bool negate = false;
  Op op = Op::kNone;
  const char* p = condition;
  while (*p != '\0') {
    while (*p != '\0' && isSpace(*p)) ++p;
    const char* start = p;
    while (*p != '\0' && !isSpace(*p)) ++p;
    if (p == start) break;
    const std::string word(start, p);
    const CmStr text(word.c_str());
    if (text.compare("NOT", kCmCompareDefault) == 0) {
      // Toggles, so "NOT NOT A" equals A. The negation is held until the next name and applies to
      // that name alone.
      negate = !negate;
    } else if (text.compare("AND", kCmCompareDefault) == 0) {
      op = Op::kAnd;
    } else if (text.compare("OR", kCmCompareDefault) == 0) {
      op = Op::kOr;
    } else {
      // The substitution buffer is reused by the next call: keep the word.
      const std::string name = substituteVariables(word.c_str());
      // The controller is asked first, and the defines only if it says no; either one can make the
      // name true. Each name is tested even when the result is already settled, so testCondition()
      // is called for all of them.
      bool term = controller != nullptr && controller->testCondition(name.c_str());
      if (!term) term = isDefined(name.c_str());
      if (negate) term = !term;
      // A name with no operator before it replaces the result so far: "A B" gives the value of B.
      result = op == Op::kAnd ? (result && term) : op == Op::kOr ? (result || term) : term;
      negate = false;
      op = Op::kNone;
    }
  }
  return result;
}

const char* UIWizard::substituteVariables(const char* text) {
  // Without variables the caller's own pointer comes back, otherwise one into the shared buffer,
  // so the result must be used or copied before the next call.
  if (variables.empty() || text == nullptr) return text;
  substituted = text;
  // Newest variable first, replacing the first occurrence of each name. With "@i" = 1 added before
  // "@j" = 4, "cell@i@j" becomes "cell@i4" and then "cell14".
  for (auto it = variables.rbegin(); it != variables.rend(); ++it) {
    const std::string name = (*it)->getName();
    if (name.empty()) continue;
    const size_t at = substituted.find(name);
    if (at == std::string::npos) continue;
    substituted.replace(at, name.size(), std::to_string((*it)->getValue()));
  }
  return substituted.c_str();
}

// --- Views ---------------------------------------------------------------------------------------

UView* UIWizard::createView(const char* templateName, FControllerInterface* controller, UView* existing) {
  // Tests the member directly and not getDescription(), which would create an empty description
  // just to find no template in it.
  if (description == nullptr || templateName == nullptr) return nullptr;
  UIDescriptionNode* node = description->findTemplate(templateName);
  if (node == nullptr) return nullptr;
  return instantiateTemplate(*node, controller, existing);
}

// instantiateTemplate, buildChildren and buildView: UIViewBuilder.cpp.

namespace {
// Shared by all wizards and null until set, so users of getControlFallback() must check it before
// calling.
UIWizard::ControlFallback controlFallback = nullptr;
}

void UIWizard::setControlFallback(ControlFallback fallback) { controlFallback = fallback; }
UIWizard::ControlFallback UIWizard::getControlFallback() { return controlFallback; }
