// Tree informers: registration with the tree, updating an entry in every view (re-sorting,
// reloading, the codes the views get), selected objects, and the delegating informer.
#include "framework/editing/GTreeInformer.h"

#include <memory>

#include "framework/editing/GSelection.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/persistence/GModel.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/framework/editing/TreeTestSupport.h"

using namespace tree_test;

namespace {

// A view that records each update with the flags its entry had at that moment.
class RecordingView : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(RecordingView, CmObject)
  void update(CmObject* sender, int32_t code) override {
    // A sender that is no entry is still recorded, with a null entry and flags of 0, so unexpected
    // updates show up in the count.
    auto* entry = dynamic_cast<GTreeEntry*>(sender);
    seen.push_back({entry, code, entry ? entry->getFlags() : uint16_t{0}});
  }

  // The flags are a copy, because the tree clears its marks once the views have been told. The
  // entry is only a borrowed pointer.
  struct Seen {
    GTreeEntry* entry;
    int32_t code;
    uint16_t flags;
  };
  std::vector<Seen> seen;
};

class ModelWithIcon : public GModel {
 public:
  CM_DECLARE_CLASS_NAME(ModelWithIcon, GModel)
  explicit ModelWithIcon(const char* name, CmObject* icon) : GModel(name), icon(icon) {}
  CmObject* getIcon() const override { return icon; }
  // Borrowed: the caller keeps the icon alive for as long as the model is used.
  CmObject* icon;
};

class NamingDelegate : public GTreeInformer {
 public:
  CM_DECLARE_CLASS_NAME(NamingDelegate, GTreeInformer)
  NamingDelegate(GTree* tree, const char* name, bool children) : GTreeInformer(tree, 0), name(name), children(children) {}
  // A null name makes the delegate pass, so that the next one in the list is asked.
  const char* getObjectName(CmObject*) override { return name; }
  bool hasChildObjects(CmObject*, GTreeEntry*) override { return children; }
  // 1 says there are sub-objects. -1 leaves the question open, the same answer the base informer
  // gives, so it does not count as a no.
  int32_t hasSubObjects(CmObject*, bool) override { return children ? 1 : -1; }
  const char* name;
  bool children;
};

}  // namespace

TEST(GTreeInformer, TheFirstOfTwoInformersRegistersAndStays) {
  CmRef<GTree> tree(new GTree("Root", nullptr, 0));
  CmRef<GTreeInformer> first(new GTreeInformer(tree.get(), 0));
  auto* second = new GTreeInformer(tree.get(), 0);
  EXPECT_EQ(tree->getInformer(), first.get());
  // One reference is the test's and one is held by either informer, although only the first is
  // registered.
  EXPECT_EQ(tree->getRefCount(), 3);
  // An informer that is not registered must leave the link alone when it goes, or the tree would
  // lose the first one.
  second->release();
  EXPECT_EQ(tree->getInformer(), first.get());
  CmRef<GTreeInformer> copy(static_cast<GTreeInformer*>(first->clone()));
  EXPECT_EQ(copy->getTree(), tree.get());
  // The second informer gave its reference back and the copy took one, so the count is 3 again.
  EXPECT_EQ(tree->getRefCount(), 3);
  first = CmRef<GTreeInformer>();
  // The copy still lives and refers to the tree, but cloning does not register it and it does not
  // step in for the first.
  EXPECT_EQ(tree->getInformer(), nullptr) << "the registered informer clears its link";
}

TEST(GTreeInformer, UpdatingAnObjectNoEntryShowsDoesNothing) {
  GTree tree("Root", nullptr, GTree::kSharesData | GTree::kSortedTree);
  CmRef<GTreeInformer> informer(new GTreeInformer(&tree, 0));
  CmRef<RecordingView> view(new RecordingView);
  informer->addView(view.get());
  // Both models have the same name, so the test shows that entries are found by the object itself
  // and not by its name.
  CmRef<GModel> shown(new GModel("a"));
  CmRef<GModel> elsewhere(new GModel("a"));
  tree.addEntry(tree.getRoot(), shown.get(), nullptr, -1);
  informer->updateEntry(elsewhere.get(), true, true);
  EXPECT_TRUE(view->seen.empty());
  // Taken out before the view's own reference ends, as in the other tests that add views by hand.
  informer->removeView(view.get());
}

