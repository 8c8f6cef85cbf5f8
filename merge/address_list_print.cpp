// F5 at the list's print question (merge/address_list_print.h): the file name asked, the
// batch merged and checked, its refusals or its letters shown, and the batch printed.
#include "merge/address_list_print.h"

#include <algorithm>
#include <filesystem>

#include "app/program.h"
#include "editor/editor_screen.h"
#include "editor/prompt_key.h"
#include "library/library_screens.h"
#include "library/plain_text.h"
#include "merge/merge_batch.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/text/codepage.h"
#include "print/print.h"
#include "print/printed_pages.h"

namespace {

// Runs the dialogue that prints a letter for every row of an address list, led by
// printForAddressList: askFileName gives the name and the file's bytes, mergeBatch fills the
// letters, then showRefusals explains why nothing is printed, or lookThrough shows the letters
// until Enter or Esc. Typed names are held as UTF-8 for the file system, and onScreen turns them
// into code page bytes just for display. The viewer draws through the program's own letter buffer
// and editor position, so both are overwritten while it runs.
constexpr size_t nameLimit = 240;  // bytes of a typed name
constexpr int entryColumn = 11;    // where the typed name starts on row 23
constexpr int entryWidth = 66;

// UTF-8 text as the screen shows it: the code page's own characters, plain equivalents for the
// others, "?" for what has none; line ends as blanks.
std::string onScreen(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length, and a byte that can lead nothing counts as one character, so
    // the loop always moves on. A sequence cut short by the end of the text is decoded from the
    // bytes there are.
    int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < length && i + k < utf8.size(); ++k)
      c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<size_t>(length);
    // What is added is in the code page, one byte per column, which lets the callers measure, cut
    // and pad the result by size(). A plain equivalent may be longer than one byte, so the length
    // can differ from the number of characters read.
    if (c >= 32 && c < 127) out += static_cast<char>(c);
    else if (c == '\n' || c == '\t') out += ' ';
    else if (int byte = c >= 0xA0 ? cp437FromUnicode(c) : -1; byte >= 0 && cp437Typeable(byte)) out += static_cast<char>(byte);
    else if (const char* p = c < 0xA0 ? nullptr : plainEquivalent(c); p != nullptr) out += p;
    else out += '?';
  }
  return out;
}

// Text cut or padded to `width` columns.
std::string fitted(std::string text, int width) {
  // Counts bytes as columns, so UTF-8 text has to go through onScreen first.
  text.resize(static_cast<size_t>(width), ' ');
  return text;
}

void clearRow(int row) {
  useHighlight();
  printAt(row, 1, std::string(80, ' '));
}

// Row 22 of the question: the hint, or what stands in the way of the name typed.
void questionLine(const std::string& text) {
  clearRow(22);
  useHighlight();
  printAt(22, 2, fitted(text, 78));
}

void drawEntry(const std::string& typed) {
  useHighlight();
  printAt(23, 1, std::string(80, ' '));
  printAt(23, 4, "FILE:");
  std::string shown = onScreen(typed);
  // Keeps the end of a long name in view and one column free for the cursor: of 100 columns the
  // last 65 are shown, in columns 11 to 75, and the cursor stands in column 76, still inside the
  // field.
  if (shown.size() >= static_cast<size_t>(entryWidth)) shown = shown.substr(shown.size() - entryWidth + 1);
  useNormal();
  printAt(23, entryColumn, fitted(shown, entryWidth));
  // Drawing the entry leaves the cursor behind the name, so askFileName calls this after
  // questionLine, which prints elsewhere.
  locate(23, entryColumn + static_cast<int>(shown.size()), 1);
}

// The name is UTF-8, so one Backspace takes the continuation bytes and then the byte that leads
// them: for C3 A9 both go. An empty name is left alone.
void dropLastCharacter(std::string& s) {
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  if (!s.empty()) s.pop_back();
}

// The file name of the address list, asked on rows 22-23; empty when Esc went back.
std::string askFileName(std::string& bytes) {
  const std::string hint = "Type the address list's file name and press Enter (Tab completes it).";
  std::string typed;
  questionLine(hint);
  drawEntry(typed);
  for (;;) {
    Key k = promptKey(PastedLineEnds::LeftOut);
    if (k == keyEsc) return {};
    if (k == keyEnter) {
      // An empty name cannot be accepted, since an empty result tells the caller that Esc was
      // pressed.
      if (typed.empty()) {
        beep();
        continue;
      }
      std::string why;
      // The file is read here and not later, so a name that cannot be read is reported while it
      // can still be corrected; the typed text stays as it was.
      if (readAddressListFile(typed, bytes, why)) return typed;
      beep();
      questionLine(onScreen(typed + ": " + why));
      drawEntry(typed);
      continue;
    }
    if (k == keyTab) {
      std::vector<std::string> candidates;
      std::string completed = completedName(typed, candidates);
      // A changed name means that Tab got further. An unchanged one means that several entries
      // part at this point, which are then listed, or that there is nothing to add, which beeps.
      if (completed != typed) {
        typed = completed.substr(0, nameLimit);
        questionLine(hint);
      } else if (candidates.size() > 1) {
        std::string list;
        for (const std::string& c : candidates) list += (list.empty() ? "" : "  ") + c;
        questionLine(onScreen(list));
      } else {
        beep();
      }
      drawEntry(typed);
      continue;
    }
    if (k == keyBackspace) {
      if (typed.empty()) beep();
      dropLastCharacter(typed);
      drawEntry(typed);
      continue;
    }
    // The key is a code page byte and is stored as UTF-8. The limit is tested before the character
    // is added, so a two-byte character typed at 239 bytes still goes in and makes 241.
    if (!isExtended(k) && cp437Typeable(static_cast<int>(k)) && typed.size() < nameLimit) {
      appendUtf8(typed, cp437Unicode[static_cast<size_t>(k)]);
      drawEntry(typed);
      continue;
    }
    beep();
  }
}

