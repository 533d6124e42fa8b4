// The crash-log writer in faulting child processes: the log's name and the appended report.
#include "framework/runtime/FCrashLog.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// Forks a child that installs the writer for `program` and faults the given way.
int runFaultingChild(const std::string& program, int kind) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);  // the sanitizer's own report after ours is noise here
    setCrashLogTexts("CrashProbe", "1.0", "7");
    if (!installCrashLogFor(program.c_str())) _exit(90);
    if (kind == 0) {
      void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile int*>(page) = 1;
    } else {
      _exit(divideBy(0));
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

  const int status = runFaultingChild(program, 0);
  EXPECT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) >= 90));
  const std::string text = testing_support::readFile(log);
  EXPECT_EQ(text.rfind("earlier report\r\n", 0), 0u);  // appended, not replaced
  EXPECT_NE(text.find("\r\n" + std::string(67, '=') + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("CrashProbe Version 1.0 Build 7 - "), std::string::npos);
  EXPECT_NE(text.find("Exception code: C0000005 ACCESS_VIOLATION\r\n"), std::string::npos);
  EXPECT_NE(text.find("Registers:\r\n"), std::string::npos);
  EXPECT_NE(text.find("Call stack:\r\n"), std::string::npos);

  runFaultingChild(program, 1);
  const std::string both = testing_support::readFile(log);
  EXPECT_NE(both.find("Exception code: C0000094 INT_DIVIDE_BY_ZERO\r\n"), std::string::npos);
  EXPECT_NE(both.find("ACCESS_VIOLATION"), std::string::npos);  // the first report stays
}

}  // namespace
