// UOnlineHelp: the process's online help. "help map.txt" in the "Help" folder beside the module
// declares the help documents and maps topics to pages in them; a topic opens in the layer's
// help viewer, and the PDF manuals of the "documentation" folder open with their program. One
// instance at most, made by the first loadHelpMap and released at shut-down. The map is outside
// input: keys and values are cut at kMaxText characters and documents whose names could lead out
// of the help folder are never opened. User-interface thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/runtime/FNPath.h"

// What one parse of a help map gives: documents in declaration order (numbered from the count
// already there) and topics, the first definition of each kept.
struct UHelpMapContents {
  std::vector<std::string> documents;
  std::map<std::string, std::string> topics;
};

class UOnlineHelp : public CmObject {
  CM_DECLARE_CLASS_NAME(UOnlineHelp, CmObject)

 public:
  static constexpr size_t kMaxText = 255;

  UOnlineHelp();
  // Shares nothing with the other but copies of its texts; the viewer is started again.
  UOnlineHelp(const UOnlineHelp& other);
  ~UOnlineHelp() override;

  // Reads "<module folder>/Help/help map.txt" into the instance (made when there is none); false
  // without the file or when the parse stopped at an error.
  static bool loadHelpMap();
  // Shows the topic's page, or "toc" / "index" of the first document; true when the viewer was
  // asked to show something. With Shift, Alt and Ctrl held the topic's name is shown instead.
  static bool openTopic(const char* topic);
  // Opens "<module folder>/documentation/<name>[_<language>].pdf"; true when its program started.
  static bool openDocumentation(const char* manualName);
  static UOnlineHelp* getInstance() { return instance; }
  // The folder that holds "Help" and "documentation": the controller's module folder unless one
  // is set here (empty text goes back to the controller's).
  static void setModuleFolder(const char* folder);
  // The instance's end (the shut-down hook; tests).
  static bool releaseInstance();

  // Parses map text into `into`; false when a ":" inside a value stopped it (what came before
  // stays).
  static bool parseHelpMap(std::string_view text, UHelpMapContents& into);
  // Whether a declared document name stays inside the help folder: no "..", no separator, not
  // absolute.
  static bool isSafeDocumentName(std::string_view name);

  const std::vector<std::string>& getDocuments() const { return documents; }
  // The number of the document shown last; -1 before any.
  static int32_t lastShownDocument();

 private:
  bool load(const FNPath& mapFile);
  void localiseDocuments(const std::string& language);
  bool showTopic(const std::string& topic);
  std::string documentPath(size_t index) const;

  static UOnlineHelp* instance;

  FNPath helpFolder{FNPath::kFolder};
  std::map<std::string, std::string> topics;
  std::vector<std::string> documents;
  uint32_t cookie = 0;
};
