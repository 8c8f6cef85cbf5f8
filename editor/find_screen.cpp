// Find and replace in the editor: the prompt over the legend (rows 20-23, where the tab ruler
// also asks), the question at each match, and what row 25 tells of the outcome. The text work
// is editor/find.h and editor/replace.h.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "editor/editor_commands.h"
#include "editor/find.h"
#include "editor/find_commands.h"
#include "editor/legend_prompt.h"
#include "editor/prompt_key.h"
#include "editor/replace.h"
#include "editor/row_message.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/text/codepage.h"

namespace {
// Each command draws its prompt over the legend, reads the text key by key, has the whole letter
// searched anew from the remembered pattern and options, and takes the cursor to the match picked.
// Replacing goes on from there to a question at each match, under one loop that moves its starting
// place along as the text changes. Whatever way a prompt ends, drawEditorLegend must run to put
// the legend back, and the Step returned tells the editor's loop how much to draw.
constexpr int labelColumn = 6;
constexpr int fieldColumn = 21;
constexpr int fieldWidth = 55;                  // screen columns 21-75
// With all 54 characters typed the cursor stands at 21 + 54 = 75, the field's last column.
constexpr size_t longestText = fieldWidth - 1;  // the cursor stays inside the field
constexpr int findRow = 20, replaceRow = 21, optionsRow = 22, keysRow = 23;

// What the prompt remembers for the rest of the run: the last texts and the options.
struct FindMemory {
  std::string pattern;
  std::string replacement;
  // F2 to F4 change these at once, so an option stays changed even when Esc leaves the prompt. The
  // two texts are stored only when the entry is complete.
  FindOptions options;
};
FindMemory memory;

EditorState& ed() { return program().editor; }
LetterBuffer& letter() { return program().letter; }

TextPlace cursorPlace() { return {ed().currentLine(), ed().textColumn()}; }

void drawField(int row, std::string_view text) {
  std::string shown(text);
  // The padding wipes what a longer text left in the field, as after Backspace or Up.
  shown.resize(fieldWidth, ' ');
  useNormal();
  printAt(row, fieldColumn, shown);
}

// Both words fill three columns, so the caps to the right stay put when an option flips.
const char* onOff(bool on) { return on ? "ON " : "OFF"; }

void drawOptions(const FindOptions& o) {
  blankLegendRow(optionsRow);
  int c = drawKeyCap(optionsRow, labelColumn, " F2 ", std::string(" MATCH CASE: ") + onOff(o.matchCase));
  c = drawKeyCap(optionsRow, c + 3, " F3 ", std::string(" WHOLE WORDS: ") + onOff(o.wholeWords));
  drawKeyCap(optionsRow, c + 3, " F4 ", std::string(" BACKWARDS: ") + onOff(o.backwards));
}

void drawKeysRow(std::string_view enterMeaning) {
  blankLegendRow(keysRow);
  int c = drawKeyCap(keysRow, labelColumn, " Enter ", enterMeaning);
  c = drawKeyCap(keysRow, c + 3, " Up ", " = Last text");
  drawKeyCap(keysRow, c + 3, " Esc ", " = Back to the letter");
}

void drawPrompt(bool replacing) {
  for (int r = findRow; r <= keysRow; ++r) blankLegendRow(r);
  useHighlight();
  printAt(findRow, labelColumn, "FIND:");
  drawField(findRow, "");
  if (replacing) {
    useHighlight();
    printAt(replaceRow, labelColumn, "REPLACE WITH:");
    drawField(replaceRow, "");
  }
  drawOptions(memory.options);
  drawKeysRow(replacing ? " = Go on" : " = Find");
}

// Reads a text into the field on `row`: typed characters, Backspace, Up for the last text,
// F2-F4 for the options. The text on Enter (an empty one only when allowEmpty), nothing on Esc.
std::optional<std::string> readField(int row, const std::string& last, bool allowEmpty) {
  std::string text;
  for (;;) {
    drawField(row, text);
    useNormal();
    locate(row, fieldColumn + static_cast<int>(text.size()), 1, 1, 13);
    const Key k = promptKey();
    switch (k) {
      case keyEnter:
        if (!text.empty() || allowEmpty) return text;
        beep();
        continue;
      case keyEsc: return std::nullopt;
      case keyBackspace:
        if (text.empty()) beep();
        else text.pop_back();
        continue;
      case keyUp: text = last.substr(0, longestText); continue;
      // The option keys break out of the switch to reach drawOptions below; the other keys that
      // stay in the prompt use continue and leave that row alone.
      case keyF2: memory.options.matchCase = !memory.options.matchCase; break;
      case keyF3: memory.options.wholeWords = !memory.options.wholeWords; break;
      case keyF4: memory.options.backwards = !memory.options.backwards; break;
      default:
        // Extended keys are turned away first, because only an ordinary key code may be cut down
        // to a char.
        if (!isExtended(k) && cp437Typeable(k) && text.size() < longestText) text += static_cast<char>(k);
        else beep();
        continue;
    }
    drawOptions(memory.options);
  }
}

// The pattern as row 25 quotes it.
std::string quoted(std::string_view text) {
  // A pattern of 54 characters shows its first 50 and three dots, 55 columns with the quotes.
  constexpr size_t room = 50;
  std::string q(text.substr(0, room));
  if (text.size() > room) q += "...";
  return "\"" + q + "\"";
}

Step notFound(std::string_view pattern) {
  beep();
  showRowMessage(quoted(pattern) + " NOT FOUND");
  return Step::SettleCursor;
}

// The caller must have ruled out a negative index; it is used here without a check.
Step goToMatch(const std::vector<FindMatch>& matches, FoundMatch found, bool backwards) {
  const FindMatch& m = matches[static_cast<size_t>(found.index)];
  Step s = bringCursorTo(m.first.line, std::min(m.first.column, textColumns));
  std::string said = "MATCH " + std::to_string(found.index + 1) + " OF " + std::to_string(matches.size());
  if (found.wrapped) said += backwards ? "  - ON FROM THE END OF THE LETTER" : "  - ON FROM THE TOP OF THE LETTER";
  showRowMessage(said);
  return s;
}

// With atCursor a match at the cursor's own place counts. A repeated search passes false, or it
// would stay on the match it found last.
Step findFrom(bool backwards, bool atCursor) {
  const std::vector<FindMatch> matches = findAll(letter(), memory.pattern, memory.options);
  const FoundMatch found = pickMatch(matches, cursorPlace(), backwards, atCursor);
  if (found.index < 0) return notFound(memory.pattern);
  return goToMatch(matches, found, backwards);
}

// The undo history takes what follows as a step of its own.
void startUndoStep() {
  const EditorState& e = ed();
  beforeCommand(program().history, letter(),
                {static_cast<int16_t>(e.topLine), static_cast<int16_t>(e.cursorRow),
                 static_cast<int16_t>(e.cursorColumn), e.anchorLine},
                EditKind::Command);
}

// The cells of a match in the window, reversed.
void showReversed(const FindMatch& m) {
  const EditorState& e = ed();
  const ColorScheme& colours = program().colours;
  const uint8_t reversed = makeAttr(colours.normalBg, colours.normalFg);
  // Only the lines of the match that the window shows are drawn; the rest would land on rows
  // outside it.
  for (int n = std::max(m.first.line, e.topLine); n <= std::min(m.last.line, e.topLine + windowLines - 1); ++n) {
    const std::string& line = letter().line(n);
    // On the lines a match runs on to, the leading blanks stay as they are. The scan stops at
    // textColumns, so a blank line cannot take it past the text.
    int from = n == m.first.line ? m.first.column : 1;
    if (n != m.first.line)
      while (from < textColumns && line[static_cast<size_t>(from - 1)] == ' ') ++from;
    const int to = std::min(n == m.last.line ? m.last.column : textColumns, textColumns);
    for (int c = from; c <= to; ++c)
      putCell(n - e.topLine + firstWindowRow, c + 4, static_cast<uint8_t>(line[static_cast<size_t>(c - 1)]), reversed);
  }
}

void drawQuestion(std::string_view pattern, std::string_view with) {
  for (int r = findRow; r <= keysRow; ++r) blankLegendRow(r);
  useHighlight();
  // Two long texts would need 8 + 55 + 6 + 55 = 124 columns; the cut at 70 ends the row at column
  // 75.
  printAt(findRow, labelColumn, ("REPLACE " + quoted(pattern) + " WITH " + quoted(with)).substr(0, 70));
  int c = drawKeyCap(optionsRow, labelColumn, " Y ", " = Replace it");
  c = drawKeyCap(optionsRow, c + 3, " N ", " = Skip it");
  c = drawKeyCap(optionsRow, c + 3, " A ", " = All the rest");
  drawKeyCap(optionsRow, c + 3, " Esc ", " = Stop");
}

enum class Answer { Yes, No, All, Stop };

Answer askAtMatch() {
  for (;;) {
    const Key k = promptKey();
    if (promptKeyPasted()) continue;  // pasted text answers no question
    switch (k) {
      case 'y': case 'Y': return Answer::Yes;
      case 'n': case 'N': return Answer::No;
      case 'a': case 'A': return Answer::All;
      case keyEsc: return Answer::Stop;
      default: beep();
    }
  }
}

Step replaceMatches(const std::string& pattern, const std::string& with) {
  const FindOptions options = memory.options;
  // Counted before anything changes, this bounds the loop. Putting "aa" for "a" in a letter with
  // three matches ends after three visits, though the search wraps and the new text matches too.
  const int total = static_cast<int>(findAll(letter(), pattern, options).size());
  if (total == 0) {
    drawEditorLegend();
    return notFound(pattern);
  }
  drawQuestion(pattern, with);
  // `from` is where the next search starts; `end` is where the cursor is left when the loop stops.
  TextPlace from = cursorPlace(), end = from;
  bool atPlace = true, all = false, full = false;
  int replaced = 0;
  // Each match of the letter as it was is come to once, however the replacements move them.
  for (int visited = 0; visited < total; ++visited) {
    // A replacement can shift columns and lines, so places found in an earlier round no longer
    // hold.
    const std::vector<FindMatch> matches = findAll(letter(), pattern, options);
    const FoundMatch found = pickMatch(matches, from, options.backwards, atPlace);
    if (found.index < 0) break;
    const FindMatch m = matches[static_cast<size_t>(found.index)];
    end = {m.first.line, std::min(m.first.column, textColumns)};
    if (!all) {
      bringCursorTo(end.line, end.column);
      // This comes before showReversed, which it would otherwise paint over, and it also clears
      // the cells reversed for the match before.
      redrawWindow();
      showReversed(m);
      showStatus();
      placeCursor();
      const Answer answer = askAtMatch();
      if (answer == Answer::Stop) break;
      if (answer == Answer::No) {
        from = m.first;
        atPlace = false;
        continue;
      }
      all = answer == Answer::All;
      // Each Y starts an undo step of its own. After A the loop no longer comes through here, so
      // all the remaining replacements belong to the step begun now.
      startUndoStep();
    }
    const Replacement r = replaceMatch(letter(), m, with, ed().anchorLine);
    if (!r.done) {
      // `end` already holds the start of this match, so the cursor is left at the one that did not
      // fit.
      full = true;
      break;
    }
    ++replaced;
    end = {r.after.line, std::min(r.after.column, textColumns)};
    // The new text is not searched again. Forward, the search resumes behind it and takes a match
    // right there: in "aa" at column 1, with "ba" for "a", it goes on at column 3 with the second
    // "a". Backwards, it resumes before the start of the match, which itself no longer counts.
    from = options.backwards ? m.first : r.after;
    atPlace = !options.backwards;
  }
  drawEditorLegend();
  const Step s = bringCursorTo(end.line, end.column);
  std::string said = std::to_string(replaced) + " REPLACED";
  if (full) {
    beep();
    said += "  - THE LETTER IS FULL: THE NEXT ONE DOES NOT FIT";
  }
  showRowMessage(said);
  // The text in the window may have changed even when the cursor did not leave it, so settling the
  // cursor is not enough.
  return s == Step::SettleCursor ? Step::Redraw : s;
}
}  // namespace