TEST(GTreeInformer, ARenamedObjectMovesToItsSortedPlaceWhileTheViewsSeeTheMark) {
  GTree tree("Root", nullptr, GTree::kSharesData | GTree::kSortedTree);
  CmRef<GTreeInformer> informer(new GTreeInformer(&tree, 0));
  CmRef<RecordingView> first(new RecordingView);
  CmRef<RecordingView> second(new RecordingView);
  informer->addView(first.get());
  informer->addView(second.get());
  std::vector<CmRef<GModel>> models;
  for (const char* name : {"d", "b", "C"}) models.emplace_back(new GModel(name));
  // Added as d, b, C; the order comes from the tree.
  for (auto& model : models) tree.addEntry(tree.getRoot(), model.get(), nullptr, -1);
  EXPECT_EQ(namesBelow(tree, tree.getRoot()), (Names{"b", "C", "d"})) << "names compare without case";

  // A round starts from the order the one before it left. The first model is named d, a, a, e, e
  // in turn, so only the first and third rounds change its name and expect a move. The second and
  // fourth find it in its place and expect no mark.
  struct Case {
    const char* rename;
    bool structure;
    bool reload;
    Names order;
    bool moved;
    // A structure change gives 256 and a reload 512, and both together give their sum, 768. A
    // plain update gives 0.
    int32_t code;
  } cases[] = {
      {"a", false, false, {"a", "b", "C"}, true, 0},
      {"a", true, false, {"a", "b", "C"}, false, 256},
      {"e", false, true, {"b", "C", "e"}, true, 512},
      {"e", true, true, {"b", "C", "e"}, false, 768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rename << " code " << c.code);
    first->seen.clear();
    second->seen.clear();
    models[0]->setName(c.rename);
    informer->updateEntry(models[0].get(), c.structure, c.reload);
    EXPECT_EQ(namesBelow(tree, tree.getRoot()), c.order);
    for (RecordingView* view : {first.get(), second.get()}) {
      // One call tells a view once, even if the entry was moved as well.
      ASSERT_EQ(view->seen.size(), 1u);
      EXPECT_EQ(view->seen[0].entry, tree.findEntryForData(models[0].get()));
      EXPECT_EQ(view->seen[0].code, c.code);
      // Looks at the flags copied during the update, since the mark is there only while the views
      // are being told.
      EXPECT_EQ((view->seen[0].flags & GTreeEntry::kResorted) != 0, c.moved);
    }
    // The mark is gone again after the call, so a later update does not look like another move.
    EXPECT_FALSE(tree.findEntryForData(models[0].get())->hasFlag(GTreeEntry::kResorted));
  }
}

TEST(GTreeInformer, ReloadingALoadedFolderTellsTheViewsFirstAndLoadsAgain) {
  GTree tree(nullptr, nullptr, GTree::kSharesData);
  CmRef<TextInformer> informer(new TextInformer(&tree));
  informer->children["X"] = {"a", "b"};
  CmRef<RecordingView> view(new RecordingView);
  informer->addView(view.get());
  CmRef<CmString> folder(new CmString("X"));
  GTreeEntry* entry = tree.addEntry(tree.getRoot(), folder.get(), nullptr, -1);
  // Expanding loads the folder and is the first of the two child queries counted at the end.
  ASSERT_TRUE(tree.setExpanded(entry, true));
  // The tree keeps showing the two old children until it is reloaded.
  informer->children["X"] = {"a", "b", "c"};
  // Takes the entry itself here, where the other tests pass the data object.
  informer->updateEntry(entry, true, true);
  ASSERT_EQ(view->seen.size(), 2u);
  EXPECT_EQ(view->seen[0].code, 0);
  // The first update, with code 0, comes with the reloading mark set, so a view can let go of the
  // old children before they are replaced. The second, 768, arrives when the new ones are in.
  EXPECT_TRUE(view->seen[0].flags & GTreeEntry::kReloading);
  EXPECT_EQ(view->seen[1].code, 768);
  EXPECT_FALSE(entry->hasFlag(GTreeEntry::kReloading));
  EXPECT_EQ(namesBelow(tree, entry), (Names{"a", "b", "c"}));
  // Reloading keeps the folder open, so the user does not have to expand it again.
  EXPECT_TRUE(entry->isExpanded());
  EXPECT_EQ(informer->childQueries, 2);
}

