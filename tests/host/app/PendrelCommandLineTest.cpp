// Pendrel's command line: what a start without options does, what a user asks first, and the
// values that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/app/PendrelCommandLine.h"

namespace {

PendrelCommandLine parsed(std::vector<const char*> arguments, bool expectUnderstood = true) {
  arguments.insert(arguments.begin(), "Pendrel");
  PendrelCommandLine line;
  EXPECT_EQ(line.parse(static_cast<int>(arguments.size()), arguments.data()), expectUnderstood) << line.error;
  return line;
}

// Without options the splash does not sit out a wait for a click: it closes once the editor is
// there. Asked for, it waits.
TEST(PendrelCommandLineTest, TheSplashWaitsOnlyWhenAsked) {
  EXPECT_EQ(parsed({}).splashTime, 0);
  EXPECT_EQ(parsed({"--headless"}).splashTime, 0);
  EXPECT_EQ(parsed({"--splash-time", "1500"}).splashTime, 1500);
  EXPECT_EQ(parsed({"--splash-time", "-3"}, false).error, "--splash-time needs milliseconds from 0 to 600000");
}

TEST(PendrelCommandLineTest, HelpAndVersionAreUnderstood) {
  for (const char* help : {"--help", "-h"}) {
    const PendrelCommandLine line = parsed({help});
    EXPECT_TRUE(line.helpAsked) << help;
    EXPECT_FALSE(line.versionAsked) << help;
  }
  EXPECT_TRUE(parsed({"--version"}).versionAsked);
  EXPECT_TRUE(parsed({"--verbose"}).verbose);
  EXPECT_FALSE(parsed({"--headless"}).verbose);
  const std::string text = PendrelCommandLine::help();
  for (const char* option : {"--headless", "--verbose", "--quit-after", "--set GROUP/KEY=VALUE", "--midi-file", "--wav", "--capture",
                             "--splash-time", "--version", "PendrelAudio/ASIO Driver", "PendrelMidi/MIDI Port"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
  EXPECT_EQ(parsed({"--bogus"}, false).error, "unknown option --bogus");
}

}  // namespace
