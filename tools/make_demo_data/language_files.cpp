// The languages of the demo data: "languages/langsel.xml" (English, the default, and German),
// the rules of both languages, and German string files for the texts of the pre-game
// screens (every text they leave out stays English).
#include <string>

#include "demo_data.h"

namespace demo {

namespace {

// One row of a rules table. rules_xml turns each row into one element, in table order. The
// pointers refer to string literals, so rows own nothing and can be copied freely.
struct rule_text {
  // For everything but "title" this string is also written out as the element name, so a misspelt
  // kind compiles and ends up as an unknown tag in the XML.
  const char* kind;  // "title", "rule" or "info"
  // Must not be null: rules_xml builds strings from it without a check.
  const char* short_text;
  const char* long_text;  // null: none
};

// Row order is the order in the written file, and a title is followed by the rows that belong
// under it. The texts are pasted into XML unescaped, so they must not contain a bare & or <.
const rule_text english_rules[] = {
    {"title", "Rules of the Orvane demo world", nullptr},
    {"info", "These rules keep the world a good place for everyone. Click a rule to read more.", nullptr},
    {"rule", "Be kind to other players.", "Insults, threats and harassment are not allowed in any channel."},
    {"rule", "One character at a time.", "Do not play several characters at once to gain an advantage."},
    {"rule", "Do not use programs that play for you.", "Macros, bots and scripts that act while you are away are not allowed."},
    {"rule", "Keep the public channels readable.", "No spam, no flooding and no long texts in capitals."},
    {"rule", "Do not trade game items for real money.", "Items, gold and characters stay in the game."},
    {"rule", "Report faults instead of using them.", "Tell a moderator about a fault you found; do not gain from it."},
    {"title", "Names", nullptr},
    {"rule", "Choose a name that fits the world.", "Names that insult, advertise or copy another player are renamed."},
    {"rule", "Do not pretend to be a moderator.", nullptr},
    {"title", "Moderators", nullptr},
    {"info", "Moderators are players who help keep these rules.", nullptr},
    {"rule", "Follow a moderator's request.", "If you think a decision was wrong, write to the team after the game."},
    {"rule", "Do not argue with moderators in public channels.", nullptr},
    {"title", "Accounts", nullptr},
    {"rule", "Never give your password to anyone.", "No moderator will ever ask you for it."},
    {"rule", "You are responsible for your account.", "Whatever is done with it counts as done by you."},
    {"info", "Breaking these rules can lead to a warning, a mute or a ban.", nullptr},
};

// Not a row-by-row match of the English table: it has 14 rows against 19 and no section on
// moderators. Nothing pairs the two by index, so either can change alone. The umlauts need this
// source saved as UTF-8, which is the encoding the XML header declares.
const rule_text german_rules[] = {
    {"title", "Regeln der Orvane-Demowelt", nullptr},
    {"info", "Diese Regeln halten die Welt für alle angenehm. Klicke auf eine Regel, um mehr zu lesen.", nullptr},
    {"rule", "Sei freundlich zu anderen Spielern.", "Beleidigungen, Drohungen und Belästigung sind in keinem Kanal erlaubt."},
    {"rule", "Spiele nur eine Figur zur gleichen Zeit.", "Spiele nicht mehrere Figuren gleichzeitig, um dir Vorteile zu verschaffen."},
    {"rule", "Benutze keine Programme, die für dich spielen.", "Makros, Bots und Skripte sind nicht erlaubt."},
    {"rule", "Halte die öffentlichen Kanäle lesbar.", "Kein Spam und keine langen Texte in Großbuchstaben."},
    {"rule", "Verkaufe keine Spielgegenstände für echtes Geld.", nullptr},
    {"rule", "Melde Fehler, statt sie auszunutzen.", "Sage einem Moderator Bescheid, wenn du einen Fehler findest."},
    {"title", "Namen", nullptr},
    {"rule", "Wähle einen Namen, der zur Welt passt.", nullptr},
    {"rule", "Gib dich nicht als Moderator aus.", nullptr},
    {"title", "Konten", nullptr},
    {"rule", "Gib dein Passwort niemals weiter.", "Kein Moderator wird dich je danach fragen."},
    {"info", "Wer diese Regeln bricht, kann verwarnt, stummgeschaltet oder gesperrt werden.", nullptr},
};

// Taking the array by reference lets the compiler deduce N, so tables of different lengths work
// without a count or an end marker. A plain pointer would not match this parameter.
template <size_t N>
std::string rules_xml(const rule_text (&rules)[N]) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rules>\n";
  for (const rule_text& r : rules) {
    // Copied into a std::string so that the comparison below looks at the characters, not at
    // pointer addresses, and so that the tag can be joined with +.
    const std::string kind = r.kind;
    if (kind == "title") {
      // A title is a flat element holding its text directly, without a <short> child; a long_text
      // given on a title row would be dropped.
      xml += "  <title>" + std::string(r.short_text) + "</title>\n";
      continue;
    }
    xml += "  <" + kind + ">\n    <short>" + r.short_text + "</short>\n";
    // The null test must come first, as a std::string cannot be built from null. "Do not pretend
    // to be a moderator.", for example, gets a <short> and no <long> element at all.
    if (r.long_text) xml += "    <long>" + std::string(r.long_text) + "</long>\n";
    xml += "  </" + kind + ">\n";
  }
  return xml + "</rules>\n";
}

}  // namespace

