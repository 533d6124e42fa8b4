// The translation table: the file parser and its error report, the start-up load from a file or
// the module's built-in copy, the selection of the language, the user's choice and the lookups.
#include "framework/app/UTranslator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/app/FLanguageInfo.h"
#include "platform/ui/Dialogs.h"
#include "tests/common/TestFolders.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace {

// One recorded message box. The texts are copied into strings because the handler receives string
// views, which need not outlive the call; type keeps the flags for comparison.
struct Box {
  std::string text;
  std::string caption;
  uint32_t type;
};

// A table of its own per test, installed as the process's translator, with the message boxes it
// shows recorded and the system language given by the locale variables of the test.
class TranslatorTest : public ui_test::HeadlessTest {
 protected:
  // The locale variables are saved before useSystemLocale overwrites them, and the translator that
  // was installed is kept, so TearDown can put back the state that other tests in this process
  // rely on.
  void SetUp() override {
    HeadlessTest::SetUp();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(name);
      // The one-byte string "\x01" marks a variable that was not set. An empty string could not
      // serve, since a variable may be set to an empty value and has to come back that way.
      saved.emplace_back(name, value ? std::string(value) : std::string("\x01"));
    }
    useSystemLocale("en_US.UTF-8");
    previous = ITranslator::install(&table);
    // The handler captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed. It answers IDOK at once, so a test does not wait for a user.
    plat::ui::setMessageBoxHandler([this](plat::ui::Hwnd, std::string_view text, std::string_view caption, uint32_t type) {
      boxes.push_back({std::string(text), std::string(caption), type});
      return plat::ui::IDOK;
    });
  }
  // The handler and the table leave the process before the fixture that holds them is destroyed.
  // The language record is reset after the variables are back, so nothing noted under the test's
  // locale carries over.
  void TearDown() override {
    plat::ui::setMessageBoxHandler(nullptr);
    ITranslator::install(previous);
    for (const auto& [name, value] : saved) {
      if (value == "\x01") unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    FLanguageInfo::resetRecord();
    HeadlessTest::TearDown();
  }
  // LC_ALL and LC_MESSAGES take precedence over LANG, so they have to go before LANG can decide.
  // The record is reset last, so that the next query looks at the new variables.
  void useSystemLocale(const char* locale) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", locale, 1);
    FLanguageInfo::resetRecord();
  }
  // An application name of the test's own, so its "Language" setting starts missing.
  std::string application() const {
    return std::string("TranslatorTest.") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  // Writes the text into a temporary folder and returns the path by value. A call such as
  // writeTranslation(x).c_str() is valid for the statement it stands in, because the temporary
  // string lives until the statement ends.
  std::string writeTranslation(const std::string& text) {
    const std::string path = testing_support::makeTempFolder("tr") + "/translation.xml";
    testing_support::writeFile(path, text);
    return path;
  }
  bool parse(const std::string& text) { return table.parseBuffer(text.data(), static_cast<int32_t>(text.size()), true); }
  // The reason of a failed parse: the report up to its blank line.
  static std::string reasonOf(const std::string& text) {
    // checkTranslation returns null for a text that parses, otherwise the place of the error. The
    // report is the reason, a blank line and the context, so cutting at the first "\n\n" leaves
    // the reason. "(parsed)" keeps success apart from an error whose reason is empty.
    CmStr report;
    if (!UTranslator::checkTranslation(text.data(), static_cast<int32_t>(text.size()), report)) return "(parsed)";
    const std::string whole = report.text();
    return whole.substr(0, whole.find("\n\n"));
  }

  UTranslator table;
  std::vector<Box> boxes;

 private:
  ITranslator* previous = nullptr;
  // Pairs of variable name and earlier value, with "\x01" as the value where the variable was
  // unset.
  std::vector<std::pair<std::string, std::string>> saved;
};

std::string repeat(char c, size_t n) { return std::string(n, c); }

