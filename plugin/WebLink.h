// WebLink: one entry of the plug-in's web-link menu, a title and the address it opens.
#pragma once

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

// Registered under the plug-in info's scope, "VSTPluginInfo::WebLink", the name its documents
// carry; the kind test also answers to the short name "WebLink", under which hand-written info
// files list their links.
class WebLink : public CmObject {
 public:
  static constexpr const char* kRegisteredName = "VSTPluginInfo::WebLink";
  static constexpr const char* kShortName = "WebLink";

  bool isClass(const char* className) const override {
    return cm::nameEquals(className, kRegisteredName) || cm::nameEquals(className, kShortName);
  }
  const char* getClassName() const override { return kRegisteredName; }
  bool isKindOf(const char* className) const override { return isClass(className) || CmObject::isKindOf(className); }
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &classInfo; }
  CmObject* clone() const override { return cm::cloneOf(this); }

  // Both texts are copied; null gives the empty text.
  explicit WebLink(const char* title = nullptr, const char* url = nullptr);
  WebLink(const WebLink& other);
  ~WebLink() override = default;

  // "title" and "url" as texts; a missing key reads as the empty text.
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  const char* getTitle() const { return title.text(); }
  const char* getUrl() const { return url.text(); }
  void setTitle(const char* text) { title.assign(text ? text : ""); }
  void setUrl(const char* text) { url.assign(text ? text : ""); }

 private:
  CmCharString title;
  CmCharString url;
};
