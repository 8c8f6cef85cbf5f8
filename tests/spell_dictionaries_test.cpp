// Words of the code page against the real dictionaries through the real spelling helper: each
// word goes in the dictionary's own encoding (UTF-8, or ISO 8859-1 for de_DE_frami) and the
// walk's rules decide which words are asked about at all.
#include <gtest/gtest.h>

#include "spell/dictionary.h"
#include "spell/spell_helper.h"
#include "spell/spell_text.h"
#include "support/spelling.h"

namespace {

// Whether the walk lets the text pass: no word of it is asked about and unknown.
bool passes(const std::string& text) {
  LetterBuffer l;
  // A letter line is 72 columns of text and a mark as the 73rd character, here a blank. The
  // padding count is unsigned, so a text of more than 72 characters would wrap it round: keep the
  // words in the table short.
  l.line(1) = (text + std::string(72 - text.size(), ' ')) + " ";
  for (const WordSpan& w : wordsOfLine(l, 1)) {
    const std::string word = wordText(l, w);
    if (!askedAbout(word)) continue;
    // No answer from the helper adds a failure of its own, because the false returned below would
    // otherwise satisfy a case that expects the word not to pass.
    std::optional<SpellAnswer> a = askSpellHelper(codePageToUtf8(word));
    if (!a) ADD_FAILURE() << "no answer for " << word;
    // An unknown word still passes when it equals a suggestion written out in code page letters,
    // as oeuvre does for œuvre.
    if (!a || (!a->known && !rightInCodePageLetters(word, a->suggestions))) return false;
  }
  return true;
}

TEST(SpellDictionaries, WordsOfTheCodePageInEachDictionary) {
  LatinOneDictionary latin;
  ASSERT_TRUE(latin.made);
  // The literals with \xE1 are split before the "e" because e is a hex digit and would be read as
  // part of the escape.
  struct Case {
    const char* dictionary;
    const char* word;  // code page 437
    bool passes;
  } cases[] = {
      {"en_US", "colour", false},        {"en_GB", "colour", true},
      {"en_US", "M\x81ller", false},     {"en_US", "na\x8Bve", false},
      {"en_US", "oeuvre", true},         {"en_US", "Stra\xE1" "e", false},
      {"en_US", "A4 2nd", true},         {"en_US", "{{naem}}", true},  // digits, a field
      {"en_GB", "teh", false},           {"en_GB", "na\x8Bve", true},
      {"de_DE", "M\x81ller", true},      {"de_DE", "Mueller", false},
      {"de_DE", "Stra\xE1" "e", true},   {"de_DE", "stra\xE1" "e", false},
      {"de_DE_frami", "M\x81ller", true}, {"de_DE_frami", "Mueller", false},
      {"de_DE_frami", "Stra\xE1" "e", true},
      {"fr", "oeuvre", true},            {"fr", "Oeuvre", true},  // the code page has no oe ligature
      {"fr", "coeur", true},             {"fr", "ouevre", false},
      {"fr", "na\x8Bve", true},          {"fr", "Stra\xE1" "e", false},
  };
  // The setting stays the same for the whole table. Each case hands its own dictionary name to
  // findDictionary and ensureSpellHelper.
  SpellingSetting setting("en_US", latin.dir.string());
  for (const Case& c : cases) {
    std::optional<DictionaryFiles> files = findDictionary(c.dictionary);
    ASSERT_TRUE(files) << c.dictionary;
    std::string why;
    // This has to come before passes(), whose questions to the helper name no dictionary and so
    // depend on the one made ready here.
    ASSERT_TRUE(ensureSpellHelper(c.dictionary, files->aff, files->dic, why)) << why;
    EXPECT_EQ(passes(c.word), c.passes) << c.dictionary << ": " << codePageToUtf8(c.word);
  }
}

TEST(SpellDictionaries, SuggestionsComeBackThroughTheCodePage) {
  LatinOneDictionary latin;
  for (const char* dictionary : {"de_DE", "de_DE_frami"}) {
    SpellingSetting setting(dictionary, latin.dir.string());
    std::optional<DictionaryFiles> files = findDictionary(dictionary);
    ASSERT_TRUE(files);
    std::string why;
    ASSERT_TRUE(ensureSpellHelper(dictionary, files->aff, files->dic, why)) << why;
    // The word is plain ASCII, the same in the code page and in UTF-8, so it goes to the helper
    // unconverted.
    std::optional<SpellAnswer> a = askSpellHelper("Mueller");
    ASSERT_TRUE(a);
    std::vector<std::string> offered = offeredSuggestions("Mueller", a->suggestions);
    // Stops the test here when nothing is offered, since front() of an empty vector is undefined.
    ASSERT_FALSE(offered.empty()) << dictionary;
    EXPECT_EQ(offered.front(), "M\x81ller") << dictionary;
  }
}

// LETTERS_DICTIONARY is cleared first so that the locale decides. LC_ALL is used because it
// outranks the other locale variables.
TEST(SpellDictionaries, TheDictionaryChosen) {
  ::unsetenv("LETTERS_DICTIONARY");
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_EQ(chooseDictionary().name, "de_DE");
  EXPECT_EQ(chooseDictionary().from, "the locale");
  ::setenv("LC_ALL", "sw_KE.UTF-8", 1);  // no dictionary installed for it
  EXPECT_EQ(chooseDictionary().name, "en_US");
  ::setenv("LC_ALL", "C", 1);
  EXPECT_EQ(chooseDictionary().name, "en_US");
  {
    // LC_ALL is still C here, so fr_FR can only come from the setting.
    SpellingSetting setting("fr_FR");
    EXPECT_EQ(chooseDictionary().name, "fr_FR");
  }
  {
    SpellingSetting setting("../../etc/passwd");  // names no dictionary: not used as a path
    DictionaryChoice c = chooseDictionary();
    EXPECT_EQ(c.name, "en_US");
    EXPECT_EQ(c.problem, "LETTERS_DICTIONARY names no dictionary");
  }
  ::unsetenv("LC_ALL");
  SpellingConf conf = parseSpellingConf("# comment\n\ndictionary = en_GB\ncolour = red\ndictionary = a/b\n");
  EXPECT_EQ(conf.dictionary, std::optional<std::string>("en_GB"));
  EXPECT_EQ(conf.problems,
            (std::vector<std::string>{
                "spelling.conf line 4: \"colour\" is no setting: the file takes a \"dictionary = NAME\" line",
                "spelling.conf line 5: dictionary needs a name after \"=\" (letters, digits, _ and -, as en_US)"}));
  // The country stays in the package name for en_US and de_DE but is dropped for fr_FR and sv_SE.
  EXPECT_EQ(dictionaryPackage("en_US"), "hunspell-en-us");
  EXPECT_EQ(dictionaryPackage("de_DE"), "hunspell-de-de");
  EXPECT_EQ(dictionaryPackage("fr_FR"), "hunspell-fr");
  EXPECT_EQ(dictionaryPackage("sv_SE"), "hunspell-sv");
}

}  // namespace