// Runs the static check over one broken text per row and compares the reason alone, so neither the
// fixture's table nor a message box is involved.
TEST_F(TranslatorTest, EveryReasonOfTheErrorTable) {
  // Nine attributes are one more than a tag may carry. The check after the loop uses eight and
  // gets past this limit, to fail on the tag itself instead.
  const std::string nine = "<StringTable a=\"1\" b=\"1\" c=\"1\" d=\"1\" e=\"1\" f=\"1\" g=\"1\" h=\"1\" i=\"1\">";
  // The runs of 40000 characters exceed the limits for a name, an attribute value, a comment and a
  // processing instruction. Rows with an empty reason still count as errors: the data ends inside
  // an open element, or a text within an element is too long. The same long text at the top level
  // is accepted, as the next test shows.
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"<LanguageTable a=\"1\"/>", "This tag doesn't support attributes (or unknown tag)!"},
      {"<Other></Other>", "This tag is not supported in that context!"},
      {"  hello", "The context is not valid for raw text yet!"},
      {"<LanguageTable><lang/></LanguageTable>", "This tag is not supported in that context!"},
      {"<LanguageTable><language/></LanguageTable>", "The language tag requires a single key/value pair!"},
      {"<LanguageTable><language key=\"de\" b=\"x\"/></LanguageTable>", "The language tag requires a single key/value pair!"},
      {"<LanguageTable><language code=\"de\">D</language></LanguageTable>", "This tag doesnt support this attribute name!"},
      {"<LanguageTable>German</LanguageTable>", "The language code is not set! Can't read a language name yet!"},
      {"<StringTable><Text/></StringTable>", "You must set the string key first!"},
      {"<StringTable><String Key=\"a\"><String Key=\"b\"/></String></StringTable>", "The string key is already set!"},
      {"<StringTable><String/></StringTable>", "The string tag requires a single 'key' attribute with value!"},
      {"<StringTable><String key=\"a\"/></StringTable>", "The string tag doesn't support this attribute name!"},
      {"<StringTable><String Key=\"a\"><de x=\"1\">b</de></String></StringTable>",
       "Attribute/value pairs are not supported in that context!"},
      {"<StringTable><String Key=\"a\"><de><b/></de></String></StringTable>", "You haven't finished the previous translation!"},
      {"<StringTable><String Key=\"a\"> text</String></StringTable>", "The language is not set!"},
      {"<StringTable>text</StringTable>", "The key is not set!"},
      {"<StringTable></LanguageTable>", "Non expected end tag"},
      {"<StringTable></-x>", "Non expected end tag"},
      {"</StringTable>", "Non expected end tag"},
      {"<StringTable></StringTable x>", "syntax error at end tag"},
      {"<!--" + repeat('x', 40000) + "-->", "Too long comment"},
      {"<StringTable><!-- open", "Non closed comment"},
      {"<?" + repeat('x', 40000) + "?>", "Too long processing instruction"},
      {"<?xml version=\"1.0\"", "Non closed processing instruction ( '<? ... ?>')"},
      {"<" + repeat('a', 40000) + ">", "Name too long"},
      {"<StringTable a=\"" + repeat('v', 40000) + "\">", "Attribute value invalid (or too long)"},
      {"<StringTable a='1'>", "Attribute value invalid (or too long)"},
      {"<StringTable a>", "Attribute field not valid"},
      {"<!DOCTYPE x>", "Non supported '<!' tag"},
      {"<-x>", "Name is not legal"},
      {nine, "Too many attribute/value pairs"},
      {"<LanguageTable>" + nine, "Too many attribute/value pairs"},
      {"<StringTable><String Key=\"a\">", ""},  // the data ends inside an element
      {"<StringTable><String Key=\"a\"><de> \n", ""},
      {"<StringTable>" + repeat('t', 40000), ""},
  };
  for (const auto& c : cases) {
    // The trace is cut to 80 characters because some rows are 40000 characters long and would
    // flood the output of a failed check.
    SCOPED_TRACE(c.text.substr(0, 80));
    EXPECT_EQ(reasonOf(c.text), c.reason);
  }
  // Eight attributes are fine for the lexer; the context then refuses them.
  EXPECT_EQ(reasonOf("<StringTable a=\"1\" b=\"1\" c=\"1\" d=\"1\" e=\"1\" f=\"1\" g=\"1\" h=\"1\">"),
            "This tag doesn't support attributes (or unknown tag)!");
}

