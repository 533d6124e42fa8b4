// The crash-log writer in faulting child processes: the log's name and the appended report.
#include "framework/runtime/FCrashLog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/common/TestFolders.h"

namespace {

TEST(CrashLog, LogNameFollowsTheProgram) {
  const struct {
    const char* program;
    const char* log;
  } cases[] = {
      {"/opt/q/Host.exe", "/opt/q/Host.LOG"},
      {"/opt/q/Pendrel", "/opt/q/Pendrel.LOG"},       // no extension: appended
      {"/opt/q.app/Pendrel", "/opt/q.app/Pendrel.LOG"},  // a dot in the folder is no extension
      {"/opt/q/run.sh", "/opt/q/run.sh.LOG"},          // too short to replace
      {"/opt/q/tool.bin64", "/opt/q/tool.LOG"},
  };
  for (const auto& c : cases) EXPECT_EQ(crashLogNameFor(c.program), c.log) << c.program;
  EXPECT_STREQ(crashLogFileName(), "");  // nothing installed in this process
}

__attribute__((noinline, no_sanitize("address", "undefined"))) int divideBy(int divisor) {
  volatile int d = divisor;  // kept from being folded into a compile-time fault
  return 100 / d;
}

enum Fault { kAccess, kDivide, kAbort };

// Forks a child that installs the writer for `program` (its log moved into `folder` when one is
// given) and faults the given way.
int runFaultingChild(const std::string& program, Fault kind, const std::string& folder = "") {
  const pid_t child = fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);  // the sanitizer's own report after ours is noise here
    setCrashLogTexts("CrashProbe", "1.0", "7");
    if (!installCrashLogFor(program.c_str())) _exit(90);
    if (!folder.empty() && !placeCrashLogIn(folder.c_str())) _exit(92);
    if (kind == kAccess) {
      void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile int*>(page) = 1;
    } else if (kind == kDivide) {
      _exit(divideBy(0));
    } else {
      std::abort();
    }
    _exit(91);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(CrashLog, AFaultingProgramAppendsAReportToItsLog) {
  const std::string folder = testing_support::makeTempFolder("crash");
  const std::string program = folder + "/CrashProbe.exe";
  const std::string log = folder + "/CrashProbe.LOG";
  testing_support::writeFile(log, "earlier report\r\n");

  const int status = runFaultingChild(program, kAccess);
  EXPECT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) >= 90));
  const std::string text = testing_support::readFile(log);
  EXPECT_EQ(text.rfind("earlier report\r\n", 0), 0u);  // appended, not replaced
  EXPECT_NE(text.find("\r\n" + std::string(67, '=') + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("CrashProbe Version 1.0 Build 7 - "), std::string::npos);
  EXPECT_NE(text.find("Exception code: C0000005 ACCESS_VIOLATION\r\n"), std::string::npos);
  EXPECT_NE(text.find("Registers:\r\n"), std::string::npos);
  EXPECT_NE(text.find("Call stack:\r\n"), std::string::npos);

  runFaultingChild(program, kDivide);
  const std::string both = testing_support::readFile(log);
  EXPECT_NE(both.find("Exception code: C0000094 INT_DIVIDE_BY_ZERO\r\n"), std::string::npos);
  EXPECT_NE(both.find("ACCESS_VIOLATION"), std::string::npos);  // the first report stays
}

// A program keeps its log in a folder of its own choosing (the user's settings folder, made when
// missing) under the same name; an abort is reported as a fault is, and nothing is written beside
// the program.
TEST(CrashLog, TheLogMovesIntoTheGivenFolderAndAnAbortIsReportedToo) {
  const std::string folder = testing_support::makeTempFolder("crash-placed");
  const std::string program = folder + "/bin/CrashProbe";
  const std::string settings = folder + "/settings/Probe Data";
  const struct {
    Fault kind;
    int signal;
    const char* line;
  } cases[] = {
      {kAbort, SIGABRT, "Exception code: 40000015 FATAL_APP_EXIT\r\n"},
      {kAccess, SIGSEGV, "Exception code: C0000005 ACCESS_VIOLATION\r\n"},
  };
  for (const auto& c : cases) {
    const int status = runFaultingChild(program, c.kind, settings);
    EXPECT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) >= 90)) << c.line;
    if (c.kind == kAbort) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << "ends as it would have";
    }
    EXPECT_NE(testing_support::readFile(settings + "/CrashProbe.LOG").find(c.line), std::string::npos) << c.line;
  }
  EXPECT_FALSE(std::filesystem::exists(folder + "/bin/CrashProbe.LOG"));
  EXPECT_FALSE(placeCrashLogIn(settings.c_str())) << "nothing installed in this process";
}

}  // namespace
