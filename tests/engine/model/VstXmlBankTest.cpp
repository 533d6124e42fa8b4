// The vst-xml bank document: the writer's frame and limits, what the reader makes of each
// element, a copy between two separate trees, and the outside check with xmllint.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audiofile/AiffFormat.h"
#include "engine/audiofile/AudioFile.h"
#include "engine/model/ModelHost.h"
#include "engine/model/VstXmlBank.h"
#include "engine/model/ZoneRange.h"
#include "tests/engine/model/ModelFixtures.h"

namespace {

using model_fixtures::Tree;

// What the instrument is told after a read.
struct BankHost : ModelHost {
  // Appends on each call, repeats included, so comparing with a one-element list also proves that
  // there was a single call.
  void programEdited(ProgramNode* node, bool) override { edited.push_back(node); }
  Zone* currentZone() const override { return current; }
  void setCurrentZone(Zone* zone) override { current = zone; }
  void refreshEditor() override { ++refreshes; }
  std::vector<ProgramNode*> edited;
  // Starts as null, so a zone found here after a read was put there by that read.
  Zone* current = nullptr;
  int refreshes = 0;
};

// One instance: a manager with its host and root.
using Instance = model_fixtures::HostedTree<BankHost>;
using model_fixtures::zoneNamed;

// Wraps content in the prolog and the root element. Without the prolog readBankXml refuses the
// text, as a later test shows.
std::string document(const std::string& content) {
  return "<?xml version=\"1.0\"?><vst-xml version=\"1.0\"><originator>VarnixPlayer 0000ABCD</originator>" + content +
         "</vst-xml>";
}

// The folder does not exist, so a zone made from this region has a missing sample and its values
// come from the document alone. The name is inserted without escaping, so pass plain text.
std::string region(const std::string& inner, const std::string& name = "r") {
  return "<region id=\"0\" name=\"" + name + "\">\r\n\t<filename>/no/such/folder/" + name + ".wav</filename>\r\n" +
         inner + "</region>\r\n";
}

// Adds a new program on each call, so several cases can share one tree without seeing each other's
// zones. The length is passed as 0 with a terminated string. Returns null unless exactly one zone
// resulted, so callers must check before using it.
Zone* readOne(Tree& tree, const std::string& inner) {
  ProgramNode* program = tree.addProgram("P");
  const std::string text = document(region(inner));
  EXPECT_TRUE(program->readBankXml(text.c_str(), 0, nullptr, 0));
  return program->getZoneCount() == 1 ? program->zoneAt(0) : nullptr;
}

bool xmllintAccepts(const std::string& text) {
  const std::string path = testing_support::makeTempFolder("vstxml") + "/bank.xml";
  // The stream is a temporary that is destroyed at the end of this statement, which flushes and
  // closes the file before xmllint opens it.
  std::ofstream(path, std::ios::binary) << text;
  // A missing xmllint also gives a nonzero status and would look like a rejected document, so
  // callers ask useTool first.
  return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

// Counts what the writer hands to a copying caller.
struct CountingWriter : VstXmlBankWriter {
  void onFolderStart(ProgramNode*) override { ++folders; }
  void onZone(Zone*, ProgramNode*) override { ++zones; }
  int folders = 0;
  int zones = 0;
};

}  // namespace

TEST(VstXmlBank, CopyBetweenTwoInstancesKeepsNamesValuesAndFolders) {
  Instance from;
  ProgramNode* program = from.root->createChild();
  program->setName("Kit \"A\" & <B>");
  ProgramNode* child = program->createChild();
  child->setName("Toms 'low'");
  Zone* kick = from.manager.allocateZone(program);
  program->addZone(kick);
  // The ampersand and the quotes have to be escaped in the text and restored by the reader, as do
  // those in the names.
  VstPath kickPath("/no/such/folder/kick & \"snare\".wav");
  kick->changeSamplePath(&kickPath);
  kick->setName("Kick & \"Co\"");
  kick->startKey = 40;
  kick->endKey = 44;
  kick->startVelocity = 10;
  kick->endVelocity = 100;
  kick->rootKey = 42;
  kick->octave = 6;
  kick->tuneCoarse = -3;
  kick->trigCond[0] = 1;
  kick->trigCond[1] = 5;
  kick->trigBool[0] = 1;
  kick->trigLogic = 2;
  kick->loops[0].mode = ZoneLoop::Single;
  kick->loops[0].start = 100;
  kick->loops[0].end = 200;
  kick->loops[0].fade = 7;
  Zone* tom = from.manager.allocateZone(child);
  child->addZone(tom);
  VstPath tomPath("/no/such/folder/tom.wav");
  tom->changeSamplePath(&tomPath);
  // Left out of the selection below so that the text can show that the writer skips it, although
  // its folder is written.
  Zone* unselected = from.manager.allocateZone(child);
  child->addZone(unselected);
  unselected->changeSamplePath(&tomPath);
  // The selection decides what is written, so each folder and zone meant for the copy is marked,
  // the top program included.
  program->setSelected(true);
  child->setSelected(true);
  kick->setSelected(true);
  tom->setSelected(true);

  const std::string text = VstXmlBankWriter().write(program, 0x00C0FFEEu);
  // Searching backwards from position 0 can match only at the start, so 0 means the text begins
  // with this. The number is written as eight uppercase hex digits with leading zeros.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?><vst-xml version=\"1.0\"><originator>VarnixPlayer 00C0FFEE</originator>"
                       "<folder name=\"Kit &quot;A&quot; &amp; &lt;B&gt;\"><region id=\"0\"",
                       0),
            0u);
  // A new zone goes in front of the others, so the selected tom is the child's zone 1.
  EXPECT_NE(text.find("<folder name=\"Toms &apos;low&apos;\"><region id=\"1\" name=\"\">"), std::string::npos);
  EXPECT_EQ(text.find("<region id=\"0\" name=\"\">"), std::string::npos);  // the unselected zone
  // Two folder ends of 11 characters each, line break included, and the 10 of the root's end tag
  // make 32.
  EXPECT_EQ(text.substr(text.size() - 32), "</folder>\r\n</folder>\r\n</vst-xml>");
  if (testing_support::useTool("xmllint")) {
    EXPECT_TRUE(xmllintAccepts(text)) << text;
  }

  Instance to;
  ProgramNode* target = to.root->createChild();
  // The top folder is read into the target itself: the target takes its name and its zone, and
  // only the inner folder becomes a child.
  ASSERT_TRUE(target->readBankXml(text.c_str(), static_cast<int32_t>(text.size()), nullptr, 0));
  EXPECT_STREQ(target->nameText(), "Kit \"A\" & <B>");
  ASSERT_EQ(target->getZoneCount(), 1);
  ASSERT_EQ(target->getChildCount(), 1);
  EXPECT_STREQ(target->childAt(0)->nameText(), "Toms 'low'");
  ASSERT_EQ(target->childAt(0)->getZoneCount(), 1);
  const Zone* copy = target->zoneAt(0);
  EXPECT_STREQ(copy->name, "Kick & \"Co\"");
  EXPECT_STREQ(copy->samplePath->textPointer(), "/no/such/folder/kick & \"snare\".wav");
  // The sample file does not exist, yet the zone is made and keeps its path and its settings.
  EXPECT_FALSE(copy->isSampleReady());
  EXPECT_EQ(copy->startKey, 40);
  EXPECT_EQ(copy->endKey, 44);
  EXPECT_EQ(copy->startVelocity, 10);
  EXPECT_EQ(copy->endVelocity, 100);
  EXPECT_EQ(copy->rootKey, 42);
  EXPECT_EQ(copy->octave, 6);
  EXPECT_EQ(copy->tuneCoarse, -3);
  EXPECT_EQ(copy->loops[0].mode, ZoneLoop::Single);
  EXPECT_EQ(copy->loops[0].start, 100);
  EXPECT_EQ(copy->loops[0].end, 200);
  EXPECT_EQ(copy->loops[0].fade, 7);
  EXPECT_EQ(copy->loops[1].mode, ZoneLoop::Off);
  EXPECT_EQ(copy->trigCond[0], 1);
  EXPECT_EQ(copy->trigCond[1], 5);
  EXPECT_EQ(copy->trigBool[0], 1);
  EXPECT_EQ(copy->trigCont[1], 2);
  EXPECT_EQ(copy->trigLogic, 2);
  // Condition 1 watches controller 2 (the default), which is no release trigger: the
  // envelope stays as it was.
  EXPECT_EQ(copy->ampEnvelope.getCount(), kick->ampEnvelope.getCount());

  // The instrument hears of the edit once, and its current zone moves into the pasted program.
  EXPECT_EQ(to.host.edited, std::vector<ProgramNode*>{target});
  ASSERT_NE(to.host.current, nullptr);
  EXPECT_EQ(to.host.current->parent->getTopProgram(), target);
  EXPECT_EQ(to.host.refreshes, 1);
}