// Input that must pass: empty data, blanks alone, a blank before the closing bracket of an end
// tag, a string without translations and an empty translation element.
TEST_F(TranslatorTest, WellFormedTextsParse) {
  const char* good[] = {
      "",
      "   \n\t",
      "<?xml version=\"1.0\"?>\n<!-- c --><LanguageTable/><StringTable></StringTable >",
      "<StringTable><String Key=\"a\"/><String Key=\"b\"><de/><fr>x</fr></String></StringTable>",
      "<LanguageTable>\n <language key=\"de\">Deutsch</language>\n</LanguageTable>",
  };
  for (const char* text : good) EXPECT_EQ(reasonOf(text), "(parsed)") << text;
  // A top-level text too long to read ends the parse, successfully.
  EXPECT_EQ(reasonOf(repeat('t', 40000)), "(parsed)");
}

// Checks the part of the report after the reason: the context before the error, the marker, and
// the text that follows it.
TEST_F(TranslatorTest, ReportCutsWholeLinesAroundTheError) {
  // Short lines: the three lines are extended backwards until 30 characters are shown.
  std::string shortLines = "<StringTable>\n";
  for (int i = 0; i < 20; ++i) shortLines += "<!--" + std::to_string(i) + "-->\n";
  // The two blanks before "oops" are skipped, so the error is expected at the "o". Raw text is
  // refused here because the string table is open but no key is set.
  const size_t errorAt = shortLines.size() + 2;
  shortLines += "  oops" + repeat('z', 400);
  CmStr report;
  const char* stop = UTranslator::checkTranslation(shortLines.data(), static_cast<int32_t>(shortLines.size()), report);
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(static_cast<size_t>(stop - shortLines.data()), errorAt);
  const std::string text = report.text();
  // The marker separates the context from the rest, so its position gives the end of the context
  // and the start of what follows.
  const std::string marker = "  <====== HERE ======  ";
  const size_t head = text.find("\n\n") + 2;
  const size_t at = text.find(marker);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.substr(0, head), "The key is not set!\n\n");
  const std::string context = text.substr(head, at - head);
  // The last comment lines have 10 characters including the line break. The 2 blanks and two such
  // lines make 22, still under 30; a third line brings 32. That is why at least three line breaks
  // are expected below.
  EXPECT_GE(context.size(), 30u);
  EXPECT_LE(context.size(), 300u);
  // The context has to be the exact bytes that stand directly before the error, with nothing
  // dropped or reformatted.
  EXPECT_EQ(shortLines.substr(errorAt - context.size(), context.size()), context);
  EXPECT_EQ(shortLines[errorAt - context.size() - 1], '\n');  // starts at a line start
  EXPECT_GE(std::count(context.begin(), context.end(), '\n'), 3);
  // At most 200 characters follow the marker. "oops" and 400 letters leave 404 to show, so the
  // text is cut here.
  EXPECT_EQ(text.substr(at + marker.size()), shortLines.substr(errorAt, 200));

  // Long lines: the context stops growing before it passes 300 characters.
  std::string longLines;
  // A line has 4 + 110 + 3 + 1 = 118 characters. Two lines make 236 and fit; a third would make
  // 354 and pass 300, so the context has to stop at two plus the start of the faulty line.
  for (int i = 0; i < 6; ++i) longLines += "<!--" + repeat('c', 110) + "-->\n";
  longLines += "<x a>";
  report = "";
  stop = UTranslator::checkTranslation(longLines.data(), static_cast<int32_t>(longLines.size()), report);
  ASSERT_NE(stop, nullptr);
  const std::string longText = report.text();
  const size_t longHead = longText.find("\n\n") + 2;
  const std::string longContext = longText.substr(longHead, longText.find(marker) - longHead);
  EXPECT_LE(longContext.size(), 300u);
  EXPECT_GE(longContext.size(), 30u);
  // The context opens with the start of a comment, which shows that the limit of 300 drops a whole
  // line and does not cut into one.
  EXPECT_EQ(longLines.substr(static_cast<size_t>(stop - longLines.data()) - longContext.size(), 4), "<!--");
  // Nothing follows the marker beyond the end of the data.
  EXPECT_EQ(longText.substr(longText.find(marker) + marker.size()), longLines.substr(static_cast<size_t>(stop - longLines.data())));
}

