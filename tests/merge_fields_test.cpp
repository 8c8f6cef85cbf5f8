// Fields in a letter: what counts as one, how names match, and the letter filled from values
// (empty lines left out, long paragraphs refilled, the letter-full case), and today's date in
// the user's locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "merge/fields.h"
#include "support/library_builder.h"
#include "support/locales.h"

namespace {

// Letter lines count from 1 and the vector from 0, hence the + 1.
LetterBuffer letterOf(const std::vector<std::string>& lines) {
  LetterBuffer letter;
  for (size_t i = 0; i < lines.size(); ++i) letter.line(static_cast<int>(i) + 1) = lines[i];
  return letter;
}

// Lines 1..lines of a letter, trimmed, with "|" after each that ends a paragraph.
std::vector<std::string> shape(const FilledLetter& filled) {
  std::vector<std::string> out;
  for (int n = 1; n <= filled.lines; ++n) {
    // A page break is tested for first, as it is shown by a sign of its own and not by its text.
    const std::string& l = filled.letter.line(n);
    if (isTopOfPage(l)) {
      out.push_back("----");
      continue;
    }
    // The text fills columns 1 to 72, indexes 0 to 71, and index 72 holds the paragraph mark.
    // Searching back from 71 keeps the mark out of the text.
    size_t end = l.find_last_not_of(' ', 71);
    std::string text = end == std::string::npos ? "" : l.substr(0, end + 1);
    out.push_back(text + (l[72] == paragraphMark ? "|" : ""));
  }
  return out;
}

constexpr char P = paragraphMark;

// Columns count from 1 and name the first opening brace. In "Dear {{Title}} {{NAME|...}}" five
// characters come before the first field, so it stands at 6; its nine characters end at 14, and
// after a blank the second starts at 16. A field run over a line end is placed where it opens.
TEST(FieldsTest, WhatIsAFieldAndWhereItStands) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> expected;  // "NAME|FALLBACK@line:column", "NAME@line:column" without one
  };
  const std::vector<Case> cases = {
      {"plain and with a fallback", {textLine("Dear {{Title}} {{NAME|Sir or Madam}},", P)},
       {"Title@1:6", "NAME|Sir or Madam@1:16"}},
      {"blanks, digits and _ in the name; an empty fallback",
       {textLine("{{ first name }}{{Line_2}}{{x|}}")}, {" first name @1:1", "Line_2@1:17", "x|@1:27"}},
      {"code-page letters in the name", {textLine("{{Stra\xE1" "e}}")}, {"Stra\xE1" "e@1:1"}},
      {"not fields", {textLine("{{}} {{ }} {{a-b}} {{a}b}} {a} {{|x}} {{open")}, {}},
      {"a third brace stays text", {textLine("{{{X}}}")}, {"X@1:2"}},
      {"a fallback holds no field: the inner one is", {textLine("{{A|see {{B}}}}")}, {"B@1:9"}},
      {"a single brace in a fallback", {textLine("{{A|a}b}}")}, {"A|a}b@1:1"}},
      {"run on over a wrapped line end, as one blank",
       {textLine("Yours {{SALUTATION|Dear Sir or   "), textLine("Madam}} and {{FIRST"), textLine("NAME}}", P)},
       {"SALUTATION|Dear Sir or Madam@1:7", "FIRST NAME@2:13"}},
      {"not over a paragraph end or a page break",
       {textLine("{{A", P), textLine("B}}"), textLine("{{C"), topOfPageLine(), textLine("D}}")}, {}},
      {"plain text lines end their paragraphs", {"{{A", "B}} {{C}}"}, {"C@2:5"}},
  };
  for (const Case& c : cases) {
    // The "|" is added from hasFallback and not from the text, so {{x|}}, whose fallback is empty,
    // gives "x|" and stays distinct from {{x}}. Names are compared as written, blanks and case
    // included; normalising is a separate step.
    std::vector<std::string> got;
    for (const Field& f : findFields(c.lines))
      got.push_back(f.name + (f.hasFallback ? "|" + f.fallback : "") + "@" + std::to_string(f.line) + ":" +
                    std::to_string(f.column));
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(FieldsTest, NamesMatchIgnoringCaseBlanksAndAByteOrderMark) {
  struct Case {
    std::string name, expected;
  };
  // A byte order mark goes together with the blanks behind it, so the first column of a list saved
  // with a mark still matches its field. Inner runs of blanks shrink to one, and a tab at the end
  // is trimmed like a blank.
  const std::vector<Case> cases = {
      {"name", "NAME"},
      {"  First   Name ", "FIRST NAME"},
      {"\xEF\xBB\xBF" "Customer", "CUSTOMER"},
      {"\xEF\xBB\xBF" " street\t", "STREET"},
      {"m\x81nze", "M\x9ANZE"},  // u-umlaut has its capital in the code page
      {"line_2", "LINE_2"},
  };
  for (const Case& c : cases) EXPECT_EQ(normaliseFieldName(c.name), c.expected) << c.name;

  // Distinct names in the order they first appear.
  EXPECT_EQ(fieldNames(letterOf({textLine("{{Name}} {{date}}", P), textLine("{{ NAME |x}} {{Town}}", P)})),
            (std::vector<std::string>{"NAME", "DATE", "TOWN"}));
}

TEST(FieldsTest, FillingReplacesFieldsAndLeavesOutEmptyLines) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    // The keys are in normalised form, as normaliseFieldName gives them: {{Street 2}} is looked up
    // as "STREET 2".
    FieldValues values;
    std::vector<std::string> expected;
  };
  // A line is left out when it holds fields and nothing but blanks once filled. A line already
  // empty in the form stays, and so does "Ref:", which has text of its own. A value of one blank
  // counts as empty, so the salutation takes its fallback.
  const std::vector<Case> cases = {
      {"an empty second address line is left out",
       {textLine("{{Name}}", P), textLine("{{Street}}", P), textLine("  {{Street 2}} ", P),
        textLine("{{Town}}", P), textLine("", P), textLine("Dear {{Name}},", P)},
       {{"NAME", "Ann Lee"}, {"STREET", "1 High St"}, {"STREET 2", ""}, {"TOWN", "Leeds"}},
       {"Ann Lee|", "1 High St|", "Leeds|", "|", "Dear Ann Lee,|"}},
      {"a fallback for an empty value; a line with text beside its empty field stays",
       {textLine("{{SALUTATION|Dear Sir or Madam}},", P), textLine("Ref: {{REF}}", P), textLine("{{A}}{{B|x}}", P)},
       {{"SALUTATION", " "}, {"REF", ""}, {"A", ""}, {"B", ""}},
       {"Dear Sir or Madam,|", "Ref:|", "x|"}},
      {"a field the values lack counts as empty", {textLine("{{Gone}}", P), textLine("x{{Gone}}y", P)}, {},
       {"xy|"}},
      {"the paragraph end of a left-out line passes to the line above it",
       {textLine("Kind regards"), textLine("{{Signature}}", P), textLine("End", P)}, {},
       {"Kind regards|", "End|"}},
      {"a value's line ends start lines that end paragraphs",
       {textLine("{{Street}}", P), textLine("{{Town}}", P)},
       {{"STREET", "Flat 2\r\n10 Mill Lane"}, {"TOWN", "York"}},
       {"Flat 2|", "10 Mill Lane|", "York|"}},
      {"control bytes in a value become blanks; a value is not read again for fields",
       {textLine("[{{A}}]", P)}, {{"A", std::string("a\x01" "b\x1B" "{{A}}")}}, {"[a b {{A}}]|"}},
      {"page breaks and untouched paragraphs keep their lines",
       {textLine("Short {{A}} line"), textLine("stays as it is", P), topOfPageLine(), textLine("  indented", P)},
       {{"A", "x"}}, {"Short x line", "stays as it is|", "----", "  indented|"}},
  };
  for (const Case& c : cases) {
    FilledLetter filled = fillLetter(letterOf(c.lines), c.values);
    // tooLong is checked beside the shape, as a letter cut short could still have the right first
    // lines.
    EXPECT_FALSE(filled.tooLong) << c.what;
    EXPECT_EQ(shape(filled), c.expected) << c.what;
  }
  // missing gives normalised names without repeats: {{a}} and {{A}} are one "A", and B has a
  // value.
  EXPECT_EQ(fillLetter(letterOf({textLine("{{a}} {{B}} {{A}}")}), {{"B", "b"}}).missing,
            (std::vector<std::string>{"A"}));
}

