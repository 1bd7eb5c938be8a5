/*
 * Checks how translated XML texts replace the built-in English ones in the program's global string
 * buffers. One fixture parses documents from memory and passes them to apply_translation_document;
 * the other writes language files into a data folder and lets load_translation_files find them.
 * Both register the English texts before a test and free the registrations after it, because the
 * buffers outlive the single test. Files hold UTF-8, while the buffers are expected to hold
 * ISO-8859-1. A text that is refused, absent or unreadable must leave the English one in place.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <string>

#include "config/translations.h"
#include "engine/logging.h"
#include "io/io_test_support.h"
#include "io/ovpathwrapper.h"
#include "support/test_support.h"
#include "xml/xmlhelper.h"

using namespace orvane_test;

namespace {

// Fresh English texts, logging on, and a string file applied from memory.
class Strings : public ::testing::Test {
 protected:
  // Registering also puts the English text back into each buffer, which is why some tests call it
  // again halfway.
  void SetUp() override { init_localised_strings(); }
  void TearDown() override { free_translations(); }
  // The file name decides which groups are looked up; the name of the root element does not
  // matter, as the tests use several. The document is freed on return, so the texts must have been
  // copied by then.
  static void apply(const char* file, const std::string& xml) {
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), file, "UTF-8", 0);
    apply_translation_document(file, doc);
    xmlFreeDoc(doc);
  }
  // What this test logged, and nothing an earlier test of the program did.
  std::string log_text() const { return log.text(); }
  // Built with the fixture, before SetUp runs, so it is already in place when the English texts
  // are registered.
  LogWatch log;
};

}  // namespace

TEST_F(Strings, EnglishDefaultsAreRegistered) {
  EXPECT_STREQ(invmap_str, "%s is an invalid map!");
  EXPECT_STREQ(fataldataerror_str,
               "Fatal error while loading data files. Either set the data_dir correctly or run from the data directory.");
  EXPECT_STREQ(musicinfo_str, "Currently playing: \"%s\" by %s (%d:%02d/%d:%02d)");
  EXPECT_STREQ(w_storage_vo_str, " (view only)");
  EXPECT_STREQ(tab_hud_str, "HUD");
  EXPECT_STREQ(afk_back_str, "You have %d new messages from the following people: ");
  EXPECT_STREQ(sigil_change.name, "Change");
  EXPECT_STREQ(sigil_change.desc, "");
  EXPECT_STREQ(stat_misc_carry.name, "Carry capacity");
  EXPECT_STREQ(stat_misc_carry.shortname, "Load");
  EXPECT_STREQ(loading_message("init_audio"), "Initializing audio");
  // An unknown key comes back as its own text, so there is always something to show.
  EXPECT_STREQ(loading_message("no_such_key"), "no_such_key");
}

TEST_F(Strings, TranslationReplacesOnlyWhatItNamesInAnyCase) {
  apply("errors.xml",
        "<errors><LOAD><Invmap>%s ist keine gültige Karte!</Invmap><unknown>x</unknown>"
        "<file>Datei</file><file>Datei zwei</file></LOAD><nogroup><net>x</net></nogroup></errors>");
  EXPECT_STREQ(invmap_str, "%s ist keine g\xFCltige Karte!");
  EXPECT_STREQ(file_str, "Datei zwei");  // the later element wins
  // "net" is a real key, but it belongs to another group than the one given here, so the group
  // must match as well as the key.
  EXPECT_STREQ(net_str, "Couldn't initialize net");
  apply("stats.xml",
        "<stats><extra><base>Grundwerte</base></extra>"
        "<misc><carry><name>Traglast</name><shortname>Last-zu-lang</shortname></carry>"
        "<food><shortname>ess</shortname></food></misc></stats>");
  EXPECT_STREQ(base_str, "Grundwerte");
  EXPECT_STREQ(stat_misc_carry.name, "Traglast");
  // "Last-zu-lang" is cut to the room a short name has.
  EXPECT_STREQ(stat_misc_carry.shortname, "Last-z");  // 6 characters
  // The food element gives only a short name; each part is replaced on its own, so the name stays
  // English.
  EXPECT_STREQ(stat_misc_food.name, "Food level");
  EXPECT_STREQ(stat_misc_food.shortname, "ess");
  apply("spells.xml", "<s><sigils><change><name>Wandel</name><desc>Verändert etwas</desc></change></sigils></s>");
  EXPECT_STREQ(sigil_change.name, "Wandel");
  EXPECT_STREQ(sigil_change.desc, "Ver\xE4ndert etwas");
}

TEST_F(Strings, FormatTranslationsMustKeepTheirConversions) {
  struct row {
    const char* translation;
    const char* stored;
  };
  // invmap is "%s is an invalid map!", 40 bytes.
  const row rows[] = {
      {"%s ist ungültig", "%s ist ung\xFCltig"},
      {"%s%n ist ungültig", "%s is an invalid map!"},  // writes through an argument: refused
      {"%d ist ungültig", "%s is an invalid map!"},
      {"%s und %s", "%s is an invalid map!"},
      {"Ungültige Karte", "%s is an invalid map!"},
      {"%1$s ungültig", "%s is an invalid map!"},
      {"%s 100%% ungültig", "%s 100%% ung\xFCltig"},
      {"%-12s ungültig", "%-12s ung\xFCltig"},
  };
  for (const auto& r : rows) {
    // Restores the English text for each row; otherwise a refused row would be compared with what
    // the row before it stored.
    init_localised_strings();
    apply("errors.xml", std::string("<e><load><invmap>") + r.translation + "</invmap></load></e>");
    EXPECT_STREQ(invmap_str, r.stored) << r.translation;
  }
  EXPECT_NE(log_text().find("String load/invmap: the translation's conversions differ from the English text's"),
            std::string::npos);

  // "%.*s" takes two arguments; a translation with a plain "%s" would read the name as a length.
  apply("help.xml", "<h><buddy><logon>%s ist da.</logon><online>%.*s ist online.</online></buddy></h>");
  // "%.*s" reads an int and then a pointer, so the plain "%s" is refused while the sibling text in
  // the same file is still accepted.
  EXPECT_STREQ(logon_str, "%.*s has logged on.");
  EXPECT_STREQ(online_str, "%.*s ist online.");
}

TEST_F(Strings, LongTextsAreCutOutsideConversions) {
  // 60 characters into the 40-byte invmap buffer: 39 kept.
  std::string sixty = "%s " + std::string(57, 'k');
  apply("errors.xml", "<e><load><invmap>" + sixty + "</invmap></load></e>");
  EXPECT_EQ(std::string(invmap_str), sixty.substr(0, 39));
  EXPECT_NE(log_text().find("String load/invmap is longer than 39 characters: cut to 39"), std::string::npos);

  // A conversion across the cut goes whole; what is left lacks it and is refused.
  init_localised_strings();
  // 38 + 2 characters make 40, so a cut at 39 would fall between '%' and 's'. Dropping both leaves
  // a text without the conversion the English one has, which means refusal, not a shortened text.
  apply("errors.xml", "<e><load><invmap>" + std::string(38, 'k') + "%s</invmap></load></e>");
  EXPECT_STREQ(invmap_str, "%s is an invalid map!");
  // A text that is no format is cut before a '%' that would otherwise end it.
  apply("titles.xml", "<t><titles><tab_hud>ab%d</tab_hud></titles></t>");
  // The English text takes no arguments, so a translation may not bring in a conversion.
  EXPECT_STREQ(tab_hud_str, "HUD");
  apply("titles.xml", "<t><titles><tab_hud>abc%%</tab_hud></titles></t>");
  EXPECT_STREQ(tab_hud_str, "abc");

  // Elements without content are skipped.
  apply("titles.xml", "<t><titles><b_save/><b_okay></b_okay></titles></t>");
  EXPECT_STREQ(b_save_str, "Save Notes");
  EXPECT_STREQ(b_okay_str, "Okay");
}

TEST_F(Strings, EveryEnglishTextSurvivesBeingReadBackFromItsFile) {
  // Each kind-0 English text written into its string file and read back must stay as it is:
  // a stray '%' in an English text would make every translation of it refused, and a text
  // longer than its buffer would be cut at start-up.
  struct english {
    const char* file;
    const char* group;
    const char* key;
    const char* buffer;
    const char* text;
  };
  // The list is included with macros that turn each plain text into a row; the two paired kinds
  // expand to nothing. `buffer` points at the live global, so it shows every later change, while
  // `text` is the literal from the list.
  const english texts[] = {
#define ORVANE_TEXT(file, group, key, buffer, size, english) {#file ".xml", group, key, buffer, english},
#define ORVANE_NAME_DESC(file, group, key, buffer, name, desc)
#define ORVANE_NAME_SHORT(file, group, key, buffer, name, shortname)
#include "config/translate_strings.inc"
#undef ORVANE_TEXT
#undef ORVANE_NAME_DESC
#undef ORVANE_NAME_SHORT
  };
  // 757 entries less 26 and 39 leave 692 plain texts. Adding or removing an entry in the list
  // means changing these numbers.
  EXPECT_EQ(sizeof(texts) / sizeof(texts[0]), 757u - 26u - 39u);  // less the sigils and statistics
  for (const auto& t : texts) {
    // Compared before anything is applied, so a text cut during registration shows up here and not
    // as a translation failure.
    EXPECT_STREQ(t.buffer, t.text) << t.group << "/" << t.key;
    std::string escaped;
    // A bare '&' or '<' would make the document malformed, and the comparison after it would then
    // pass without the text having been read.
    for (const char* p = t.text; *p; ++p) escaped += *p == '&' ? "&amp;" : *p == '<' ? "&lt;" : std::string(1, *p);
    apply(t.file, std::string("<f><") + t.group + "><" + t.key + ">" + escaped + "</" + t.key + "></" + t.group + "></f>");
    EXPECT_STREQ(t.buffer, t.text) << t.group << "/" << t.key;
  }
  // Messages about cut or refused texts begin with "String ", so none may have been logged for the
  // whole list.
  EXPECT_EQ(log_text().find("String "), std::string::npos);
}

TEST_F(Strings, OptionStringsAreTranslatableUntilLoaded) {
  // Static, so it still exists when TearDown calls free_translations after the test body has
  // returned.
  static name_desc_string volume;
  add_option_strings("sound_volume", &volume, "Sound volume", "How loud the sounds are");
  EXPECT_STREQ(volume.name, "Sound volume");
  apply("options.xml",
        "<o><options><sound_volume><name>Lautst\xC3\xA4rke</name><desc>Wie laut</desc></sound_volume></options></o>");
  EXPECT_STREQ(volume.name, "Lautst\xE4rke");
  EXPECT_STREQ(volume.desc, "Wie laut");
}

// The language's files through the virtual file system, English files as fallback.
class LanguageFiles : public io_test::FolderFixture {
 protected:
  // The folders and the XML input callbacks must be ready before a test calls
  // load_translation_files, which reads through them.
  void SetUp() override {
    io_test::FolderFixture::SetUp();
    register_xml_input_callbacks();
    init_localised_strings();
  }
  void TearDown() override {
    free_translations();
    // `language` is global; without this reset a later test would look in the folder of this one.
    strcpy_capped(language, "en", sizeof(language));
    io_test::FolderFixture::TearDown();
  }
  std::string log_text() const { return log.text(); }
  LogWatch log;
};

TEST_F(LanguageFiles, PartialSecondLanguageFallsBackToEnglishPerString) {
  strcpy_capped(language, "de", sizeof(language));
  io_test::put(data + "languages/de/strings/errors.xml",
               "<errors><load><invmap>%s ist keine Karte!</invmap></load></errors>");
  io_test::put(data + "languages/de/strings/help.xml", "<help><tooltips><walk>Gehen</walk></tooltips></help>");
  // The English files are read only for files the language lacks.
  io_test::put(data + "languages/en/strings/errors.xml", "<errors><misc><net>from the English file</net></misc></errors>");
  io_test::put(data + "languages/en/strings/titles.xml", "<titles><titles><b_save>Store</b_save></titles></titles>");
  io_test::put(data + "languages/de/strings/stats.xml", "");  // unreadable: English file, which is missing too

  load_translation_files();
  EXPECT_STREQ(invmap_str, "%s ist keine Karte!");
  EXPECT_STREQ(net_str, "Couldn't initialize net");
  EXPECT_STREQ(noo3d_str, "This is not a 3D object!");
  EXPECT_STREQ(b_save_str, "Store");
  // Lookup by name works for a translated and an untranslated tooltip alike. An unknown key, a
  // null group, and a key from a group not offered for lookup, such as "titles", all give the same
  // fallback text.
  EXPECT_STREQ(find_group_string("tooltips", "walk"), "Gehen");
  EXPECT_STREQ(find_group_string("tooltips", "sit"), "Sit down");
  EXPECT_STREQ(find_group_string("tooltips", "nope"), "Unknown string");
  EXPECT_STREQ(find_group_string("titles", "b_save"), "Unknown string");
  EXPECT_STREQ(find_group_string(nullptr, "walk"), "Unknown string");
  std::string log = log_text();
  // console.xml exists in neither language and stats.xml is empty in German and absent in English,
  // so both are reported; errors.xml was read and is not.
  EXPECT_NE(log.find("Could not read console.xml"), std::string::npos);
  EXPECT_NE(log.find("Could not read stats.xml"), std::string::npos);
  EXPECT_EQ(log.find("Could not read errors.xml"), std::string::npos);

  free_translations();
  EXPECT_STREQ(find_group_string("tooltips", "walk"), "Unknown string");
}

TEST_F(LanguageFiles, LanguageThatIsNoPlainFolderNameReadsEnglish) {
  io_test::put(data + "languages/en/strings/titles.xml", "<t><titles><b_save>Kept</b_save></titles></t>");
  // Joined to the languages folder, "../evil" would lead to this file, so "Escaped" in the buffer
  // would show that the name had been used as a path.
  io_test::put(data + "evil/strings/titles.xml", "<t><titles><b_save>Escaped</b_save></titles></t>");
  strcpy_capped(language, "../evil", sizeof(language));
  load_translation_files();
  EXPECT_STREQ(b_save_str, "Kept");
  EXPECT_NE(log_text().find("is not a plain folder name"), std::string::npos);
}

TEST_F(LanguageFiles, MalformedFilesKeepTheDefaults) {
  strcpy_capped(language, "fr", sizeof(language));
  // "%s cass" has the right conversion and would be accepted as a translation, so only the failed
  // parse keeps it out. The second file has a declaration but no root element.
  io_test::put(data + "languages/fr/strings/errors.xml", "<errors><load><invmap>%s cass");
  io_test::put(data + "languages/fr/strings/titles.xml", "<?xml version='1.0'?>");
  load_translation_files();
  EXPECT_STREQ(invmap_str, "%s is an invalid map!");
  EXPECT_STREQ(b_save_str, "Save Notes");
}
