// The editor's spelling walk: finding each unknown word, asking about it on rows 20 to 23, and
// putting the replacement in as one undo step.
#include "spell/spell_walk.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/program.h"
#include "editor/editor_commands.h"
#include "editor/legend_prompt.h"
#include "editor/prompt_key.h"
#include "editor/row_message.h"
#include "platform/files/errors.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/text/codepage.h"
#include "spell/dictionary.h"
#include "spell/spell_helper.h"
#include "spell/spell_text.h"
#include "spell/word_list.h"

namespace {

// Walks the letter from the cursor round to where it began, asks about each unknown word and
// carries out the answer. spellingWalk runs the loop: nextWalkedWord gives a word, the word list,
// the skipped words and the helper's answers sift it, and ask returns a Decision that is applied
// before the next word is sought. The editor state, the letter and the undo history are the
// program's shared ones, so changes show in the editor directly. The helper is left running
// afterwards, which spares the next walk the loading.
constexpr int panelFirstRow = 20;

// Kept by exact bytes, so skipping "teh" does not skip "Teh". It outlasts a walk, until
// forgetSkippedWords empties it.
std::set<std::string> skippedForRun;  // words (code page) F1 skipped: not asked again this run

EditorState& ed() { return program().editor; }
LetterBuffer& letter() { return program().letter; }

EditCursor editCursor() {
  const EditorState& e = ed();
  return {static_cast<int16_t>(e.topLine), static_cast<int16_t>(e.cursorRow),
          static_cast<int16_t>(e.cursorColumn), e.anchorLine};
}

// The window brought to a place of the letter, the cursor on it.
void bringWindowTo(TextPlace p) {
  EditorState& e = ed();
  // The window moves only when the line is outside it, and then puts the line near its middle,
  // within the letter's limits.
  if (p.line < e.topLine || p.line > e.topLine + windowLines - 1)
    e.topLine = std::clamp(p.line - windowLines / 2 + 1, 1, lastTopLine);
  e.cursorRow = p.line - e.topLine + firstWindowRow;
  // Text column 1 stands at screen column 5. The clamp matters after a replacement that fills the
  // line, where the place after it is one past the last text column.
  e.cursorColumn = std::clamp(p.column, 1, textColumns) + 4;
  redrawWindow();
}

void clearPanel() {
  blankLegendRows();
}

// Key caps and what they do, one after another on a row of the panel: the next free column.
int drawKeys(int row, int col, const std::vector<std::pair<std::string, std::string>>& keys) {
  for (const auto& [cap, label] : keys) {
    useReversedHighlight();
    printAt(row, col, " " + cap + " ");
    // The cap takes two blanks around it: " F1 " at column 5 puts its label at 9, and "-SKIP ALL"
    // with a gap of two makes 20 the next free column.
    col += static_cast<int>(cap.size()) + 2;
    useHighlight();
    printAt(row, col, label);
    col += static_cast<int>(label.size()) + 2;
  }
  return col;
}

// What the question about one word came to.
enum class Answer { Replace, Skip, SkipAll, Add, Stop };
// The replacement has meaning with Answer::Replace; the other answers leave it empty.
struct Decision {
  Answer answer = Answer::Skip;
  std::string replacement;
};

void drawQuestion(const std::string& word, const std::string& dictionary, int found,
                  const std::vector<std::string>& offered, const std::string& typed, bool typing) {
  clearPanel();
  useHighlight();
  std::string head = "WORD " + std::to_string(found) + " NOT IN " + dictionary + ": ";
  // The word is cut so that heading and word together take at most 70 columns.
  printAt(panelFirstRow, 6, head + word.substr(0, std::min<size_t>(word.size(), 70 - head.size())));
  if (typing) {
    printAt(21, 6, "REPLACE WITH: " + typed);
    drawKeys(23, 5, {{"Enter", "-PUT IT IN"}, {"Backspace", "-ERASE"}, {"Esc", "-BACK"}});
    return;
  }
  // The suggestions, numbered, over rows 21 and 22.
  int row = 21, col = 5;
  if (offered.empty()) printAt(21, 6, "NO SUGGESTIONS");
  for (size_t i = 0; i < offered.size(); ++i) {
    // Three for the digit and its blanks, two for the gap after the label; at most
    // mostSuggestions, 8, are offered, so the number is one digit.
    int width = static_cast<int>(offered[i].size()) + 3 + 2;
    if (col + width > 78) {
      if (row == 22) break;
      row = 22;
      col = 5;
    }
    col = drawKeys(row, col, {{std::to_string(i + 1), offered[i]}});
  }
  drawKeys(23, 5, {{"Space", "-SKIP"}, {"F1", "-SKIP ALL"}, {"F2", "-ADD TO LIST"}, {"Esc", "-STOP"}});
  useHighlight();
  printAt(23, 65, "OR TYPE");
}

// The word shown reversed in the window.
void markWord(const WordSpan& w) {
  const EditorState& e = ed();
  const ColorScheme& c = program().colours;
  // Worked out from topLine, so bringWindowTo must have placed the window first.
  const int row = w.line - e.topLine + firstWindowRow;
  const std::string& l = letter().line(w.line);
  for (int k = 0; k < w.length; ++k)
    putCell(row, w.column + k + 4, static_cast<uint8_t>(l[static_cast<size_t>(w.column + k - 1)]),
            makeAttr(c.normalBg, c.normalFg));
}

Decision ask(const WordSpan& w, const std::string& word, const std::string& dictionary, int found,
             const std::vector<std::string>& offered) {
  bringWindowTo({w.line, w.column});
  markWord(w);
  std::string typed;
  for (;;) {
    // The typed text is also the mode: empty means the keys choose an answer, anything else means
    // a replacement is being written. Erasing its last character therefore brings the suggestions
    // back.
    const bool typing = !typed.empty();
    drawQuestion(word, dictionary, found, offered, typed, typing);
    // "REPLACE WITH: " is 14 characters from column 6, so the typed text begins at column 20.
    if (typing) locate(21, 20 + static_cast<int>(typed.size()), 1, 1, 13);
    else {
      useNormal();
      locate(ed().cursorRow, ed().cursorColumn, 1, 1, 13);
    }
    Key k = promptKey();
    // Pasted text is a replacement of one's own, never a choice among the keys.
    if (!typing && promptKeyPasted()) {
      if (k != ' ' && cp437Typeable(k) && !isExtended(k)) typed += static_cast<char>(k);
      continue;
    }
    if (typing) {
      if (k == keyEsc) typed.clear();
      else if (k == keyBackspace) typed.pop_back();
      else if (k == keyEnter) {
        size_t a = typed.find_first_not_of(' '), b = typed.find_last_not_of(' ');
        if (a == std::string::npos) {
          beep();
          typed.clear();
          continue;
        }
        // Blanks at the ends are cut but those inside stay, so one word can become two, as "alot"
        // becomes "a lot".
        return {Answer::Replace, typed.substr(a, b - a + 1)};
      } else if (!isExtended(k) && cp437Typeable(k) && typed.size() < static_cast<size_t>(longestReplacement))
        typed += static_cast<char>(k);
      else beep();
      continue;
    }
    if (k >= '1' && k <= '9') {
      // Key 1 is the first suggestion. A number beyond those offered beeps and asks again.
      size_t n = static_cast<size_t>(k - '1');
      if (n < offered.size()) return {Answer::Replace, offered[n]};
      beep();
      continue;
    }
    switch (k) {
      case ' ': return {Answer::Skip, ""};
      case keyF1: return {Answer::SkipAll, ""};
      case keyF2: return {Answer::Add, ""};
      case keyEsc: return {Answer::Stop, ""};
      default: break;
    }
    // The key that starts a replacement is its first character. Digits are choices, so a
    // replacement typed by hand cannot begin with one, and 0 beeps.
    if (!isExtended(k) && cp437Typeable(k) && k != '0') typed += static_cast<char>(k);
    else beep();
  }
}

std::string counted(int n, const char* what) { return std::to_string(n) + " " + what; }

}  // namespace