TEST(VstXmlBank, RegionElements) {
  Tree tree;
  struct Case {
    const char* what;
    std::string inner;
    int startKey, endKey, rootKey;
  };
  // A start key alone also sets the end key, but not when an end key came before it, so both
  // orders give 40..50. Pitch 440 is key 69, and an explicit root key wins over it. Pitch 1.0
  // works out at about key -36, off the keyboard, so the root key stays at 36.
  const std::vector<Case> cases = {
      {"keys in order", "<startKey>40</startKey><endKey>50</endKey>", 40, 50, 36},
      {"keys reversed", "<endKey>50</endKey><startKey>40</startKey>", 40, 50, 36},
      {"start key alone", "<startKey>45</startKey>", 45, 45, 36},
      {"pitch alone", "<pitch>440.0</pitch>", 0, 127, 69},
      {"pitch and root key", "<pitch>440.0</pitch><rootKey>50</rootKey>", 0, 127, 50},
      {"pitch below the keyboard", "<pitch>1.0</pitch>", 0, 127, 36},
  };
  for (const Case& c : cases) {
    Zone* zone = readOne(tree, c.inner);
    ASSERT_NE(zone, nullptr) << c.what;
    EXPECT_EQ(zone->startKey, c.startKey) << c.what;
    EXPECT_EQ(zone->endKey, c.endKey) << c.what;
    EXPECT_EQ(zone->rootKey, c.rootKey) << c.what;
  }

  // A loop without type or mode goes to the first loop and is continuous. Its end of 99 is stored
  // as 100, one past the last frame that the document names.
  Zone* bare = readOne(tree, "<loop>\r\n<start>10</start><end>99</end></loop><start>5</start>");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->loops[0].mode, ZoneLoop::Continuous);
  EXPECT_EQ(bare->loops[0].start, 10);
  EXPECT_EQ(bare->loops[0].end, 100);
  EXPECT_EQ(bare->sampleStart, 5);  // after the loop, "start" is the sample's again
  // The type picks the second loop, and the first one stays off.
  Zone* release = readOne(tree, "<loop type=\"release\" mode=\"single\"><fade>3</fade></loop>");
  ASSERT_NE(release, nullptr);
  EXPECT_EQ(release->loops[1].mode, ZoneLoop::Single);
  EXPECT_EQ(release->loops[1].fade, 3);
  EXPECT_EQ(release->loops[0].mode, ZoneLoop::Off);

  // Values are converted to the zone's own scales: octave -1 is stored as 4, 50 cents as 0.75 and
  // volume 1.0 as 0.5. The coarse tuning is taken as it is.
  Zone* tuned = readOne(tree, "<tune cent=\"50\" octave=\"-1\" coarse=\"11\"/><volume>1.0</volume>");
  ASSERT_NE(tuned, nullptr);
  EXPECT_EQ(tuned->octave, 4);
  EXPECT_EQ(tuned->tuneCoarse, 11);
  EXPECT_FLOAT_EQ(tuned->tuneFine, 0.75f);
  EXPECT_FLOAT_EQ(tuned->getParameter(0), 0.5f);

  // Numbers stay C text under a user's locale with a decimal comma.
  VARNIX_REQUIRE_COMMA_LOCALE();
  Zone* pitched = readOne(tree, "<pitch>261.63</pitch>");
  // Put back before the first ASSERT, because a failing one returns at once and would leave the
  // comma locale to the tests that follow.
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_NE(pitched, nullptr);
  EXPECT_EQ(pitched->rootKey, 60);
}