TEST(FieldsTest, AParagraphPushedPastColumn72IsRefilled) {
  // With 40 letters the first line reaches column 52 after the name and 69 after "for the order
  // of"; " last" would need 74, so it wraps at 72. The indent stays on the first line only.
  const std::string longName(40, 'N');
  // An indented paragraph, then one a run-on field leaves broken, then a one-line paragraph.
  LetterBuffer form = letterOf({
      textLine("   We thank {{Company}} for the order of last week and hope to hear"),
      textLine("from you again soon.", P),
      textLine("Yours {{SALUTATION|Dear Sir or"),
      textLine("Madam}} end", P),
      textLine("{{Word}}", P),
  });
  // The short salutation still changes its paragraph: the field ran over a line end, so the two
  // lines join as "Yours Jo end". The 80-letter word has no blank to break at and is split into 72
  // and 8.
  FilledLetter filled =
      fillLetter(form, {{"COMPANY", longName}, {"SALUTATION", "Jo"}, {"WORD", std::string(80, 'w')}});
  EXPECT_EQ(shape(filled), (std::vector<std::string>{
                               "   We thank " + longName + " for the order of",
                               "last week and hope to hear from you again soon.|",
                               "Yours Jo end|",
                               std::string(72, 'w'),
                               "wwwwwwww|",
                           }));
}