TEST(GTreeObjectsInformer, WithoutDelegatesItNamesModelsLikeTheBase) {
  CmRef<GTree> tree(new GTree(nullptr, nullptr, 0));
  CmRef<GTreeObjectsInformer> objects(new GTreeObjectsInformer(tree.get(), 0));
  CmRef<GTreeInformer> base(new GTreeInformer(tree.get(), 0));
  // The icon lives on the stack and is recognised by its address, so it must outlast the model
  // that points to it.
  CmString icon("icon");
  CmRef<ModelWithIcon> withIcon(new ModelWithIcon("named", &icon));
  CmRef<GModel> plain(new GModel(""));
  CmString notAModel("text");
  for (GTreeInformer* informer : {static_cast<GTreeInformer*>(objects.get()), base.get()}) {
    SCOPED_TRACE(informer->getClassName());
    EXPECT_STREQ(informer->getObjectName(withIcon.get()), "named");
    // An empty name is still a name and comes back as empty text. Null is kept for objects that
    // are not models, as the next check shows.
    EXPECT_STREQ(informer->getObjectName(plain.get()), "");
    EXPECT_EQ(informer->getObjectName(&notAModel), nullptr);
    CmObject* got = nullptr;
    EXPECT_TRUE(informer->getObjectIcon(withIcon.get(), false, got));
    EXPECT_EQ(got, &icon);
    // got still holds the icon from the call before, so the check after this one proves that a
    // failed lookup clears it.
    EXPECT_FALSE(informer->getObjectIcon(plain.get(), false, got));
    EXPECT_EQ(got, nullptr);
    EXPECT_FALSE(informer->hasChildObjects(plain.get(), nullptr));
  }
  // Here the two informers differ: the objects informer gives a definite no with 0, while the base
  // leaves it open with -1.
  EXPECT_EQ(objects->hasSubObjects(plain.get(), false), 0);
  EXPECT_EQ(base->hasSubObjects(plain.get(), false), -1);
}

TEST(GTreeObjectsInformer, DelegatesAnswerInTurn) {
  CmRef<GTree> tree(new GTree(nullptr, nullptr, 0));
  CmRef<GTreeObjectsInformer> objects(new GTreeObjectsInformer(tree.get(), 0));
  // The tree already has its informer, so creating the delegates on the same tree does not replace
  // it.
  objects->addDelegate(new NamingDelegate(tree.get(), nullptr, false));
  objects->addDelegate(new NamingDelegate(tree.get(), "second", true));
  objects->addDelegate(new NamingDelegate(tree.get(), "third", false));
  // A null delegate is accepted and must not disturb the questions that follow.
  objects->addDelegate(nullptr);
  EXPECT_EQ(tree->getInformer(), objects.get());
  CmRef<GModel> model(new GModel("own"));
  // The first delegate has no name to give, so the second one's is taken. The third is not used,
  // nor is the model's own name "own".
  EXPECT_STREQ(objects->getObjectName(model.get()), "second");
  EXPECT_TRUE(objects->hasChildObjects(model.get(), nullptr));
  // The second delegate would say yes to whatever it is asked, so the no for a null object comes
  // from the objects informer itself.
  EXPECT_FALSE(objects->hasChildObjects(nullptr, nullptr));
  // The first delegate answers -1, which leaves the question open, and the second one's 1 decides.
  EXPECT_EQ(objects->hasSubObjects(model.get(), true), 1);
  EXPECT_TRUE(objects->canRename(model.get()));
  EXPECT_EQ(objects->getObjectName(nullptr), nullptr);
}

namespace {

// The headless layer with a controller, the schemes and the shared offscreen, for a window.
class GTreeInformerInWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    // The platform layer comes first, then the schemes, then the controller with its window.
    // TearDown runs close to the reverse.
    UScheme::prepareProcessSchemes();
    controller = std::make_unique<UController>(UController::kApplicationMode);
    // Without the idle timer no idle work starts on its own in the middle of a test.
    plat::ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
    UOffscreen::createSharedBitmap();
  }
  void TearDown() override {
    // The controller goes while the shared bitmap, the schemes and the platform layer still exist,
    // since its window may need them until it is closed.
    controller.reset();
    UOffscreen::deleteSharedBitmap();
    UOffscreen::releaseMeasuringDevice();
    UScheme::releaseProcessSchemes();
    plat::ui::shutdown();
  }
  std::unique_ptr<UController> controller;
};

// A view in a window that records whether its window drew in one pass while it was told.
class WindowedView : public UView {
 public:
  CM_DECLARE_CLASS_NAME(WindowedView, UView)
  WindowedView() : UView(URectCoords{0, 0, 50, 50}) {}
  void update(CmObject* sender, int32_t code) override {
    // Updates from other senders go on to the base view and are not recorded, so the list holds
    // only what the informer sent.
    if (!dynamic_cast<GTreeEntry*>(sender)) return UView::update(sender, code);
    auto* window = dynamic_cast<UWindow*>(getWindow());
    // A view without a window records false, the same as a window that is not held.
    heldWhileTold.push_back(window && window->isPaintHeld());
  }
  std::vector<bool> heldWhileTold;
};

}  // namespace

