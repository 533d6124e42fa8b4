// The service host's interface parts and answers, and the file dialogs' owner.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/app/FServiceHost.h"
#include "framework/core/FUID.h"

TEST(ServiceHost, AnswersItsPartsByInterfaceId) {
  FServiceHost& host = FServiceHost::instance();
  // Several ids may lead to one part: the host itself answers the first two, the first being the
  // standard id of IUnknown, and the fourth part answers two more. The last id differs from the
  // one above it only in its final digit, 3C against 3B, so a comparison that skipped the last
  // word would wrongly find a part.
  const struct {
    FUID id;
    IUnknown* part;
  } cases[] = {
      {FUID(0x00000000, 0x00000000, 0xC0000000, 0x00000046), &host},
      {FUID(0xCC0B7716, 0x362B4EE5, 0x89EE5F41, 0x5458463F), &host},
      {FUID(0x43B13CC1, 0x1B754432, 0xA09CD952, 0x7C1DD0AC), host.secondPart()},
      {FUID(0x5A104B3A, 0x09D34D46, 0xA3979A37, 0x5775A157), host.thirdPart()},
      {FUID(0x14129EE3, 0x811948A8, 0x83C6B4BA, 0x6FBAE976), host.fourthPart()},
      {FUID(0xEEC89683, 0x80DB4336, 0x9177273E, 0x138A763B), host.fourthPart()},
      {FUID(0xEEC89683, 0x80DB4336, 0x9177273E, 0x138A763C), nullptr},
  };
  for (const auto& c : cases) {
    // The junk value 1 shows that a refused query writes null rather than leaving the variable as
    // it was.
    void* out = reinterpret_cast<void*>(1);
    const HRESULT result = host.queryInterface(c.id.guid(), &out);
    EXPECT_EQ(result, c.part != nullptr ? S_OK : E_NOINTERFACE);
    EXPECT_EQ(out, static_cast<void*>(c.part));
  }
  // The further parts answer through the main part, and nothing is ever owned.
  void* out = nullptr;
  EXPECT_EQ(host.thirdPart()->queryInterface(FServiceHost::kFifthHostId, &out), S_OK);
  EXPECT_EQ(out, static_cast<void*>(host.fourthPart()));
  EXPECT_EQ(host.addRef(), 1u);
  // Both counting calls answer a constant 1, so unbalanced references from a client change
  // nothing.
  EXPECT_EQ(host.secondPart()->release(), 1u);
}

TEST(ServiceHost, IdentityFolderAndWindowWithoutAnApplication) {
  FServiceHost& host = FServiceHost::instance();
  EXPECT_STREQ(host.getApplicationName(), "");
  EXPECT_STREQ(host.getApplicationTextA(), "Uninitialized");
  EXPECT_STREQ(host.getApplicationTextB(), "");
  EXPECT_EQ(host.getModuleFolder(nullptr), S_OK);
  char text[FServiceHost::kFolderBufferSize] = "x";
  char* buffer = text;
  EXPECT_EQ(host.getModuleFolder(&buffer), S_OK);
  EXPECT_EQ(host.getParentWindow(nullptr), S_OK);
  // Starts non-null again, so the null checked below must have been written by the call.
  void* window = reinterpret_cast<void*>(1);
  EXPECT_EQ(host.getParentWindow(&window), S_OK);
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(fileDialogOwner(), nullptr);
}
