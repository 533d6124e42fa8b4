// UIDescription: a skin as a tree of typed description nodes under one "skin" root, filed into
// six sections, with the resources it names built from the skin's files on first use and cached
// in their nodes. User-interface thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/runtime/FPath.h"
#include "framework/ui/skin/UIDescriptionNode.h"

class FFileSystem;
class FStream;
struct IWindowShape;
class UAnimation;
class UBitmap;
class UBitmapCollection;
class UBitmapFont;
class UColor;
class UCursor;
class UDIBitmap;
class UScheme;
class UView;
struct URectCoords;

class UIBitmapNode;
class UIDescription;

// The root node: it knows its document and keeps the six sections once found or made.
class UISkinNode : public UIDescriptionNode {
 public:
  explicit UISkinNode(UIDescription& owner);
  UIDescription* getDescription() const override { return document; }
  // The cached section, else the first child of that kind, else a new empty one appended.
  UIDescriptionNode* section(int32_t kind);
  // The cached section or the first child of that kind; null when there is none yet.
  UIDescriptionNode* existingSection(int32_t kind);
  // Drops the cached pointer of a section that was removed.
  void forgetSection(int32_t kind);

 private:
  static int32_t slotOf(int32_t kind);

  UIDescription* document;
  UIDescriptionNode* sections[6] = {};
};

class UIDescription : public CmObject {
  CM_CLASS_NAME_OPERATIONS(UIDescription, CmObject)

 public:
  // Hooks of the layers above that build what this layer cannot: theme bitmaps (graphics_upper),
  // scripts, custom-view settings and layouts (the script and custom view layer). Without them
  // the answers are the plain bitmap, null and null.
  using ThemeBitmapMaker = UBitmap* (*)(UDIBitmap& bitmap, const char* group);
  using SettingsMaker = CmObject* (*)(UIDescriptionNode& node);
  using LayoutsMaker = CmObject* (*)(UIDescription& description, const char* prefix);
  static void setThemeBitmapMaker(ThemeBitmapMaker maker);
  static void setCustomSettingsMaker(SettingsMaker maker);
  static void setCustomViewLayoutsMaker(LayoutsMaker maker);
  // The script layer's: compiles a script text under its source name (the caller's reference,
  // or null when nothing compiled), and runs a compiled script for its result.
  using ScriptCompiler = CmObject* (*)(const char* sourceName, const char* text);
  using ScriptRunner = int32_t (*)(CmObject* script);
  static void setScriptHooks(ScriptCompiler compiler, ScriptRunner runner);
  // The "graphics" element's view: drawn by its compiled script, then its subviews. Null without
  // a script or without the script layer.
  using GraphicsViewMaker = UView* (*)(const URectCoords& frame, const char* title, CmObject* script);
  static void setGraphicsViewMaker(GraphicsViewMaker maker);
  static UView* makeGraphicsView(const URectCoords& frame, const char* title, CmObject* script);

  UIDescription();
  UIDescription(const UIDescription&) = delete;
  UIDescription& operator=(const UIDescription&) = delete;
  ~UIDescription() override;
  // A description owns its node tree and nothing copies one: copying is refused.
  CmObject* clone() const override { return nullptr; }

  // Whether a file path of the skin stays inside the skin: not rooted, not on a drive, never
  // climbing above the skin's folder. A skin is outside input.
  static bool staysInSkin(const char* path);

  // Takes a reference on the source and copies the path (empty when null).
  void setSource(FFileSystem* source, const FPath* path);
  FFileSystem* getSource() const { return source; }
  const FPath& getBasePath() const { return basePath; }

  UISkinNode& getRoot() { return *root; }
  // Section access, making the section when it is missing.
  UIDescriptionNode* getHeader() { return root->section(UIDescriptionNode::kHeader); }
  UIDescriptionNode* getResources() { return root->section(UIDescriptionNode::kResources); }
  UIDescriptionNode* getScheme() { return root->section(UIDescriptionNode::kScheme); }
  UIDescriptionNode* getTemplates() { return root->section(UIDescriptionNode::kTemplates); }
  UIDescriptionNode* getScripts() { return root->section(UIDescriptionNode::kScripts); }
  UIDescriptionNode* getDefinitions() { return root->section(UIDescriptionNode::kDefinitions); }
  // Replace the section (the old one is deleted); the new one is taken over.
  void setHeader(UIDescriptionNode* header);
  void setScheme(UIDescriptionNode* scheme);

