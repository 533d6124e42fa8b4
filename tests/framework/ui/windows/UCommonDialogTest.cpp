// The login prompt stand-in: it is the HTTP client's login dialog and answers as its answerer says.
#include "framework/ui/windows/UCommonDialog.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/runtime/FUrlHttpHandler.h"

namespace {

std::string asked;

bool confirmAsUser(const char* title, const char* message, CmStr& name, CmStr& password) {
  asked = std::string(title) + "|" + message + "|" + name.text() + "|" + password.text();
  name = "user";
  password = "secret";
  return true;
}

bool cancel(const char*, const char*, CmStr& name, CmStr&) {
  name = "changed";
  return false;
}

TEST(UCommonDialogTest, IsTheHttpClientsLoginDialogAndAnswersAsScripted) {
  // What the client calls at load is this prompt: it goes to the answerer.
  const FLoginPrompt prompt = FUrlHttpHandler::setLoginPrompt(nullptr);
  ASSERT_NE(prompt, nullptr);
  UCommonDialog::setAnswerer(&confirmAsUser);
  CmStr name("untouched");
  CmStr password("untouched");
  EXPECT_TRUE(prompt("Authentication needed", "", "old", "pw", name, password));
  EXPECT_EQ(asked, "Authentication needed||old|pw");
  EXPECT_STREQ(name.text(), "user");
  EXPECT_STREQ(password.text(), "secret");

  // Cancelling leaves both outputs as they were, and so does a missing answerer.
  UCommonDialog::setAnswerer(&cancel);
  CmStr keptName("kept");
  CmStr keptPassword("kept");
  EXPECT_FALSE(UCommonDialog::runLoginDialog("t", nullptr, "a", "b", keptName, keptPassword));
  UCommonDialog::setAnswerer(nullptr);
  EXPECT_FALSE(UCommonDialog::runLoginDialog("t", nullptr, "a", "b", keptName, keptPassword));
  EXPECT_STREQ(keptName.text(), "kept");
  EXPECT_STREQ(keptPassword.text(), "kept");
  FUrlHttpHandler::setLoginPrompt(prompt);
}

}  // namespace