TEST(FieldsTest, AFilledLetterPastLine150IsRefusedNamingTheField) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 140; ++i) lines.push_back(textLine("line", P));
  lines[99] = textLine("{{Notes}}", P);
  std::string notes;
  // The line end closing the value starts one more, empty line, so 12 notes take 13 lines: 139
  // others and 13 make 152, past the limit.
  for (int i = 0; i < 12; ++i) notes += "note\n";
  FilledLetter filled = fillLetter(letterOf(lines), {{"NOTES", notes}});
  EXPECT_TRUE(filled.tooLong);
  // The overflow gives the field's name as the form spells it, and its place in the form rather
  // than in the filled letter.
  EXPECT_EQ(filled.overflow.name, "Notes");
  EXPECT_EQ(filled.overflow.line, 100);
  EXPECT_EQ(filled.overflow.column, 1);

  notes.clear();
  // The exact fit: 10 notes take 11 lines, and 139 + 11 = 150 is still accepted.
  for (int i = 0; i < 10; ++i) notes += "note\n";
  filled = fillLetter(letterOf(lines), {{"NOTES", notes}});
  EXPECT_FALSE(filled.tooLong);
  EXPECT_EQ(filled.lines, 150);
}

// The test's own locale, and LETTERS_DATE_FORMAT, for the length of one check.
struct DateEnvironment {
  // The object has to live across the call being checked, since its destructor takes the settings
  // away again. LOCPATH leads glibc to the locales made for the test, and LC_ALL outranks the
  // other locale variables.
  DateEnvironment(const std::string& locpath, const std::string& locale, const char* format) {
    setenv("LOCPATH", locpath.c_str(), 1);
    setenv("LC_ALL", locale.c_str(), 1);
    // A null format removes the variable, so a value from outside cannot stand in for the locale's
    // own long form.
    if (format) setenv("LETTERS_DATE_FORMAT", format, 1);
    else unsetenv("LETTERS_DATE_FORMAT");
  }
  ~DateEnvironment() {
    unsetenv("LOCPATH");
    unsetenv("LC_ALL");
    unsetenv("LETTERS_DATE_FORMAT");
  }
};

TEST(FieldsTest, TodaysDateInTheUsersLongForm) {
  TempLocales locales;
  const std::string us = locales.make("en_US", "UTF-8");
  const std::string gb = locales.make("en_GB", "UTF-8");
  const std::string de = locales.make("de_DE", "UTF-8");
  const std::string fr = locales.make("fr_FR", "UTF-8");
  // The same German date in a single-byte set: the umlaut has other bytes here than in UTF-8 but
  // must end as the same code-page byte.
  const std::string latin9 = locales.make("de_DE", "ISO-8859-15");
  if (us.empty() || gb.empty() || de.empty() || fr.empty() || latin9.empty()) GTEST_SKIP() << "localedef cannot make the locales";
  // The expected day must not hang on the machine's time zone; tzset makes the C library take up
  // the new TZ.
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t march3 = 1804075200;  // 2027-03-03 12:00 UTC
  struct Case {
    std::string locale;
    const char* format;
    std::string expected;
  };
  // In the German locale %p gives an empty string, so the date falls back to the locale's long
  // form instead of leaving a gap. The C locale gets the United States' form.
  const std::vector<Case> cases = {
      {us, nullptr, "March 3, 2027"},
      {gb, nullptr, "3 March 2027"},
      {de, nullptr, "3. M\x84rz 2027"},          // a-umlaut as the code page has it
      {fr, nullptr, "3 mars 2027"},
      {latin9, nullptr, "3. M\x84rz 2027"},     // the month's name read in the locale's own set
      {de, "%A, %d.%m.%Y", "Mittwoch, 03.03.2027"},
      {de, "%p", "3. M\x84rz 2027"},           // a format that gives nothing here
      {"C", nullptr, "March 3, 2027"},
  };
  for (const Case& c : cases) {
    // Built anew for each case and destroyed at the end of the pass, so no format or locale
    // carries over to the next.
    DateEnvironment env(locales.dir.string(), c.locale, c.format);
    EXPECT_EQ(todaysDate(march3), c.expected) << c.locale;
  }
  unsetenv("TZ");
  tzset();

  // A DATE column in the address list wins: addBuiltInFields leaves a value that is already there.
  FieldValues values{{"DATE", "from the data"}};
  addBuiltInFields(values);
  EXPECT_EQ(values["DATE"], "from the data");
  EXPECT_TRUE(isBuiltInField("DATE"));
}

}  // namespace