  // --- Lookups ---------------------------------------------------------------------------------
  UIDescriptionNode* findTemplate(const char* name);
  bool findColor(const char* name, UColor& out);
  void setColor(const char* name, const UColor& color);
  bool findDefine(const char* name, int32_t& out);
  bool hasSchemeItems();
  // The scheme section's colours, fonts and sizes into the scheme; null is the current scheme.
  void applyScheme(UScheme* scheme);

  // --- Resources (every result borrowed unless said otherwise) ---------------------------------
  UIDescriptionNode* findBitmapNode(const char* name);
  UBitmap* getBitmap(const char* name, bool applyMask);
  UBitmap* loadBitmap(UIDescriptionNode* node, bool applyMask);
  void setNodeBitmap(UIDescriptionNode* node, UBitmap* bitmap);
  bool forgetBitmap(UBitmap* bitmap);
  // The bitmap the node holds once loaded (borrowed); null before.
  UBitmap* getNodeBitmap(const UIDescriptionNode* node) const;
  UBitmapCollection* getBitmapCollection(const char* name);
  UIDescriptionNode* findShapeNode(const char* name);
  // The shape built from the shape's areas (borrowed); null without areas that give a region.
  IWindowShape* getShape(const char* name);
  UBitmapFont* getBitmapFont(const char* name);
  // The skin's film-strip animation of that name, else the graphics layer's animation of that
  // name for the bitmap; the caller owns the result.
  UAnimation* getAnimation(const char* name, CmObject* target, UBitmap* bitmap);
  UCursor* getCursor(const char* name);
  UIDescriptionNode* findScriptNode(const char* name);
  // The script compiled from the script element of that name on first request (borrowed: the
  // node keeps it); null while the script layer has no engine or the text does not compile.
  CmObject* getScript(const char* name);
  // The result of the script "onLoad"; 0 without one.
  int32_t runOnLoad();
  // Owned by the caller; null when absent or when no maker is installed.
  CmObject* getCustomSettings(const char* name);
  CmObject* getCustomViewLayouts(const char* prefix);

  // --- Header ----------------------------------------------------------------------------------
  bool getHeaderValue(const char* name, std::string& out);
  void setHeaderValue(const char* name, const char* value, bool create);
  UIDescriptionNode* findHeaderInfo(const char* name);
  UBitmap* getPreviewBitmap();
  // Both answer the list's new count; 0 while the header was never created or read.
  int32_t collectIncludes(std::vector<FPath>& paths);
  int32_t collectTranslations(std::vector<FPath>& paths);
  void loadTranslations();

  void loadCursors();
  void loadPresets();
  void preloadResources();
  void resolveTemplates();
  // Moves other's header, templates, resources, scheme and definitions here and releases other.
  void merge(UIDescription* other);

  // --- Writing ---------------------------------------------------------------------------------
  bool saveToFile(FPath& path);
  bool writeXml(FStream& stream);
  static std::string describeNode(const UIDescriptionNode& node);

 private:
  void replaceSection(int32_t kind, UIDescriptionNode* replacement);
  // The objects built from nodes, one reference each, released when the node leaves the
  // document or the document goes.
  CmObject* cached(const UIDescriptionNode* node) const;
  void setCached(const UIDescriptionNode* node, CmObject* object);
  void forgetTree(const UIDescriptionNode& node);
  void handCachesTo(UIDescription& target, const UIDescriptionNode& node);

  UIDescriptionNode* findSortedResource(const char* name, int32_t kind);
  UDIBitmap* readImage(const char* path);
  bool existsInSource(const char* path);
  UBitmap* bitmapFromPathOrResource(UIBitmapNode& node, bool applyMask);
  UBitmapCollection* buildCollection(UIDescriptionNode& node);
  UBitmapFont* buildFont(UIDescriptionNode& node);
  UCursor* loadCursor(UIDescriptionNode& node);
  int32_t collectPaths(std::vector<FPath>& paths, int32_t kind);

  UISkinNode* root;
  FFileSystem* source = nullptr;
  FPath basePath;
  std::unordered_map<const UIDescriptionNode*, CmObject*> cache;
  std::set<const UIDescriptionNode*> loading;
  std::unordered_map<const UIDescriptionNode*, IWindowShape*> shapes;
};