// A document's "condition value 2" is read as a play-if value 2, the release trigger.
TEST(VstXmlBank, PlayIfValueTwoShapesTheReleaseTriggerEnvelope) {
  Tree tree;
  // The 2 in the condition element ends up in trigCont and names what is watched. The play-if
  // value is 1, which is no release trigger, so the envelope keeps its default number of points.
  Zone* plain = readOne(tree, "<megatrig logic=\"0\"><condition index=\"0\" value=\"2\" min=\"0\" max=\"127\"/>"
                              "<playif index=\"0\" value=\"1\" boolean=\"AND\"/></megatrig>");
  ASSERT_NE(plain, nullptr);
  // An untouched zone supplies the default point count, so the test does not depend on the number
  // itself.
  Zone reference;
  EXPECT_EQ(plain->ampEnvelope.getCount(), reference.ampEnvelope.getCount());
  EXPECT_EQ(plain->trigCont[0], 2);

  // Here the 2 is in the play-if element, so it reaches trigCond and makes this a release trigger.
  // The word OR is stored as 1.
  Zone* released = readOne(tree, "<megatrig logic=\"3\"><playif index=\"0\" value=\"2\" boolean=\"OR\"/>"
                                 "<playif index=\"5\" value=\"7\"/></megatrig>");
  ASSERT_NE(released, nullptr);
  EXPECT_EQ(released->trigCond[0], 2);
  EXPECT_EQ(released->trigBool[0], 1);
  EXPECT_EQ(released->trigLogic, 3);
  const MultiPointEnvelope& envelope = released->ampEnvelope;
  // Shaping adds one point. This has to be an ASSERT, since the lines below read the point after
  // the sustain point.
  ASSERT_EQ(envelope.getCount(), reference.ampEnvelope.getCount() + 1);
  // The sustain point is at level 0 and the point after it rises to 1 within 0.01, so the zone is
  // silent while the envelope holds and sounds once it is released.
  const int32_t s = envelope.getSustainIndex();
  EXPECT_DOUBLE_EQ(envelope.getPoint(s).duration, 0.001);
  EXPECT_DOUBLE_EQ(envelope.getPoint(s).level, 0.0);
  EXPECT_DOUBLE_EQ(envelope.getPoint(s + 1).duration, 0.01);
  EXPECT_DOUBLE_EQ(envelope.getPoint(s + 1).level, 1.0);
}