// A failed parse is not rolled back: strings completed before the error stay usable, and later
// buffers can still add to them.
TEST_F(TranslatorTest, ParseErrorShowsTheWarningBoxAndKeepsEarlierEntries) {
  setenv("LANG", "de_DE.UTF-8", 1);
  FLanguageInfo::resetRecord();
  // Declares German, which the system language then selects, as no choice is stored for this
  // application. The entries parsed below are kept because German is the language in use.
  ASSERT_TRUE(table.loadFrom(application().c_str(), writeTranslation("<LanguageTable><language key=\"de\">D</language></LanguageTable>").c_str(), false));
  // The first string is complete. The second has raw text outside a language element, which stops
  // the parse after "Yes" has been stored.
  EXPECT_FALSE(parse("<StringTable><String Key=\"Yes\"><de>Ja</de></String>\n<String Key=\"No\">Nein</String></StringTable>"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Translation Error");
  EXPECT_EQ(boxes[0].type, plat::ui::MB_OK | plat::ui::MB_ICONWARNING);
  // rfind with position 0 tests for a prefix. The context that follows the blank line is covered
  // by the report test.
  EXPECT_EQ(boxes[0].text.rfind("An error occurred while parsing translation:\nThe language is not set!\n\n", 0), 0u)
      << boxes[0].text;
  EXPECT_STREQ(table.translate("Yes"), "Ja");
  // Starts at 7 so that the 0 checked afterwards proves that loadBuffer wrote it.
  int32_t out = 7;
  // S_FALSE counts as success for the usual COM macros, so a caller that needs to know whether the
  // buffer parsed has to compare with S_OK.
  EXPECT_EQ(table.loadBuffer("<x", 2, &out), S_FALSE);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(boxes.size(), 2u);
  // A module's buffer adds texts but declares no languages.
  const std::string more = "<LanguageTable><language key=\"fr\">F</language></LanguageTable>"
                           "<StringTable><String Key=\"No\"><de>Nein</de></String></StringTable>";
  // The out parameter is optional. The French declaration in this buffer is skipped, so the count
  // stays 1, while the German text for "No" is added.
  EXPECT_EQ(table.loadBuffer(more.data(), static_cast<int32_t>(more.size()), nullptr), S_OK);
  EXPECT_EQ(table.languageCount(), 1);
  EXPECT_STREQ(table.translate("No"), "Nein");
}

// Without a file and with the built-in copy not admitted, nothing declares a language. The stored
// choice "de" then has no effect, and lookups hand back their keys.
TEST_F(TranslatorTest, NoFileAndNoResourceIsTheBuiltInLanguage) {
  ASSERT_TRUE(UTranslator::storeLanguageCode(application().c_str(), "de"));
  EXPECT_FALSE(table.loadFrom(application().c_str(), nullptr, false));
  ASSERT_EQ(table.offeredLanguages().size(), 1u);
  EXPECT_STREQ(table.offeredLanguages()[0], "American English (built-in)");
  EXPECT_STREQ(table.translate("Cancel"), "Cancel");
  EXPECT_STREQ(table.translate("Select All"), "Select All");
  // Null comes back as null, whereas an unknown key comes back as itself.
  EXPECT_EQ(table.translate(nullptr), nullptr);
  EXPECT_STREQ(table.getLanguageCode(), "us");
  EXPECT_EQ(FLanguageInfo::getLanguage(), 0);
  // Two letters and the terminator, which is the room getLanguage needs for a language code.
  char code[3] = {};
  EXPECT_EQ(table.getLanguage(code), S_OK);
  EXPECT_STREQ(code, "us");
  EXPECT_TRUE(boxes.empty());
}

// The stored choice is German, the file has German texts, but its language table lists only "us"
// and "fr". The declaration decides, so the German texts may not be used.
TEST_F(TranslatorTest, UndeclaredChoiceFallsBackToTheEnglishTexts) {
  ASSERT_TRUE(UTranslator::storeLanguageCode(application().c_str(), "de"));
  // The literal for the French name is split after \xA7 because the following "a" is a hexadecimal
  // digit and would otherwise be taken into the escape.
  const std::string file = writeTranslation(
      "<LanguageTable><language key=\"us\">English</language><language key=\"fr\">Fran\xC3\xA7" "ais</language></LanguageTable>\n"
      "<StringTable>\n"
      " <String Key=\"Cancel\"><us>Cancel it</us><de>Abbrechen</de><fr>Annuler</fr></String>\n"
      " <String Key=\"Same\"><us>Same</us></String>\n"
      " <String Key=\"Only\"><de>Nur</de></String>\n"
      "</StringTable>");
  EXPECT_TRUE(table.loadFrom(application().c_str(), file.c_str(), false));
  EXPECT_FALSE(table.hasDictionary());  // the German entries collected are dropped
  EXPECT_STREQ(table.translate("Cancel"), "Cancel it");
  // This key has a German text alone, so the English fallback finds nothing and returns the key.
  EXPECT_STREQ(table.translate("Only"), "Only");
  EXPECT_STREQ(table.translate("Same"), "Same");
  EXPECT_STREQ(table.untranslate("Cancel it"), "Cancel");
  EXPECT_EQ(table.untranslate("Same"), nullptr);  // a text equal to its key is not stored
  EXPECT_EQ(table.untranslate("Abbrechen"), nullptr);
  EXPECT_STREQ(table.getLanguageCode(), "us");
  EXPECT_EQ(FLanguageInfo::getLanguage(), 0);
  EXPECT_EQ(table.languageCount(), 2);
}

// The normal case: the stored choice is declared, so its texts go into the dictionary. The strings
// below each show one rule for what is stored and how it is read.
TEST_F(TranslatorTest, SelectedLanguageStoresItsEntries) {
  ASSERT_TRUE(UTranslator::storeLanguageCode(application().c_str(), "de"));
  const std::string file = writeTranslation(
      "<LanguageTable><language key=\"de\">Deutsch</language><language key=\"deu\">Deutsch 2</language>"
      "<language key=\"us\"> English </language></LanguageTable>\n"
      "<StringTable>\n"
      " <String Key=\"Cancel\"><de>Abbrechen</de><us>Cancel!</us></String>\n"
      " <String Key=\"Cancel\"><de>Nein</de></String>\n"
      " <String Key=\"OK\"><de>=</de></String>\n"
      " <String Key=\"Blank\"><de>  </de></String>\n"
      " <String Key=\"Lines\"><de>a\\nb\\tc\\\"d\\<e\\\\f\\x</de></String>\n"
      " <String Key=\"Empty\"><de></de></String>\n"
      "</StringTable>");
  EXPECT_TRUE(table.loadFrom(application().c_str(), file.c_str(), false));
  EXPECT_STREQ(table.getLanguageCode(), "de");
  EXPECT_EQ(FLanguageInfo::getLanguage(), 1);
  ASSERT_EQ(table.languageCount(), 2);  // "deu" agrees with "de" in its first two letters
  EXPECT_STREQ(table.languageNameAt(0), "Deutsch");
  EXPECT_STREQ(table.languageNameAt(1), " English ");
  // This index is the position among the declared languages, here 0, while FLanguageInfo's number
  // for German is 1. The two are not interchangeable.
  EXPECT_EQ(table.getLanguageIndex(), 0);
  EXPECT_STREQ(table.translate("Cancel"), "Abbrechen");  // the first translation wins
  EXPECT_STREQ(table.translate("OK"), "OK");
  EXPECT_STREQ(table.untranslate("OK"), "OK");  // "=" stored the key as the translation
  EXPECT_STREQ(table.translate("Blank"), "  ");
  EXPECT_STREQ(table.translate("Lines"), "a\nb\tc\"d<e\\f\\x");
  // An empty translation is not taken as the answer; the key is. The two blanks of "Blank", by
  // contrast, count as a translation.
  EXPECT_STREQ(table.translate("Empty"), "Empty");
  EXPECT_STREQ(table.untranslate("Abbrechen"), "Cancel");
  EXPECT_EQ(table.untranslate("Cancel!"), nullptr);  // with a dictionary the English texts are not searched
  EXPECT_EQ(table.untranslate(nullptr), nullptr);
}

// Two rules in one file: which East-Asian languages are offered depends on the system language,
// and Japanese texts are stored without resolving escapes.
TEST_F(TranslatorTest, JapaneseKeepsBackslashesAndEastAsiaNeedsItsSystem) {
  const std::string declarations =
      "<LanguageTable><language key=\"jp\">\\\xE6\x97\xA5\\</language><language key=\"zh\">Z</language>"
      "<language key=\"ko\">K</language><language key=\"de\">D</language></LanguageTable>"
      "<StringTable><String Key=\"Path\"><jp>a\\nb\\\\</jp><JP>x</JP></String></StringTable>";
  {
    // On a German system no East-Asian language is offered.
    useSystemLocale("de_DE.UTF-8");
    // A second translator with its own application name, so that this load leaves the table and
    // the settings of the Japanese half alone.
    UTranslator german;
    EXPECT_TRUE(german.loadFrom((application() + ".de").c_str(), writeTranslation(declarations).c_str(), false));
    ASSERT_EQ(german.languageCount(), 1);
    EXPECT_STREQ(german.languageCodeAt(0), "de");
  }
  useSystemLocale("ja_JP.UTF-8");
  ASSERT_TRUE(UTranslator::storeLanguageCode(application().c_str(), "jp"));
  EXPECT_TRUE(table.loadFrom(application().c_str(), writeTranslation(declarations).c_str(), false));
  // Of the four declared languages "jp" and "de" remain. A Japanese system admits Japanese but
  // neither Chinese nor Korean.
  ASSERT_EQ(table.languageCount(), 2);
  EXPECT_STREQ(table.languageCodeAt(0), "jp");
  EXPECT_STREQ(table.languageNameAt(0), "\\\xE6\x97\xA5\\");
  // The stored text equals the file's, backslash for backslash. Under German the same input would
  // have become a line break and a single backslash.
  EXPECT_STREQ(table.translate("Path"), "a\\nb\\\\");
  EXPECT_EQ(FLanguageInfo::getLanguage(), 3);
}

// A choice is written to the settings and announced, but not applied: entries are collected for
// one language while loading, so another language needs a new load.
TEST_F(TranslatorTest, ChoosingALanguageStoresItForTheNextStart) {
  const std::string file = writeTranslation(
      "<LanguageTable><language key=\"us\">English</language><language key=\"de\">Deutsch</language></LanguageTable>");
  ASSERT_TRUE(table.loadFrom(application().c_str(), file.c_str(), false));
  ASSERT_STREQ(table.getLanguageCode(), "us");
  ScriptedAlerts alerts({1});
  // Picking the language in use ends early, with nothing stored and no alert. The setting is
  // therefore still missing below.
  table.setLanguage(0);  // the language in use
  std::string stored;
  EXPECT_FALSE(UTranslator::readLanguageCode(application().c_str(), stored));
  EXPECT_TRUE(alerts.shown.empty());
  table.setLanguage(1);
  ASSERT_TRUE(UTranslator::readLanguageCode(application().c_str(), stored));
  EXPECT_EQ(stored, "de");
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0], UTranslator::kRestartText);
  EXPECT_STREQ(table.getLanguageCode(), "us");  // the run keeps its language
  // Two languages are declared, so index 5 is ignored and no further alert appears.
  table.setLanguage(5);  // outside the declared ones
  EXPECT_EQ(alerts.shown.size(), 1u);
}