Step findCommand() {
  drawPrompt(false);
  std::optional<std::string> pattern = readField(findRow, memory.pattern, false);
  // Done before the Esc test, so that both ways out have the legend back.
  drawEditorLegend();
  if (!pattern) return Step::SettleCursor;
  memory.pattern = *pattern;
  return findFrom(memory.options.backwards, true);
}

Step findAgain(bool back) {
  if (memory.pattern.empty()) return findCommand();
  // `back` reverses the remembered direction: with BACKWARDS on, findAgain(true) searches forward.
  return findFrom(memory.options.backwards != back, false);
}

Step replaceCommand() {
  drawPrompt(true);
  std::optional<std::string> pattern = readField(findRow, memory.pattern, false);
  if (pattern) {
    drawField(findRow, *pattern);
    drawKeysRow(" = Replace");
    // An empty text is allowed here: each match is then simply taken out.
    std::optional<std::string> with = readField(replaceRow, memory.replacement, true);
    if (with) {
      // Stored only now, so Esc at the second field keeps both earlier texts. replaceMatches puts
      // the legend back itself.
      memory.pattern = *pattern;
      memory.replacement = *with;
      return replaceMatches(*pattern, *with);
    }
  }
  drawEditorLegend();
  return Step::SettleCursor;
}

// The options go back to their defaults too, and with no pattern left findAgain opens the prompt.
void forgetFindMemory() { memory = FindMemory{}; }