TEST(VstXmlBank, WhatTheReaderRefusesSkipsOrSurvives) {
  Instance instance;
  ProgramNode* program = instance.root->createChild();
  // No prolog: refused, nothing read (the one-zone form of "Edit in Host" is such a text).
  const std::string hostForm = "<vst-xml version=\"1.0\"><originator>Varnix</originator>" + region("") + "</vst-xml>";
  EXPECT_FALSE(program->readBankXml(hostForm.c_str(), 0, nullptr, 0));
  // Four characters are too few for a prolog, so this is refused as well.
  EXPECT_FALSE(program->readBankXml("<?xm", 4, nullptr, 0));
  EXPECT_EQ(program->getZoneCount(), 0);
  // No usable region: true, and the instrument hears nothing.
  const std::string skipped = document("<region type=\"join\" name=\"j\"><filename>/x/j.wav</filename></region>"
                                       "<region id=\"1\" name=\"e\"/><!-- note --><?pi x?>");
  // One region is of type join and the other has no file name, so neither becomes a zone. The read
  // still succeeds, which means that true does not promise new zones.
  EXPECT_TRUE(program->readBankXml(skipped.c_str(), 0, nullptr, 0));
  EXPECT_EQ(program->getZoneCount(), 0);
  EXPECT_TRUE(instance.host.edited.empty());

  // A program or bank file named in a document is not loaded: the region stays a zone with its
  // sample missing.
  const std::string bank = testing_support::makeTempFolder("vstxml") + "/bank.fxb";
  // The file exists and starts with the four characters that open a VST bank file, so leaving it
  // unloaded is the reader's choice and not the result of a missing file.
  std::ofstream(bank, std::ios::binary) << "CcnK";
  const std::string named = document("<region id=\"0\" name=\"b\"><filename>" + bank + "</filename></region>");
  EXPECT_TRUE(program->readBankXml(named.c_str(), 0, nullptr, 0));
  ASSERT_EQ(program->getZoneCount(), 1);
  EXPECT_STREQ(program->zoneAt(0)->samplePath->textPointer(), bank.c_str());

  // A damaged element ends only its own reading; the region still becomes a zone.
  const std::string damaged = document(region("<startKey>30</startKey><endKey>3<x/x></endKey>", "d") + region("", "e"));
  ProgramNode* other = instance.root->createChild();
  EXPECT_TRUE(other->readBankXml(damaged.c_str(), 0, nullptr, 0));
  Zone* kept = zoneNamed(other, "d");
  ASSERT_NE(kept, nullptr);
  // The start key was read before the damaged end key and survives it.
  EXPECT_EQ(kept->startKey, 30);
}