// offeredLanguages still lists the built-in name at index 0 in this state, but nothing is
// declared, so index 0 must be neither stored nor announced.
TEST_F(TranslatorTest, ChoiceWithoutDeclaredLanguagesDoesNothing) {
  table.loadFrom(application().c_str(), nullptr, false);
  ScriptedAlerts alerts;
  table.setLanguage(0);
  std::string stored;
  EXPECT_FALSE(UTranslator::readLanguageCode(application().c_str(), stored));
  EXPECT_TRUE(alerts.shown.empty());
}

// The size passed in counts the terminator: 4 leaves room for "Jaw", and 1 leaves room for an
// empty string. Cutting a text short is still reported as S_OK.
TEST_F(TranslatorTest, TranslateIntoBoundsItsBuffer) {
  ASSERT_TRUE(UTranslator::storeLanguageCode(application().c_str(), "de"));
  table.loadFrom(application().c_str(), writeTranslation("<LanguageTable><language key=\"de\">D</language></LanguageTable>"
                                                         "<StringTable><String Key=\"Yes\"><de>Jawohl</de></String></StringTable>").c_str(),
                 false);
  char buffer[8];
  // Filled with letters so that a missing terminator shows up in the comparisons.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(table.translateInto("Yes", buffer, 1), S_OK);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(table.translateInto("Yes", buffer, 4), S_OK);
  EXPECT_STREQ(buffer, "Jaw");
  EXPECT_EQ(table.translateInto("Yes", buffer, 8), S_OK);
  EXPECT_STREQ(buffer, "Jawohl");
  // With size 0 not even the terminator fits, so this is refused like a null key or a null buffer.
  EXPECT_EQ(table.translateInto("Yes", buffer, 0), E_INVALIDARG);
  EXPECT_EQ(table.translateInto(nullptr, buffer, 8), E_INVALIDARG);
  EXPECT_EQ(table.translateInto("Yes", nullptr, 8), E_INVALIDARG);
  EXPECT_EQ(table.reserved(nullptr, nullptr), E_NOTIMPL);
}

