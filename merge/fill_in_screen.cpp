// F5 on the letter list: the highlighted form read (never written), the new letter's title
// asked by the title entry for the personal library, each field of the form asked in the order
// it first appears, and the editor opened on the filled letter as a new personal letter.
#include "merge/fill_in_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/program.h"
#include "editor/prompt_key.h"
#include "library/letter_text.h"
#include "library/library_files.h"
#include "library/library_screens.h"
#include "merge/fields.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/text/codepage.h"

namespace {

constexpr int labelRow = 20;
constexpr int valueRow = 21;
constexpr int keysRow = 22;
constexpr int messageRow = 24;
constexpr int firstValueColumn = 4;  // the value's 72 cells are columns 4 to 75 between < and >
constexpr size_t valueLength = textColumns;
constexpr int promptRow = 16;

constexpr std::string_view fillInTitle = "FILL IN A FORM/LETTER";
constexpr std::string_view fieldsPrompt = "Type each field's value and press Enter.";
constexpr std::string_view noFields = " THIS FORM/LETTER HOLDS NO FIELDS TO FILL IN ";
constexpr std::string_view fieldsHint = " A FIELD IS WRITTEN {{NAME}} IN THE LETTER ";
constexpr std::string_view letterFull =
    "U N A B L E   T O   F I L L   I N   T H E   F O R M  --  L E T T E R   F U L L";

// One question: the field's name as the form first writes it, and the value typed so far.
struct Question {
  std::string key;    // the normalised name
  std::string shown;  // the name as written, blanks around it trimmed
  std::string value;
};

// The highlighted letter's lines as its file holds them, read as loading reads them.
LetterBuffer readSelectedForm() {
  Program& p = program();
  IndexRecord entry;
  {
    OpenFile index(openIndex(p.library));
    entry = decodeIndexRecord(getRecord(index.file, p.list.selectedRecord()));
  }
  LetterBuffer form;
  OpenFile file(openLetterFile(letterFileName(p.library, entry.fileStem)));
  const int lines = static_cast<int>(std::min<long>(letterLineCount(file.file), letterLines));
  for (int i = 1; i <= lines; ++i) form.line(i) = getRecord(file.file, i);
  // A last record that starts with byte 0 is the end-of-file filler of old files, no line.
  if (lines >= 1 && form.at(lines, 1) == '\0') form.line(lines) = blankLine();
  return form;
}

std::vector<Question> questionsOf(const LetterBuffer& form) {
  std::vector<Question> questions;
  for (const Field& f : findFields(form)) {
    const std::string key = normaliseFieldName(f.name);
    if (isBuiltInField(key)) continue;
    if (std::any_of(questions.begin(), questions.end(), [&](const Question& q) { return q.key == key; })) continue;
    std::string shown = f.name;
    shown.erase(0, shown.find_first_not_of(' '));
    shown.erase(shown.find_last_not_of(' ') + 1);
    questions.push_back({key, shown, ""});
  }
  return questions;
}

// A message on row 24 (and 25) in the highlight pair for the short pause, then gone.
void tell(std::string_view first, std::string_view second = {}) {
  useHighlight();
  beep();
  printAt(messageRow, 1 + (80 - static_cast<int>(first.size())) / 2, first);
  if (!second.empty()) printAt(messageRow + 1, 1 + (80 - static_cast<int>(second.size())) / 2, second);
  shortPause();
  useNormal();
  printAt(messageRow, 1, std::string(80, ' '));
  printAt(messageRow + 1, 1, std::string(79, ' '));
}

// Row 22: the keys of the questions, in the list's hint-row style.
void drawKeysRow(bool last) {
  const std::string upDown = " UP/DOWN ";
  const std::string enter = " ENTER ";
  const std::string afterUpDown = "-PREVIOUS/NEXT FIELD";
  const std::string afterEnter = last ? "-FILL IN THE LETTER" : "-NEXT FIELD        ";
  const int width = static_cast<int>(upDown.size() + afterUpDown.size() + enter.size() + afterEnter.size());
  const int gap = (80 - width) / 3;
  const int upDownAt = 1 + gap;
  const int enterAt = upDownAt + static_cast<int>(upDown.size() + afterUpDown.size()) + gap;
  useHighlight();
  printAt(keysRow, 1, std::string(80, ' '));
  printAt(keysRow, upDownAt + static_cast<int>(upDown.size()), afterUpDown);
  printAt(keysRow, enterAt + static_cast<int>(enter.size()), afterEnter);
  useReversedHighlight();
  printAt(keysRow, upDownAt, upDown);
  printAt(keysRow, enterAt, enter);
}

void drawQuestion(const std::vector<Question>& questions, size_t n) {
  const Question& q = questions[n];
  useNormal();
  std::string label = "FIELD " + std::to_string(n + 1) + " OF " + std::to_string(questions.size()) + ":  ";
  label += q.shown.substr(0, 76 - label.size());
  printAt(labelRow, 1, std::string(80, ' '));
  printAt(labelRow, 3, label);
  std::string value = q.value;
  value.resize(valueLength, ' ');
  printAt(valueRow, firstValueColumn - 1, "<" + value + ">");
  drawKeysRow(n + 1 == questions.size());
}

enum class Answer { Next, Previous, Cancel };

// The value of question n typed and edited: characters go in at the cursor, Left and Right,
// Home and End move it, Backspace and Del take a character out. Enter or Down goes on, Up back,
// Esc cancels.
Answer ask(std::vector<Question>& questions, size_t n) {
  drawQuestion(questions, n);
  std::string& value = questions[n].value;
  size_t position = std::min(value.size(), valueLength - 1);  // from 0
  auto redrawValue = [&]() {
    useNormal();
    std::string shown = value;
    shown.resize(valueLength, ' ');
    printAt(valueRow, firstValueColumn, shown);
  };
  for (;;) {
    useNormal();
    locate(valueRow, firstValueColumn + static_cast<int>(position), 1);
    const Key k = promptKey();
    if (k == keyEsc) return Answer::Cancel;
    if (k == keyEnter) return Answer::Next;
    if (k == keyDown) {
      if (n + 1 < questions.size()) return Answer::Next;
      beep();
    } else if (k == keyUp) {
      if (n > 0) return Answer::Previous;
      beep();
    } else if (k == keyLeft) {
      if (position > 0) --position;
      else beep();
    } else if (k == keyRight) {
      if (position < value.size() && position + 1 < valueLength) ++position;
      else beep();
    } else if (k == keyHome) {
      position = 0;
    } else if (k == keyEnd) {
      position = std::min(value.size(), valueLength - 1);
    } else if (k == keyBackspace) {
      if (position == 0) {
        beep();
        continue;
      }
      value.erase(--position, 1);
      redrawValue();
    } else if (k == keyDel) {
      if (position >= value.size()) {
        beep();
        continue;
      }
      value.erase(position, 1);
      redrawValue();
    } else if (!isExtended(k) && cp437Typeable(k)) {
      if (value.size() >= valueLength) {
        beep();
        continue;
      }
      value.insert(position, 1, static_cast<char>(k));
      if (position + 1 < valueLength) ++position;
      redrawValue();
    } else {
      beep();
    }
  }
}

// The values as typed, trailing blanks dropped, and the built-ins.
FieldValues valuesOf(const std::vector<Question>& questions) {
  FieldValues values;
  for (const Question& q : questions) {
    std::string v = q.value;
    v.erase(v.find_last_not_of(' ') + 1);
    values[q.key] = v;
  }
  addBuiltInFields(values);
  return values;
}

}  // namespace