// While the structure changes, the window holds its painting, so that it draws the result once.
// Both views sit in this one window, so the second also sees it held. Without a structure change
// nothing is held.
TEST_F(GTreeInformerInWindow, AStructureChangeRedrawsTheFirstViewsWindowInOnePass) {
  GTree tree("Root", nullptr, 0);
  CmRef<GTreeInformer> informer(new GTreeInformer(&tree, 0));
  GTreeEntry* entry = tree.addNamedEntry(tree.getRoot(), "a", -1);
  auto* window = new UDocWindow(URectCoords{100, 100, 300, 250}, UWindow::kResizable, "Tree");
  // The extra reference keeps the window object valid after close(), until the release at the end.
  window->addRef();
  window->open();
  auto* first = new WindowedView;
  auto* second = new WindowedView;
  ASSERT_TRUE(window->addSubview(first));
  ASSERT_TRUE(window->addSubview(second));
  informer->addView(first);
  informer->addView(second);
  struct Case {
    // The third case starts with a window that is already held, to show that the informer restores
    // the earlier state and does not simply end the hold.
    bool structure;
    bool heldBefore;
    std::vector<bool> held;
  } cases[] = {{true, false, {true, true}}, {false, false, {false, false}}, {true, true, {true, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "structure " << c.structure << ", held before " << c.heldBefore);
    first->heldWhileTold.clear();
    second->heldWhileTold.clear();
    // Sets the state that isPaintHeld() reports, so that the round starts from a known value.
    window->setNeedsRedraw(c.heldBefore);
    informer->updateEntry(entry, c.structure, false);
    EXPECT_EQ(first->heldWhileTold, (std::vector<bool>{c.held[0]}));
    EXPECT_EQ(second->heldWhileTold, (std::vector<bool>{c.held[1]}));
    EXPECT_EQ(window->isPaintHeld(), c.heldBefore) << "the window's own setting comes back";
  }
  // The views leave the informer before their window closes, so that it is not left with pointers
  // to views that are gone.
  informer->removeView(first);
  informer->removeView(second);
  window->close();
  window->release();
}

// The viewers' own selections: a general viewer holding an entry and a loose object, and a tree
// viewer (which registers itself with the informer) holding two entries.
TEST_F(GTreeInformerInWindow, SelectedObjectsComeFromTheViewsOnce) {
  GTree tree(nullptr, nullptr, GTree::kSharesData);
  CmRef<GTreeInformer> informer(new GTreeInformer(&tree, 0));
  CmRef<GViewer> first(new GViewer(URectCoords{0, 0, 100, 100}, nullptr));
  informer->addView(first.get());
  // This viewer adds itself to the informer when it is created, so unlike the first it is not
  // added by hand. The count of 2 after it confirms this.
  CmRef<GTreeViewer> second(new GTreeViewer(URectCoords{0, 0, 100, 100}, informer.get(), GTreeViewerBase::kMultiSelect));
  ASSERT_EQ(informer->countViews(), 2);
  CmRef<GModel> a(new GModel("a"));
  CmRef<GModel> b(new GModel("b"));
  CmString loose("loose");
  GTreeEntry* entryA = tree.addEntry(tree.getRoot(), a.get(), nullptr, -1);
  GTreeEntry* entryB = tree.addEntry(tree.getRoot(), b.get(), nullptr, -1);
  // The same entry is selected in both viewers, so its object could turn up twice. The loose text
  // belongs to no entry.
  first->getSelection()->add(entryA);
  first->getSelection()->add(&loose);
  second->getSelection()->add(entryA);
  second->getSelection()->add(entryB);

  CmLinkedList objects;
  EXPECT_TRUE(tree.collectSelectedObjects(objects));
  // Entries are turned into their data objects: "a" from the first viewer, then "b" from the
  // second. The second mention of "a" is skipped, and so is the loose text.
  EXPECT_EQ(objects.count(), 2);
  EXPECT_EQ(objects.at(0), a.get());
  EXPECT_EQ(objects.at(1), b.get());
  // The result tells whether something was added. The list already holds both objects, so it is
  // false although things are selected.
  EXPECT_FALSE(informer->collectSelectedObjects(objects, false, nullptr)) << "nothing new";
  CmLinkedList raw;
  // With true, only selected objects that are not entries are collected, and the last argument
  // limits the search to the first viewer. That leaves the loose text alone.
  EXPECT_TRUE(informer->collectSelectedObjects(raw, true, first.get()));
  EXPECT_EQ(raw.count(), 1);
  EXPECT_EQ(raw.at(0), &loose);
  CmLinkedList onlySecond;
  // The same limit with false gives the second viewer's two entries, again as their objects.
  EXPECT_TRUE(informer->collectSelectedObjects(onlySecond, false, second.get()));
  EXPECT_EQ(onlySecond.count(), 2);
  // The selections refer to entries of the tree and to text on the stack, so they are emptied
  // while both still exist.
  first->getSelection()->removeAll();
  second->getSelection()->removeAll();
  informer->removeView(first.get());
}
