#pragma once
// A letter as UTF-8 text: what export writes, what a recovery file holds, and what import
// reads, from this program or from another one. Pure conversions, no files.
//
// The form, one text line per letter line:
//   line 1     the title, trailing blanks trimmed
//   line 2     empty; or "⟦anchor line N⟧" when the index's anchor line is not the line that
//              holds the first anchor mark (0 when none does), so it comes back as it was;
//              or, in a recovery or conflict file, "⟦kept from the standard library of DIR⟧"
//              (or personal): the library and package directory the letter was kept from,
//              " of DIR" left out when DIR cannot be written as text
//   line 3...  the letter's lines up to the last one that is not blank:
//              - the text as the characters its bytes show as (the anchor mark is ☺),
//                trailing blanks trimmed;
//              - "↵" after the text when the line ends a paragraph;
//              - a top-of-page line is a rule of 72 "─" and nothing else.
// Marks are characters the PC character set has no byte for, so no text is ever mistaken
// for one. What only a foreign file holds is written with escapes of the same kind: "⟦00⟧"
// for byte 0 inside the text, "⟦FF⟧" for byte 255 (the no-break space, which import takes
// from elsewhere as a blank), "⟦0A⟧" and so on for bytes 2-31 and 127 (a printer's controls,
// whose glyphs import takes from elsewhere as plain characters), and "⟦mark XX⟧" at the end of a line whose mark column holds
// anything but a blank, a paragraph-end mark or the mark of a whole top-of-page line (XX in
// hexadecimal; "⟦mark 20⟧" keeps a text of 72 rule characters from reading as a page break).
// A letter without a single mark, in which import would find paragraph ends as in a plain text
// (library/plain_text.h), carries "⟦mark 20⟧" (no mark) on its first line that is not a page
// break, so that import takes it as it is.
//
// Reading takes more than the form: a byte-order mark at the start is skipped, CR LF ends a
// line like LF, a tab moves to the next column of 1, 9, 17, ... as a terminal shows it, a form
// feed is a page break (a top-of-page line in its place; text before and after it goes on
// lines of its own), and a line longer than 72 columns is refilled into lines of 72 columns as
// F5 refills a paragraph, its last line ending the paragraph.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/letter_buffer.h"

constexpr char32_t paragraphEndSign = 0x21B5;  // ↵
constexpr char32_t pageRuleSign = 0x2500;      // ─, 72 of them make a page break
constexpr char32_t escapeOpen = 0x27E6;        // ⟦
constexpr char32_t escapeClose = 0x27E7;       // ⟧

// The text form of a letter. `lines` is how many lines the letter holds (lines after the last
// non-blank one are left out anyway); `anchorLine` is the index's value, or nothing to write
// the plain form without the anchor field (a recovery file).
std::string letterText(std::string_view title, const LetterBuffer& letter,
                       std::optional<int16_t> anchorLine = std::nullopt);

// The text form of a letter kept aside (a recovery or conflict file): the origin field on the
// second line names its library (1 standard, 2 personal) and package directory.
std::string keptLetterText(std::string_view title, const LetterBuffer& letter, int kind,
                           std::string_view package);

// The line an imported letter's anchor line defaults to: the first that holds an anchor mark
// in its text, 0 when none does.
int16_t firstAnchorLine(const LetterBuffer& letter);

// A letter read from its text form.
struct LetterFromText {
  std::string title;        // the title as written (bytes of the PC character set, trimmed)
  LetterBuffer letter;
  int lines = 0;            // lines up to the last one that is not blank (may pass 150: refused)
  int16_t anchorLine = 0;   // the anchor field, or firstAnchorLine of the letter
  int keptFrom = 0;               // the origin field's library, 0 without one
  std::string keptFromPackage;    // and its package directory, empty when it names none
};

// Why a text was refused: the place (line and column of the file, counted in characters from
// 1; 0 when the whole file is meant) and what is wrong there.
struct TextRefusal {
  int line = 0;
  int column = 0;
  std::string message;
};

// How a text is read. The defaults read the form literally; import reads a text written
// elsewhere with both rules on (library/plain_text.h), or with plainEquivalents off when asked
// to refuse every character the PC character set lacks.
struct TextReadingRules {
  bool plainEquivalents = false;  // such a character is taken as its plain equivalent, if any
  bool plainParagraphs = false;   // a text without a single paragraph-end sign or mark escape
                                  // gets its paragraph ends as a reader sees them
  bool printableOnly = false;     // the glyphs of bytes 2-31 and 127 (printer controls) are taken
                                  // as plain characters with plainEquivalents, else refused
};

// A character taken as its plain equivalent: where it stood, what it was and what it became.
struct TextReplacement {
  int line = 0;
  int column = 0;
  char32_t from = 0;
  std::string to;  // bytes of the PC character set (printable ASCII), possibly empty
};
constexpr size_t replacementsKept = 5;

// Reads a letter from UTF-8 text. Refuses a text that is not UTF-8 or holds byte 0 (a binary
// file), a character the PC character set cannot hold (and, by the rules, that has no plain
// equivalent), a control character other than tab, form feed and the CR of CR LF, a second
// line that is neither empty nor one of the fields, an escape that is not one of the form's,
// and more than 150 lines once long lines are refilled. The title is not checked here (see
// titleProblem).
struct TextReading {
  std::optional<LetterFromText> letter;  // set when the text was read
  TextRefusal refusal;                   // otherwise why not
  int replaced = 0;                      // characters taken as their plain equivalents
  std::vector<TextReplacement> firstReplacements;  // the first replacementsKept of them
};
TextReading readLetterText(std::string_view text, TextReadingRules rules = {});

// What makes `title` (bytes, as read) unusable as a letter's title: a character the title entry
// does not take (cp437Typeable) or more than 50 of them. Empty when it is fine. The column
// of the first bad character goes to `column`.
std::string titleProblem(std::string_view title, int& column);
// The title as the library stores it: small letters as their capitals (cp437Capital), blank-padded
// to 50 characters.
std::string storedTitle(std::string_view title);

// Turns a UTF-8 title typed on the command line into bytes of the PC character set; nothing
// when it holds a character the character set has no byte for.
std::optional<std::string> titleFromUtf8(std::string_view utf8);
