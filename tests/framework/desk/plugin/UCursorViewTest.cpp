// A cursor view hands its cursor to the controller when the mouse enters it, with a reference of
// the controller's own, and holds its own reference for its life and its clones'.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/views/tree/UCursorView.h"

namespace {

// Keeps what it is handed, as the controller does, and answers as told.
class CursorTaker final : public UControllerFacade {
 public:
  CursorTaker() { previous = install(this); }
  ~CursorTaker() {
    install(previous);
    for (UCursor* c : taken) c->release();
  }
  const char* getModuleFolder() override { return "/"; }
  bool setCursor(UCursor* cursor, UView* owner) override {
    taken.push_back(cursor);
    owners.push_back(owner);
    return answer;
  }
  std::vector<UCursor*> taken;
  std::vector<UView*> owners;
  bool answer = true;
  UControllerFacade* previous = nullptr;
};

TEST(CursorViewTest, MouseEnterHandsTheControllerItsCursor) {
  CmRef<UCursor> cursor(UCursor::create(4));
  {
    CursorTaker controller;
    UCursorView view(URectCoords{0, 0, 10, 10}, cursor.get(), "area");
    EXPECT_TRUE(view.isKindOf("UCursorView"));
    EXPECT_TRUE(view.isKindOf("UView"));
    EXPECT_EQ(cursor->getRefCount(), 2);
    EXPECT_TRUE(view.mouseEnter(UPointCoords{1, 1}));
    ASSERT_EQ(controller.taken.size(), 1u);
    EXPECT_EQ(controller.taken[0], cursor.get());
    EXPECT_EQ(controller.owners[0], &view);
    EXPECT_EQ(cursor->getRefCount(), 3) << "the controller got a reference of its own";
    // The controller's answer is the view's.
    controller.answer = false;
    EXPECT_FALSE(view.mouseEnter(UPointCoords{1, 1}));

    CmRef<UCursorView> copy(static_cast<UCursorView*>(view.clone()));
    EXPECT_EQ(copy->getCursor(), cursor.get());
    EXPECT_EQ(cursor->getRefCount(), 5);
    // Without a cursor nothing is handed over.
    UCursorView plain(URectCoords{0, 0, 10, 10}, nullptr);
    EXPECT_FALSE(plain.mouseEnter(UPointCoords{1, 1}));
    EXPECT_EQ(controller.taken.size(), 2u);
  }
  EXPECT_EQ(cursor->getRefCount(), 1) << "views and controller let theirs go";
}

}  // namespace
