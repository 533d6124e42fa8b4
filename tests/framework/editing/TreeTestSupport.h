// What the tree, informer and command tests share: an informer over texts whose children come
// from a table (so a tree read back from storage finds them again), helpers that list entry names
// and shape trees, and the two stored forms as round trips.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/core/CmContainer.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeInformer.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FMemoryStream.h"

namespace tree_test {

using Names = std::vector<std::string>;

// Names CmString data objects by their text; the children of "X" are the table's texts for
// "X", each as a new CmString. Counts what it is asked.
class TextInformer : public GTreeInformer {
 public:
  CM_DECLARE_CLASS_NAME(TextInformer, GTreeInformer)
  explicit TextInformer(GTree* tree, uint32_t flags = 0) : GTreeInformer(tree, flags) {}

  const char* getObjectName(CmObject* object) override {
    auto* text = dynamic_cast<CmString*>(object);
    return text ? text->fText.text() : GTreeInformer::getObjectName(object);
  }
  bool hasChildObjects(CmObject* object, GTreeEntry*) override { return children.count(nameOf(object)) > 0; }
  bool getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) override {
    ++childQueries;
    hint = givenHint;
    auto found = children.find(nameOf(object));
    if (found == children.end()) return answerEmpty;
    for (const std::string& child : found->second) list.add(new CmString(child.c_str()));
    return true;
  }
  bool removeObjects(const CmContainer& objects, CmObject* parent) override {
    ++removeQueries;
    (void)objects;
    (void)parent;
    return allowRemove;
  }
  bool moveObjects(const CmContainer&, CmObject*, CmObject*) override { return allowMove; }
  bool insertObjects(const CmContainer&, GTreeEntry*) override { return allowInsert; }
  bool canInsert(CmObject* object, CmObject*) override { return nameOf(object) != refusedName; }
  bool canRemove(CmObject* object, int32_t) override { return nameOf(object) != refusedName; }

  std::string nameOf(CmObject* object) {
    const char* name = getObjectName(object);
    return name ? name : "";
  }

  std::map<std::string, Names> children;
  bool answerEmpty = false;  // a folder the table does not list answers "no children" (true) or declines
  bool allowRemove = true;
  bool allowMove = true;
  bool allowInsert = true;
  std::string refusedName = "locked";  // what may neither be dropped nor removed
  int32_t givenHint = 0;
  int32_t childQueries = 0;
  int32_t removeQueries = 0;
};

// The display names of an entry's direct sub-entries, in list order.
inline Names namesBelow(const GTree& tree, const GTreeEntry* entry) {
  Names out;
  for (GTreeEntry* sub = entry->getFirstSubEntry(); sub; sub = sub->getNextSibling()) {
    const char* name = tree.getEntryName(sub);
    out.emplace_back(name ? name : "<null>");
  }
  return out;
}

// Named entries, one per name, appended (index -1) below the parent.
inline std::vector<GTreeEntry*> addNamed(GTree& tree, GTreeEntry* parent, const Names& names) {
  std::vector<GTreeEntry*> made;
  for (const std::string& name : names) made.push_back(tree.addNamedEntry(parent, name.c_str(), -1));
  return made;
}

inline std::vector<uint8_t> archived(const CmObject& object) {
  CmRef<FMemoryStream> stream(new FMemoryStream);
  {
    FObjectArchive writer(stream.get(), true);
    EXPECT_TRUE(writer.writeObject(&object));
  }
  return std::vector<uint8_t>(stream->getBuffer(), stream->getBuffer() + stream->getSize());
}

// The object read back from archive bytes (one reference), or null; the archive's error out.
inline CmObject* unarchived(const std::vector<uint8_t>& bytes, const char* className, int32_t* error = nullptr) {
  CmRef<FMemoryStream> stream(new FMemoryStream);
  stream->write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream->rewind();
  FObjectArchive reader(stream.get(), false);
  CmObject* object = reader.readObject(className);
  if (error) *error = reader.getError();
  return object;
}

// Stores the object into attributes, writes them as an XML document and reads that back.
inline CmRef<FAttributes> throughXml(const CmObject& object) {
  CmRef<FAttributes> stored(new FAttributes);
  EXPECT_TRUE(object.storeAttributes(*stored));
  CmRef<FMemoryStream> stream(new FMemoryStream);
  {
    FXmlArchive writer(stream.get(), FXmlArchive::kWriting);
    EXPECT_TRUE(writer.writeDocument("Tree", *stored));
  }
  stream->rewind();
  CmRef<FAttributes> read(new FAttributes);
  FXmlArchive reader(stream.get(), FXmlArchive::kReading);
  EXPECT_TRUE(reader.readDocument("Tree", *read));
  return read;
}

}  // namespace tree_test