TEST(VstXmlBank, ARegionWithoutLoopElementsSwitchesTheFilesLoopsOff) {
  const std::string path = testing_support::makeTempFolder("vstxmlloops") + "/looped.aif";
  {
    const VstPath target(path.c_str());
    AudioFile file(&target);
    file.setFormat(new AiffFormat(&file));
    // Both loops, 100..900 and 200..800, lie inside the 1000 frames written below.
    SampleInfo& info = *file.getSampleInfo();
    info.writeLoops = true;
    info.sustainMode = 1;
    info.sustainStart = 100;
    info.sustainEnd = 900;
    info.releaseMode = 1;
    info.releaseStart = 200;
    info.releaseEnd = 800;
    ASSERT_TRUE(file.create());
    std::vector<int16_t> frames(1000, 1000);
    ASSERT_EQ(file.writeFrames(1000, frames.data()), 1000);
    // Closed before the import below opens the same path for reading.
    file.close();
  }
  Tree tree;
  ProgramNode* program = tree.addProgram();
  // The file's loops do reach a zone that imports it.
  const VstPath looped(path.c_str());
  ASSERT_NE(program->importAudioSample(&looped, ZoneRange(), true), nullptr);
  // Without this check the Off expectations below would also pass if the file carried no loops.
  EXPECT_EQ(program->zoneAt(0)->loops[0].mode, ZoneLoop::Continuous);
  const std::string text = document("<region id=\"0\" name=\"x\"><filename>" + path + "</filename></region>");
  ProgramNode* pasted = tree.addProgram();
  ASSERT_TRUE(pasted->readBankXml(text.c_str(), 0, nullptr, 0));
  ASSERT_EQ(pasted->getZoneCount(), 1);
  EXPECT_EQ(pasted->zoneAt(0)->loops[0].mode, ZoneLoop::Off);
  EXPECT_EQ(pasted->zoneAt(0)->loops[1].mode, ZoneLoop::Off);
  // The document's name wins over the file's, which is "looped".
  EXPECT_STREQ(pasted->zoneAt(0)->name, "x");
}