void write_language_files(const std::string& data_dir) {
  // The CODE values "en" and "de" have to equal the folder names in the paths below. Only one
  // entry carries DEFAULT.
  write_text(data_dir, "languages/langsel.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!-- The languages the language window offers: CODE names the folder under languages/,\n"
             "     TEXT is shown in the list, SAVE labels the Save button while the language is chosen\n"
             "     and the element's text is the note shown under the list. -->\n"
             "<LANGUAGE_LIST>\n"
             "  <SETTINGS>\n"
             "    <NOTELINES>3</NOTELINES>\n"
             "  </SETTINGS>\n"
             "  <LANG CODE=\"en\" TEXT=\"English\" SAVE=\"Save\" DEFAULT=\"yes\">Click Save.</LANG>\n"
             "  <LANG CODE=\"de\" TEXT=\"Deutsch\" SAVE=\"Speichern\">Neustart auf Deutsch.</LANG>\n"
             "</LANGUAGE_LIST>\n");

  write_text(data_dir, "languages/en/rules.xml", rules_xml(english_rules));
  write_text(data_dir, "languages/de/rules.xml", rules_xml(german_rules));

  // The %d in <proceed> is the place for the number of seconds, so a reworded text has to keep it.
  write_text(data_dir, "languages/de/strings/errors.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<errors>\n"
             "  <misc>\n"
             "    <error>Fehler</error>\n"
             "    <noexist>Dich gibt es nicht!</noexist>\n"
             "    <disconnect>Verbindung zum Server verloren!</disconnect>\n"
             "  </misc>\n"
             "  <rules>\n"
             "    <proceed>Lies die Regeln, in %d Sekunden kannst du spielen</proceed>\n"
             "    <ready>Lies die Regeln und klicke auf \"Ich stimme zu\"!</ready>\n"
             "    <accept>Ich stimme zu</accept>\n"
             "  </rules>\n"
             "</errors>\n");
  // The <login_rules> text is split over two adjacent literals that the compiler joins; the space
  // after "im" keeps the words apart. The minimum lengths 3 and 4 are plain text here, not taken
  // from a constant.
  write_text(data_dir, "languages/de/strings/help.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<help>\n"
             "  <misc>\n"
             "    <user>Name:</user>\n"
             "    <pass>Passwort:</pass>\n"
             "    <login_rules>Wer sich anmeldet, stimmt den Regeln von Orvane zu. Mit F5 liest du sie im "
             "Spiel.</login_rules>\n"
             "    <connect>Verbinde mit dem Server...</connect>\n"
             "  </misc>\n"
             "  <new>\n"
             "    <userlen>Der Name muss mindestens 3 Zeichen lang sein!</userlen>\n"
             "    <passlen>Das Passwort muss mindestens 4 Zeichen lang sein!</passlen>\n"
             "    <passwordbad>Ungültiges Passwort!</passwordbad>\n"
             "    <wrongpass>Falsches Passwort!</wrongpass>\n"
             "  </new>\n"
             "</help>\n");
  // The inner <titles> is a group with the same name as the root element, so the doubled tag is
  // two levels of nesting, not a repetition.
  write_text(data_dir, "languages/de/strings/titles.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<titles>\n"
             "  <titles>\n"
             "    <w_rules>Regeln</w_rules>\n"
             "  </titles>\n"
             "</titles>\n");
}

}  // namespace demo