std::optional<Next> fillInSelectedLetter() {
  Program& p = program();
  const LetterBuffer form = readSelectedForm();
  if (fieldNames(form).empty()) {
    useHighlight();
    printAt(23, 1, std::string(80, ' '));
    tell(noFields, fieldsHint);
    useHighlight();
    drawKeyLegend(p.list.legendMask);
    return std::nullopt;
  }
  std::vector<Question> questions = questionsOf(form);

  // The new letter belongs to the personal library: its title is checked there.
  const LibraryContext listed = p.library;
  auto backOut = [&]() -> std::optional<Next> {
    p.library = listed;
    p.newLetter = false;
    p.letter.clear();
    hideCursor();
    return std::nullopt;
  };
  p.library = libraryContextFor(personalLibrary, p.config);
  p.library.screenTitle = listed.screenTitle;
  p.library.libraryTitle = std::string(fillInTitle);
  if (!enterNewTitle()) return backOut();

  useNormal();
  printAt(promptRow, 1, std::string(80, ' '));
  printAt(promptRow, 1 + (80 - static_cast<int>(fieldsPrompt.size())) / 2, fieldsPrompt);
  for (size_t n = 0;;) {
    if (!questions.empty()) {
      const Answer a = ask(questions, n);
      if (a == Answer::Cancel) return backOut();
      if (a == Answer::Previous) {
        --n;
        continue;
      }
      if (n + 1 < questions.size()) {
        ++n;
        continue;
      }
    }
    const FilledLetter filled = fillLetter(form, valuesOf(questions));
    if (filled.tooLong) {
      // The letter stays unmade; the question of the field that made it too long is asked
      // again so that its value can be shortened.
      hideCursor();
      std::string name = normaliseFieldName(filled.overflow.name).substr(0, 20);
      std::string where = " THE FIELD {{" + name + "}} ON LINE " +
                          std::to_string(filled.overflow.line) + " MAKES IT LONGER THAN 150 LINES ";
      useHighlight();
      printAt(25, 1 + (80 - static_cast<int>(letterFull.size())) / 2, letterFull);
      tell(where);
      const std::string key = normaliseFieldName(filled.overflow.name);
      for (size_t k = 0; k < questions.size(); ++k)
        if (questions[k].key == key) n = k;
      if (questions.empty()) return backOut();
      continue;
    }
    p.library.libraryTitle = "PERSONAL FORMS/LETTERS";
    p.letter = filled.letter;
    p.newLetter = true;
    p.editor.anchorLine = firstAnchorLine(p.letter);
    hideCursor();
    return Next::Editor;
  }
}