TEST(VstXmlBank, RegionsWithoutKeysLandOnConsecutiveKeys) {
  const std::string dir = testing_support::makeTempFolder("vstxmlkeys");
  std::string content;
  // The samples are real files and the regions carry empty names, so the zones are named after
  // their files. The repeated id 0 does not merge the regions: three zones come out.
  for (const char* name : {"a", "b", "c"}) {
    const std::string path = model_fixtures::makeSample(dir, std::string(name) + ".wav", 100);
    ASSERT_FALSE(path.empty());
    content += "<region id=\"0\" name=\"\"><filename>" + path + "</filename></region>";
  }
  const std::string text = document(content);
  Tree tree;
  ProgramNode* placed = tree.addProgram();
  // The range gives the first region its key, and the following ones each move up by one: 60, 61
  // and 62, one key wide.
  const ZoneRange onSixty(60, 60, 0, 127);
  ASSERT_TRUE(placed->readBankXml(text.c_str(), 0, &onSixty, 0));
  ASSERT_EQ(placed->getZoneCount(), 3);
  const char* const names[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    // Looked up by name because a new zone goes in front of the others, so the list order is not
    // the document's order.
    Zone* zone = zoneNamed(placed, names[i]);
    ASSERT_NE(zone, nullptr) << names[i];
    EXPECT_EQ(zone->startKey, 60 + i);
    EXPECT_EQ(zone->endKey, 60 + i);
  }
  ProgramNode* loose = tree.addProgram();
  ASSERT_TRUE(loose->readBankXml(text.c_str(), 0, nullptr, 0));
  ASSERT_EQ(loose->getZoneCount(), 3);
  // The first keeps what the import gives it (a new zone's whole keyboard); the next two land
  // on keys 0 and 1.
  const int expected[3][2] = {{0, 127}, {0, 0}, {1, 1}};
  for (int i = 0; i < 3; ++i) {
    Zone* zone = zoneNamed(loose, names[i]);
    ASSERT_NE(zone, nullptr) << names[i];
    EXPECT_EQ(zone->startKey, expected[i][0]) << names[i];
    EXPECT_EQ(zone->endKey, expected[i][1]) << names[i];
  }
}

TEST(VstXmlBank, TextPastTheLimitLeavesOutOnlyLaterRegions) {
  Tree tree;
  ProgramNode* program = tree.addProgram("Big");
  program->setSelected(true);
  // The path is 920 characters long, so the 1500 regions hold at least 1,380,000 characters of
  // path text. The test needs this to exceed the writer's limit; with shorter paths or fewer zones
  // nothing would be left out.
  VstPath path(("/no/such/folder/" + std::string(900, 'x') + ".wav").c_str());
  constexpr int kChildren = 3, kPerChild = 500;
  for (int c = 0; c < kChildren; ++c) {
    ProgramNode* child = program->createChild();
    child->setSelected(true);
    for (int i = 0; i < kPerChild; ++i) {
      Zone* zone = tree.addZone(child, 0, 127);
      zone->changeSamplePath(&path);
      zone->setSelected(true);
    }
  }
  EXPECT_EQ(VstXmlBankWriter::initialSize(program), VstXmlBankWriter::kLargeBufferSize);
  CountingWriter writer;
  const std::string text = writer.write(program, 1);
  // The hooks run for all 1500 zones, including those whose regions are missing from the text, so
  // a copying caller still receives everything. The folders are the three children and the program
  // itself.
  EXPECT_EQ(writer.zones, kChildren * kPerChild);
  EXPECT_EQ(writer.folders, kChildren + 1);
  size_t regions = 0;
  for (size_t at = text.find("<region "); at != std::string::npos; at = text.find("<region ", at + 1)) ++regions;
  EXPECT_GT(regions, 0u);
  // Fewer regions than zones proves that the limit was reached, and the check above it that the
  // text was not simply left empty.
  EXPECT_LT(regions, static_cast<size_t>(kChildren * kPerChild));
  // The limit is no exact cap on the text, so the margin leaves room for what is written around
  // it, such as the closing tags.
  EXPECT_LT(text.size(), VstXmlBankWriter::kRegionTextLimit + 2000);
  // A shortened document still closes its root element, so it stays well-formed, which xmllint
  // confirms where it is installed.
  EXPECT_EQ(text.substr(text.size() - 10), "</vst-xml>");
  if (testing_support::useTool("xmllint")) {
    EXPECT_TRUE(xmllintAccepts(text));
  }
}
