// A content file system for the editor's content commands, installed as the editor's content while
// it lives: mounted content files (each a path, a mount name and the name users see), a content
// category index, and archives made by the test's content file system, whose every step it records.
// What it does not fake (the popup's root, filter and controller, the nodes) is the browser's.
#pragma once

#include <string>
#include <vector>

#include "browser/ArchiveInfo.h"
#include "browser/BrowserContent.h"
#include "browser/VstArchiveFileSystem.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/runtime/FNPath.h"

namespace content_test {

class FakeContentSystem final : public BrowserContent {
 public:
  struct File {
    std::string path;
    std::string mountName;
    std::string name;
  };
  // One archive being made.
  class Archive : public CmObject {
   public:
    CM_CLASS_NAME_OPERATIONS(Archive, CmObject)
    CmObject* clone() const override { return nullptr; }
    CmStr mountName;
  };

  FakeContentSystem() : previous(EditorContent::install(this)) {}
  ~FakeContentSystem() override { EditorContent::install(previous); }

  int32_t countContentFiles() override { return static_cast<int32_t>(files.size()); }
  bool getContentFile(int32_t index, CmStr& path) override {
    if (index < 0 || index >= countContentFiles()) return false;
    path = files[static_cast<size_t>(index)].path.c_str();
    return true;
  }
  bool findContentFileHolding(const char* path, CmStr& contentFile) override {
    const std::string text = path ? path : "";
    for (const File& file : files) {
      const std::string prefix = "archive://" + file.mountName + "/";
      if (text.compare(0, prefix.size(), prefix) != 0) continue;
      contentFile = file.name.c_str();
      return true;
    }
    return false;
  }
  int32_t countContentCategories() override { return static_cast<int32_t>(categories.size()); }
  int64_t getContentCategory(int32_t index) override { return categories.at(static_cast<size_t>(index)); }

  bool allowsFullInfoEditing() override { return fullEditing; }
  bool runArchiveInfoDialog(CmObject* info, const char* title, int32_t mode) override {
    CmStr comment;
    getArchiveInfoText(info, "Comment", comment);
    infoDialogs.push_back(std::string(title ? title : "") + " | " + std::to_string(mode) + " | " + comment.text());
    return confirmInfo;
  }
  // The archives are made by the content file system of the test, whose archive files a close
  // builds.
  CmObject* createArchive(const char* archivePath, CmStr& target) override {
    CmStr mountName("export");
    if (!builder || !builder->mount(FNPath(archivePath, FPath::kFile), mountName, true)) return nullptr;
    created.push_back(archivePath);
    target.printf("archive://%s", mountName.text());
    auto* archive = new Archive;
    archive->mountName = mountName;
    return archive;
  }
  void addArchiveProgram(CmObject*, const char* programFile) override { programs.emplace_back(programFile); }
  bool writeArchiveInfo(CmObject* archive, CmObject* info) override {
    auto* own = dynamic_cast<ArchiveInfo*>(info);
    CmRef<FResourceArchive> made(builder ? builder->findArchive(static_cast<Archive*>(archive)->mountName.text()) : nullptr);
    infoWritten = own && made && own->writeArchiveInfo(*made);
    return infoWritten;
  }
  bool closeArchive(CmObject* archive) override {
    ++closed;
    return builder && builder->unmount(static_cast<Archive*>(archive)->mountName.text());
  }

  std::vector<File> files;
  std::vector<int64_t> categories;
  bool fullEditing = false;
  bool confirmInfo = true;
  // The file system that makes the archives; none: no archive can be made.
  VstArchiveFileSystem* builder = nullptr;
  std::vector<std::string> infoDialogs;
  std::vector<std::string> created;
  std::vector<std::string> programs;
  bool infoWritten = false;
  int32_t closed = 0;

 private:
  EditorContent* previous;
};

}  // namespace content_test
