// The device description file: what each element and attribute fills, and what fails the load.
#include "rewire/bridge/ReWireDeviceDesc.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/TestFolders.h"

namespace {
// Adds the XML declaration and the root element around the body. Cases about a wrong, unclosed or
// absent root pass their whole text instead of calling this.
std::string wrap(const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<ReWireDeviceDescription>" + body + "</ReWireDeviceDescription>\n";
}

// Writes the text to a Device.rwdef in a temporary folder and loads it from there. Calling
// initialize() first lets a test load into the same description several times, as the stereo loop
// below does, without leaning on what the previous load left.
bool loadText(ReWireDeviceDesc& desc, const std::string& text) {
  const std::string file = testing_support::makeTempFolder("rwdef") + "/Device.rwdef";
  testing_support::writeFile(file, text);
  desc.initialize();
  return desc.load(file.c_str());
}
}  // namespace

TEST(ReWireDeviceDesc, ReadsAFullDescription) {
  ReWireDeviceDesc desc;
  // Besides the valid entries, the text holds an info of unknown name and a second deviceName
  // without a value. The load must still succeed, and the valueless entry must not wipe the name
  // read before it.
  ASSERT_TRUE(loadText(desc, wrap("<ReWireDeviceInfos>"
                                  "<info name=\"deviceName\" value=\"Varnix &amp; Co\"/>"
                                  "<info name=\"deviceDLLName\" value=\"VarnixReWire\"/>"
                                  "<info name=\"deviceIPCName\" value=\"TestIPC\"/>"
                                  "<info name=\"deviceSignature\" value=\"Vrnx\"/>"
                                  "<info name=\"numMidiChannels\" value=\"8\"/>"
                                  "<info name=\"midiChannelPrefix\" value=\"Pre\"/>"
                                  "<info name=\"unknown\" value=\"1\"/><info name=\"deviceName\"/>"
                                  "</ReWireDeviceInfos>"
                                  "<VSTOutputInfos><info name=\"numStereoOutputs\" value=\"-3\"/>"
                                  "<info name=\"numMonoOutputs\" value=\"x\"/></VSTOutputInfos>"
                                  "<Other><ReWireChannels numChannels=\"2\"><channel name=\"A\" stereo=\"1\"/>"
                                  "<channel name=\"B\"/><channel name=\"extra\"/></ReWireChannels></Other>")));
  EXPECT_TRUE(desc.loaded);
  EXPECT_STREQ(desc.deviceName, "Varnix & Co");
  EXPECT_STREQ(desc.deviceDLLName, "VarnixReWire");
  EXPECT_STREQ(desc.deviceIPCName, "TestIPC");
  EXPECT_STREQ(desc.deviceSignature, "Vrnx");
  EXPECT_EQ(desc.numMidiChannels, 8);
  EXPECT_STREQ(desc.midiChannelPrefix, "Pre");
  // Output counts are stored as read: -3 stays negative, and a text that is no number gives 0. The
  // channel count differs, as a negative one there becomes 0.
  EXPECT_EQ(desc.numStereoOutputs, -3);
  EXPECT_EQ(desc.numMonoOutputs, 0);
  // Elements of unknown names are read through, at their own level.
  ASSERT_EQ(desc.channelCount, 2);
  // numChannels sets the size of the table, so the third channel element ("extra") has no slot and
  // is dropped. Asking for an index outside 0..1 gives an entry with an empty name, so a caller
  // can read its name without a range check of its own.
  EXPECT_STREQ(desc.channel(0).name, "A");
  EXPECT_TRUE(desc.channel(0).stereo);
  EXPECT_STREQ(desc.channel(1).name, "B");
  EXPECT_STREQ(desc.channel(2).name, "");
  EXPECT_STREQ(desc.channel(-1).name, "");
}

// One text with its expected outcome. The channel count is compared after failed loads too, since
// a load can fail after it has filled part of the description.
struct DescCase {
  const char* label;
  std::string text;
  bool loads;
  int32_t channels;
};

