// WebLink: the attribute form of a web-link entry.
#include "plugin/WebLink.h"

#include "framework/core/FAttributes.h"

// Makes the link class known to the framework by name and moves its two texts to and from an
// attribute set. Storing and loading use the same two keys, so a stored link loads back as it was.
constinit ClassInfo WebLink::classInfo{WebLink::kRegisteredName, &CmObject::classInfo, &cm::createInstance<WebLink>,
                                       static_cast<uint16_t>(sizeof(WebLink)), 0};
namespace {
[[maybe_unused]] const ClassInfo* const enrolledWebLink = ClassInfo::enroll(&WebLink::classInfo);
}  // namespace

WebLink::WebLink(const char* title, const char* url) : title(title ? title : ""), url(url ? url : "") {}

WebLink::WebLink(const WebLink& other) : CmObject(other), title(other.title), url(other.url) {}

bool WebLink::storeAttributes(FAttributes& attributes) const {
  attributes.setString("title", title.text());
  attributes.setString("url", url.text());
  return true;
}

bool WebLink::loadAttributes(FAttributes& attributes) {
  // A missing key clears the text, so loading into a used object leaves nothing of its former
  // link.
  if (!attributes.queryString("title", title)) title.assign("");
  if (!attributes.queryString("url", url)) url.assign("");
  return true;
}