// The window and frame of the editor with the form's title on row 1.
void drawViewerFrame() {
  useNormal();
  clear();
  drawTitleBar();
  drawFrame();
  hideCursor();
}

// A key cap: the name in the reversed pair.
void keyCap(int row, int col, const std::string& name) {
  // Prints over text already on the row, so it is called after legendRow, and it leaves the
  // highlight pair set for whatever is printed next.
  useReversedHighlight();
  printAt(row, col, name);
  useHighlight();
}

void legendRow(int row, const std::string& text) {
  useHighlight();
  printAt(row, 4, fitted(" " + text, 74));
}

// The refusals, as many as the window holds, and the way back; waits for Esc or Enter.
void showRefusals(const MergeBatch& batch, const std::string& file) {
  drawViewerFrame();
  useHighlight();
  printAt(1, 2, "ADDRESS LIST REFUSED");
  std::vector<std::string> rows;
  rows.push_back(onScreen(file + ": " + std::to_string(batch.refusals.size()) +
                          (batch.refusals.size() == 1 ? " refusal" : " refusals") + ", nothing is printed:"));
  rows.push_back("");
  for (const std::string& r : batch.refusals) {
    std::string text = onScreen(r);
    // Long refusals are cut into pieces of the window's text width, so one refusal may take
    // several rows, and the room is measured in these rows, not in refusals.
    for (size_t at = 0; at < text.size(); at += textColumns) rows.push_back(text.substr(at, textColumns));
  }
  const size_t room = windowLines;
  if (rows.size() > room) {
    // One row is given up for the command that lists every refusal.
    rows.resize(room - 1);
    std::string title = program().letterTitle;
    // For a title of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole
    // title is erased.
    title.erase(title.find_last_not_of(' ') + 1);
    rows.push_back(onScreen("... all of them: letters --merge \"" + title + "\" --data " + file + " --check"));
  }
  useNormal();
  for (size_t i = 0; i < rows.size(); ++i) printAt(firstWindowRow + static_cast<int>(i), firstColumn, rows[i]);
  legendRow(20, "");
  legendRow(21, "Mend the address list (or the letter) and print again.");
  legendRow(22, "");
  legendRow(23, "Esc -BACK TO THE LIST");
  keyCap(23, 5, "Esc");
  for (;;) {
    Key k = waitKey();
    if (k == keyEsc || k == keyEnter) return;
    beep();
  }
}

// Where the viewer stands: `shown` counts letters from 0, `topLine` counts the letter's lines from
// 1. The batch is borrowed and has to outlive the viewer.
struct Viewer {
  const MergeBatch* batch;
  std::string file;
  size_t shown = 0;
  int topLine = 1;
};

void drawLetter(Viewer& v) {
  const MergedLetter& l = v.batch->letters[v.shown];
  Program& p = program();
  // drawWindowLine is given just a line number, so the letter and its top line go into the
  // program's state before the lines are drawn. `shown` must be a valid index; lookThrough keeps
  // it within the batch.
  p.letter = l.filled.letter;
  p.editor.topLine = v.topLine;
  useNormal();
  for (int n = v.topLine; n < v.topLine + windowLines; ++n) drawWindowLine(n);
  const std::string position =
      "LETTER " + std::to_string(v.shown + 1) + " OF " + std::to_string(v.batch->letters.size());
  useHighlight();
  // Blanked first, because the position is set to end at column 79 and a shorter one would leave
  // the start of a longer one standing, as when going from letter 10 back to 9.
  printAt(1, 60, std::string(21, ' '));
  printAt(1, 80 - static_cast<int>(position.size()), position);
  legendRow(22, onScreen("Row " + std::to_string(l.row) + " of " + v.file + " (line " + std::to_string(l.fileLine) +
                         ")"));
}