void forgetSkippedWords() { skippedForRun.clear(); }

Step spellingWalk() {
  EditorState& e = ed();
  LetterBuffer& L = letter();
  const DictionaryChoice choice = chooseDictionary();
  // A choice that names no dictionary is said, not passed over for another dictionary.
  if (!choice.problem.empty()) {
    showPlainRowMessage(choice.problem.rfind("LETTERS_DICTIONARY", 0) == 0
                    ? "LETTERS_DICTIONARY NAMES NO DICTIONARY: NAME ONE SUCH AS en_GB"
                    : "spelling.conf HAS A MISTAKE: letters --check SAYS WHICH");
    beep();
    return Step::SettleCursor;
  }
  const std::optional<DictionaryFiles> files = findDictionary(choice.name);
  if (!files) {
    showPlainRowMessage("NO " + choice.name + " DICTIONARY: INSTALL " + dictionaryPackage(choice.name) +
                " OR SET LETTERS_DICTIONARY");
    beep();
    return Step::SettleCursor;
  }
  std::string why;
  // The first walk of a run loads the dictionary: row 25 says so while it lasts.
  if (spellHelperPid() <= 0) showPlainRowMessage("LOADING THE " + choice.name + " DICTIONARY");
  if (!ensureSpellHelper(choice.name, files->aff, files->dic, why)) {
    showPlainRowMessage("NO SPELLING CHECK: " + why);
    beep();
    return Step::SettleCursor;
  }
  clearRowMessage();
  std::set<std::string> listed = readWordList();
  // Taken before the first question moves the window, to be restored after a full walk.
  const EditCursor began = editCursor();
  WalkOrder walk = startWalk(L, {e.currentLine(), e.textColumn()});
  bool stopped = false, helperLost = false;
  int changed = 0, skipped = 0, found = 0;
  std::string trouble;
  std::map<std::string, SpellAnswer> answers;  // each word is asked of the helper once a walk

  while (std::optional<WordSpan> w = nextWalkedWord(L, walk)) {
    // A copy, still good as the key for answers and skippedForRun after the line has changed.
    const std::string word = wordText(L, *w);
    const std::string utf8 = codePageToUtf8(word);
    if (listed.count(utf8) != 0) continue;
    if (skippedForRun.count(word) != 0) {
      // Words skipped earlier in the run count in the tally, whereas words on the list pass
      // without being counted.
      ++skipped;
      continue;
    }
    auto known = answers.find(word);
    if (known == answers.end()) {
      std::optional<SpellAnswer> a = askSpellHelper(utf8);
      if (!a) {
        // askSpellHelper has already ended the helper, so the next walk starts a fresh one.
        helperLost = true;
        break;
      }
      known = answers.emplace(word, *a).first;
    }
    const SpellAnswer& a = known->second;
    if (a.known || rightInCodePageLetters(word, a.suggestions)) continue;

    const Decision d = ask(*w, word, choice.name, ++found, offeredSuggestions(word, a.suggestions));
    if (d.answer == Answer::Stop) {
      stopped = true;
      break;
    }
    if (d.answer == Answer::Skip || d.answer == Answer::SkipAll) {
      if (d.answer == Answer::SkipAll) skippedForRun.insert(word);
      ++skipped;
      continue;
    }
    if (d.answer == Answer::Add) {
      try {
        addToWordList(utf8);
        // Lets later occurrences in this walk pass without reading the list again.
        listed.insert(utf8);
      } catch (const RaisedError& r) {
        // A failed write does not end the walk. The text is kept for the closing message, where a
        // later trouble takes its place.
        trouble = "THE WORD LIST CANNOT BE WRITTEN (ERROR " + std::to_string(r.code) + "): NOT ADDED";
        ++skipped;
      }
      continue;
    }
    // A replacement is one step of the history: the cursor before it is at the word.
    EditHistory& h = program().history;
    // Closes whatever step was still open, so that undoing the replacement does not take earlier
    // typing back with it.
    closeCommand(h, L, editCursor());
    beforeCommand(h, L, editCursor(), EditKind::Command);
    const Replaced r = replaceWord(L, *w, d.replacement, e.anchorLine);
    if (!r.done) {
      trouble = "NO ROOM IN THE LETTER FOR \"" + d.replacement + "\": NOT CHANGED";
      ++skipped;
      // The walk already stands past this word, so it is not asked about again.
      continue;
    }
    bringWindowTo(r.after);
    closeCommand(h, L, editCursor());
    ++changed;
    // nextWalkedWord had moved on by the old word's length. Starting after the replacement keeps
    // the new text from being asked about and follows it when a refill carried it to another line.
    walk.from = r.after;
    if (walk.wrapped && w->line < walk.until.line) walk.until.line += r.linesAdded;
  }

  drawEditorLegend();
  // After a stop or a lost helper the cursor stays where the walk had got to.
  if (!stopped && !helperLost) {
    // The whole letter was walked: the window and the cursor are where they began.
    e.topLine = began.topLine;
    e.cursorRow = began.cursorRow;
    e.cursorColumn = began.cursorColumn;
  }
  std::string tally = counted(changed, changed == 1 ? "WORD CHANGED, " : "WORDS CHANGED, ") +
                      counted(skipped, "SKIPPED");
  if (helperLost) {
    showPlainRowMessage("SPELLING STOPPED: THE HELPER ENDED OR HUNG; " + tally);
    beep();
  } else if (!trouble.empty()) {
    showPlainRowMessage(trouble + "; " + tally);
    beep();
  } else if (found == 0 && !stopped) {
    showPlainRowMessage("SPELLING (" + choice.name + "): NO UNKNOWN WORDS");
  } else {
    showPlainRowMessage(std::string(stopped ? "SPELLING STOPPED: " : "SPELLING DONE: ") + tally);
  }
  return Step::Redraw;
}