// Keys may collide, so a lookup has to compare the whole key within its bucket.
TEST_F(TranslatorTest, KeysEqualInTheirHashedBytesShareABucket) {
  // The two keys agree in their first 30 characters and differ after that. Their equal hash shows
  // that the tails do not take part in it.
  const std::string stem = repeat('k', 30);
  const std::string first = stem + "one", second = stem + "two";
  ASSERT_EQ(UTranslator::hashKey(first.c_str()), UTranslator::hashKey(second.c_str()));
  EXPECT_NE(UTranslator::hashKey("a"), UTranslator::hashKey("b"));
  EXPECT_EQ(UTranslator::hashKey(nullptr), 0);
  // Bytes of 128 and more count as negative values and still land in the table.
  const int32_t high = UTranslator::hashKey("\xC3\xA4\xC3\xB6");
  // A negative sum would give a negative remainder and index in front of the buckets, so the
  // result has to be brought into the range from 0 to kBuckets - 1.
  EXPECT_GE(high, 0);
  EXPECT_LT(high, UTranslator::kBuckets);
  useSystemLocale("de_DE.UTF-8");
  table.loadFrom(application().c_str(), nullptr, false);  // no file: the dictionary goes
  UTranslator german;
  german.loadFrom(application().c_str(),
                  writeTranslation("<LanguageTable><language key=\"de\">D</language></LanguageTable><StringTable>"
                                   "<String Key=\"" + first + "\"><de>Eins</de></String>"
                                   "<String Key=\"" + second + "\"><de>Zwei</de></String></StringTable>").c_str(),
                  false);
  // Both entries sit in the same bucket, yet the lookups below still tell them apart in both
  // directions.
  EXPECT_EQ(german.bucketSize(UTranslator::hashKey(first.c_str())), 2);
  EXPECT_STREQ(german.translate(first.c_str()), "Eins");
  EXPECT_STREQ(german.translate(second.c_str()), "Zwei");
  EXPECT_STREQ(german.untranslate("Zwei"), second.c_str());
}