void drawViewerLegend(const Viewer& v) {
  const size_t n = v.batch->letters.size();
  legendRow(20, "Enter -PRINT ALL " + std::to_string(n) + (n == 1 ? " LETTER" : " LETTERS") +
                    " AS ONE JOB          Esc -BACK, NOTHING PRINTED");
  keyCap(20, 5, "Enter");
  keyCap(20, 50, "Esc");
  legendRow(21, "PgUp PgDn or Left Right -LETTER BEFORE/AFTER     Up Down -SCROLL");
  keyCap(21, 5, "PgUp");
  keyCap(21, 10, "PgDn");
  keyCap(21, 18, "Left");
  keyCap(21, 23, "Right");
  keyCap(21, 53, "Up");
  keyCap(21, 56, "Down");
  const std::vector<std::string>& w = v.batch->warnings;
  // There is one row for warnings, so the first is shown after the count of them all.
  legendRow(23, w.empty() ? "" : onScreen(std::to_string(w.size()) + (w.size() == 1 ? " warning: " : " warnings: ") + w.front()));
}

// The letters one at a time; true when Enter asked for the print.
bool lookThrough(Viewer& v) {
  // The frame clears the screen, so it comes first. The legend does not change from letter to
  // letter and is drawn once; drawLetter renews the rest after each move.
  drawViewerFrame();
  drawViewerLegend(v);
  drawLetter(v);
  for (;;) {
    Key k = promptKey();
    if (promptKeyPasted()) continue;  // pasted text neither prints nor turns a page
    const size_t count = v.batch->letters.size();
    const int lines = v.batch->letters[v.shown].filled.lines;
    const int lastTop = std::clamp(lines - windowLines + 1, 1, lastTopLine);
    if (k == keyEsc) return false;
    if (k == keyEnter) return true;
    // Another letter starts at its top. At the first or last letter the condition fails and the
    // key ends in the beep below, without a redraw.
    if ((k == keyRight || k == keyPgDn) && v.shown + 1 < count) {
      ++v.shown;
      v.topLine = 1;
    } else if ((k == keyLeft || k == keyPgUp) && v.shown > 0) {
      --v.shown;
      v.topLine = 1;
    } else if (k == keyDown && v.topLine < lastTop) {
      ++v.topLine;
    } else if (k == keyUp && v.topLine > 1) {
      --v.topLine;
    } else {
      beep();
      continue;
    }
    drawLetter(v);
  }
}

}  // namespace

std::string completedName(std::string_view typed, std::vector<std::string>& candidates) {
  namespace fs = std::filesystem;
  candidates.clear();
  const std::string name(typed);
  const size_t slash = name.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string prefix = slash == std::string::npos ? name : name.substr(slash + 1);
  std::error_code ec;
  std::vector<std::pair<std::string, bool>> found;
  // Errors go into `ec` instead of being thrown: a directory that is missing or cannot be read
  // ends the loop, and without entries the name comes back as typed.
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string entry = it->path().filename().string();
    // Names starting with a dot are offered once the typed part starts with a dot itself.
    if (entry.rfind(prefix, 0) != 0 || (entry[0] == '.' && (prefix.empty() || prefix[0] != '.'))) continue;
    std::error_code kind;
    // Has an error code of its own, so an entry whose kind cannot be found out counts as no
    // directory and does not end the listing.
    found.emplace_back(entry, it->is_directory(kind));
  }
  std::sort(found.begin(), found.end());
  for (const auto& f : found) candidates.push_back(f.first + (f.second ? "/" : ""));
  if (found.empty()) return name;
  // Starts from the first entry and is cut back to what each further one shares: "data/li" with
  // list-a.csv and list-b.csv gives "data/list-". Since every entry starts with the typed part,
  // the result is never shorter than that.
  std::string common = found.front().first;
  for (const auto& f : found) {
    size_t k = 0;
    while (k < common.size() && k < f.first.size() && common[k] == f.first[k]) ++k;
    common.resize(k);
  }
  // A name is not cut inside a UTF-8 character.
  while (!common.empty() && (static_cast<unsigned char>(common.back()) & 0xC0) == 0x80 &&
         common.size() > prefix.size())
    common.pop_back();
  // A single directory gets its slash, so the next Tab looks inside it.
  if (found.size() == 1 && found.front().second) common += "/";
  return dir + common;
}

void printForAddressList() {
  std::string bytes;
  const std::string file = askFileName(bytes);
  if (file.empty()) return;
  Program& p = program();
  // Brings the highlighted letter into the program's buffer, from which the form is copied before
  // the viewer puts filled letters there.
  loadLetter(p.list.selectedRecord());
  const LetterBuffer form = p.letter;
  MergeBatch batch;
  // One refusal is enough to stop the whole batch; no part of it is printed.
  if (!mergeBatch(form, bytes, file, MergeOptions{}, batch)) {
    showRefusals(batch, file);
    return;
  }
  Viewer viewer{&batch, file};
  if (!lookThrough(viewer)) return;
  std::vector<PrintedLetter> letters;
  // The entries point into the batch, which must stay alive and unchanged until printLetters
  // returns.
  for (const MergedLetter& l : batch.letters) letters.push_back({&l.filled.letter, l.filled.lines});
  std::string title = printedText(p.letterTitle);
  title.erase(title.find_last_not_of(' ') + 1);
  const size_t n = letters.size();
  // Names the print job after the letter and the number of copies, as in "INVITATION (40
  // letters)"; a blank title becomes "letter".
  printLetters((title.empty() ? "letter" : title) + " (" + std::to_string(n) + (n == 1 ? " letter)" : " letters)"),
               letters);
}