TEST(ReWireDeviceDesc, LoadsAndFails) {
  // The count decides, not the number of channel elements: without numChannels there are 0
  // channels even though one is listed. 300 is held to 256 and -2 to 0. In the XML error case the
  // count of 2 was taken before the wrong end tag was met, and failing does not undo it.
  const DescCase cases[] = {
      {"channels without a count", wrap("<ReWireChannels><channel name=\"A\"/></ReWireChannels>"), true, 0},
      {"count above the mixer's table", wrap("<ReWireChannels numChannels=\"300\"/>"), true, 256},
      {"negative count", wrap("<ReWireChannels numChannels=\"-2\"/>"), true, 0},
      {"another root element", "<ReWireDevice><ReWireChannels numChannels=\"2\"/></ReWireDevice>", false, 0},
      {"an empty file", "", false, 0},
      {"an XML error", wrap("<ReWireChannels numChannels=\"2\"></Wrong>"), false, 2},
      {"an unclosed root", "<ReWireDeviceDescription><ReWireDeviceInfos>", false, 0},
  };
  for (const DescCase& c : cases) {
    SCOPED_TRACE(c.label);
    ReWireDeviceDesc desc;
    EXPECT_EQ(loadText(desc, c.text), c.loads);
    EXPECT_EQ(desc.loaded, c.loads);
    EXPECT_EQ(desc.channelCount, c.channels);
  }
  // Calls load directly, because loadText would create the very file that has to be absent.
  ReWireDeviceDesc missing;
  EXPECT_FALSE(missing.load((testing_support::makeTempFolder("rwdef") + "/none.rwdef").c_str()));
}

TEST(ReWireDeviceDesc, ChannelEntriesAndStereoFlags) {
  ReWireDeviceDesc desc;
  // Four channels are announced and two described. A stereo value of 2 also counts as stereo, so
  // the flag is not tied to the text "1".
  ASSERT_TRUE(loadText(desc, wrap("<ReWireChannels numChannels=\"4\"><channel name=\"L\" stereo=\"2\"/>"
                                  "<channel stereo=\"1\"/></ReWireChannels>")));
  ASSERT_EQ(desc.channelCount, 4);
  EXPECT_TRUE(desc.channel(0).stereo);
  // A channel without a name gets the empty name.
  EXPECT_STREQ(desc.channel(1).name, "");
  // Announced but never described: these slots exist, with an empty name and no stereo flag.
  for (int32_t i : {2, 3}) {
    EXPECT_STREQ(desc.channel(i).name, "");
    EXPECT_FALSE(desc.channel(i).stereo);
  }
  // Zero, a text that is no number and a missing attribute all mean not stereo.
  for (const char* stereo : {" stereo=\"0\"", " stereo=\"abc\"", ""}) {
    SCOPED_TRACE(stereo);
    ASSERT_TRUE(loadText(desc, wrap(std::string("<ReWireChannels numChannels=\"1\"><channel name=\"A\"") + stereo +
                                    "/></ReWireChannels>")));
    EXPECT_FALSE(desc.channel(0).stereo);
  }
}

TEST(ReWireDeviceDesc, InfoTextsAreKeptWholeUpTo255Characters) {
  ReWireDeviceDesc desc;
  const std::string longName(300, 'n');
  // The signature is longer than four characters and must not be cut to four. The deviceName
  // stands under VSTOutputInfos and still fills its field, so an info is matched by its own name
  // and not by the group around it. Of its 300 characters the first 255 remain.
  ASSERT_TRUE(loadText(desc, wrap("<ReWireDeviceInfos><info name=\"deviceSignature\" value=\"Varnix\"/></ReWireDeviceInfos>"
                                  "<VSTOutputInfos><info name=\"deviceName\" value=\"" + longName +
                                  "\"/></VSTOutputInfos>")));
  EXPECT_STREQ(desc.deviceSignature, "Varnix");
  EXPECT_EQ(std::string(desc.deviceName), longName.substr(0, 255));
}

TEST(ReWireDeviceDesc, InitializeWithDefaults) {
  ReWireDeviceDesc desc;
  // Gives the description channels first, so the zero count checked below shows that initialize()
  // drops them.
  desc.setChannelCount(3);
  desc.initialize("Dev", "Sig1");
  EXPECT_STREQ(desc.deviceName, "Dev");
  // The one device name also serves as the DLL name, and with "IPC" added as the IPC name: "Dev"
  // gives "DevIPC".
  EXPECT_STREQ(desc.deviceDLLName, "Dev");
  EXPECT_STREQ(desc.deviceIPCName, "DevIPC");
  EXPECT_STREQ(desc.deviceSignature, "Sig1");
  EXPECT_EQ(desc.channelCount, 0);
  // With a count of 0, index 0 is already out of range, so the entry is refused. setChannelCount
  // has to come before setChannel.
  EXPECT_FALSE(desc.setChannel(0, "x", false));
}