// The module's own copy of resources/translation.xml answers when no file is found.
TEST_F(TranslatorTest, BuiltInCopyTranslatesTheFrameworkTexts) {
  ASSERT_TRUE(UTranslator::storeLanguageCode(application().c_str(), "de"));
  // A file that does not exist is no error: no box appears and the built-in copy is loaded,
  // because the last argument admits it.
  EXPECT_TRUE(table.loadFrom(application().c_str(), "/nonexistent/translation.xml", true));
  EXPECT_TRUE(boxes.empty());
  EXPECT_STREQ(table.getLanguageCode(), "de");
  EXPECT_STREQ(table.translate("Cancel"), "Abbrechen");
  EXPECT_STREQ(table.translate("Select All"), "Alles auswählen");
  EXPECT_STREQ(table.translate(UTranslator::kRestartText), "Die neue Sprache gilt nach einem Neustart des Programms.");
  ASSERT_EQ(table.languageCount(), 2);
  EXPECT_STREQ(table.languageCodeAt(1), "de");
  // A module resource loads once per unique name.
  EXPECT_EQ(table.loadModuleResource(0, "translation.xml", "framework"), S_OK);
  // Repeating a load under the same unique name also answers S_OK, so callers need not keep track
  // of it. A resource that cannot be found answers S_FALSE.
  EXPECT_EQ(table.loadModuleResource(0, "translation.xml", "framework"), S_OK);
  EXPECT_EQ(table.loadModuleResource(0, "missing.xml", "other"), S_FALSE);
  // An unreadable file falls back to the built-in copy after its error box.
  UTranslator fallback;
  // A file that exists but fails to parse does show its box, and the built-in texts then still
  // answer. The stored choice "de" applies because the application name is the same.
  EXPECT_TRUE(fallback.loadFrom(application().c_str(), writeTranslation("<Broken>").c_str(), true));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_STREQ(fallback.translate("Select None"), "Nichts auswählen");
}

// The translation happens at the first call of text(), not in the constructor, and the result is
// kept from then on.
TEST_F(TranslatorTest, TranslatableTextTranslatesOnceAndKeepsIt) {
  ASSERT_TRUE(UTranslator::storeLanguageCode(application().c_str(), "de"));
  table.loadFrom(application().c_str(), nullptr, true);
  UTranslatableText cancel("Cancel");
  EXPECT_FALSE(cancel.isTranslated());
  EXPECT_STREQ(cancel.text(), "Abbrechen");
  EXPECT_TRUE(cancel.isTranslated());
  // install returns the translator it replaces, here the table, which is put back below. Meanwhile
  // the text fetched earlier still answers, and a new one without a translator gives its original.
  ITranslator* mine = ITranslator::install(nullptr);
  EXPECT_STREQ(cancel.text(), "Abbrechen");
  EXPECT_STREQ(UTranslatableText("Cancel").text(), "Cancel");
  ITranslator::install(mine);
  // A null text reads as an empty string, so callers can use the result without a check.
  EXPECT_STREQ(UTranslatableText(nullptr).text(), "");
  EXPECT_STREQ(UTranslatableText("").text(), "");
  void* face = nullptr;
  EXPECT_EQ(table.queryInterface(IID_ITranslator2, &face), S_OK);
  EXPECT_EQ(face, static_cast<ITranslator*>(&table));
  // A failed query also clears the pointer, so the one left by the successful call above cannot be
  // used by mistake.
  EXPECT_EQ(table.queryInterface(IID_IAttributeList, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);
}

}  // namespace
