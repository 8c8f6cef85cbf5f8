// The real program, in tmux told each kind of terminal people use (TERM) and on a terminal of
// its own read through libvterm: the selection, clipboard and letter keys reach the editor as
// the keys they are, the terminal's paste goes in as one undo step in either typing mode, and
// the terminal is left without its paste marking on every way out.
#include <csignal>
#include <string>

#include "platform/terminal/curses_io.h"
#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/pty_program.h"
#include "support/terminal_kinds.h"
#include "support/vterm_screen.h"

namespace {
class ClipboardKeysEndToEnd : public LibraryTest, public testing::WithParamInterface<const char*> {};

// Every new key as tmux sends it to a program in a terminal of that kind.
TEST_P(ClipboardKeysEndToEnd, SelectCopyCutPasteInsertAndSaveAs) {
  SKIP_WITHOUT_E2E();
  writeLibrary({{"CLOSING", {textLine("Yours sincerely", 13)}}});
  E2eRun run(dir, {std::string("TERM=") + GetParam()});
  ASSERT_TRUE(openNewLetter(run, "keys"));
  run.text("alpha beta");
  run.keys({"Enter"});
  run.text("gamma");
  ASSERT_TRUE(run.waitForText("L= 2 C= 6"));
  // Shift+Up from text column 1: line 1 whole, copied; a plain move drops it; the paste.
  // tmux is told to take what a program offers its clipboard.
  tmuxCommand(run.socket, {"set-option", "-s", "set-clipboard", "on"});
  run.keys({"Home", "S-Up", "C-c", "Down", "End", "C-v"});
  ASSERT_TRUE(run.waitForText("gammaalpha beta")) << run.row(4);
  TerminalCodes codes;
  ASSERT_TRUE(terminalCodesOf(GetParam(), true, codes));
  const std::string offered = tmuxCommand(run.socket, {"show-buffer"}).value_or("");
  EXPECT_EQ(offered, codes.clipboardSet.empty() ? "" : "alpha beta\n");
  // Shift+End, Shift+Left, Shift+Right: line 2's text, cut.
  run.keys({"Up", "Home", "S-End", "S-Left", "S-Right", "C-x"});
  ASSERT_TRUE(run.waitForTextGone("gammaalpha")) << run.row(4);
  // Shift+Down: line 1 whole, cut.
  run.keys({"Up", "Home", "S-Down", "C-x"});
  ASSERT_TRUE(run.waitForTextGone("alpha beta")) << run.row(3);
  // Ctrl+B, then plain moves, Ctrl+B again: the first word, cut.
  run.text("one two");
  run.keys({"Home", "C-b", "Right", "Right", "Right", "C-b", "C-x"});
  ASSERT_TRUE(run.waitForTextGone("one two")) << run.row(3);
  EXPECT_NE(run.row(3).find(" two"), std::string::npos) << run.row(3);
  // Shift+PgDn and Shift+PgUp select too; Esc drops the selection without the warning.
  run.keys({"S-NPage"});
  ASSERT_TRUE(run.waitForText("L= 15 C= 1"));
  run.keys({"S-PPage", "Escape"});
  ASSERT_TRUE(run.waitForText("L= 1 C= 1 "));
  EXPECT_FALSE(run.waitForText("will not be saved", 300));
  // Ctrl+O: a standard letter above the cursor's line.
  run.keys({"C-o"});
  ASSERT_TRUE(run.waitForText("INSERT ANOTHER LETTER"));
  run.text("closing");
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("Yours sincerely")) << run.row(3);
  // Ctrl+S: saved as a new personal letter, whose title the editor then shows.
  run.keys({"C-s"});
  ASSERT_TRUE(run.waitForText("SAVE AS A NEW LETTER"));
  run.text("kept copy");
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("KEPT COPY")) << run.row(1);
  ASSERT_TRUE(run.waitForText("F1 -TAB"));
  run.keys({"Escape", "Escape"});
  ASSERT_TRUE(run.waitForText("KEPT COPY"));  // on the personal list
  useLibrary(personalLibrary);
  auto letters = listedLetters();
  ASSERT_EQ(letters.count(title50("KEPT COPY")), 1u);
  EXPECT_EQ(letters[title50("KEPT COPY")].substr(0, 73), textLine("Yours sincerely", 13));
}

// tmux pastes the buffer marked as a paste where the program asked for that (the description
// names the marking: xterm, tmux): 40 lines in overwrite mode are inserted; elsewhere they are
// typed. Either way one Ctrl+Z takes them all out; once the program has ended, a paste reaches
// the shell unmarked.
TEST_P(ClipboardKeysEndToEnd, TheTerminalsPasteIsOneStepAndIsOffAfterwards) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir, {std::string("TERM=") + GetParam()});
  ASSERT_TRUE(openNewLetter(run, "paste"));
  run.text("kept");
  run.keys({"Home"});
  ASSERT_TRUE(run.waitForText("L= 1 C= 1 "));
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
  tmuxCommand(run.socket, {"set-buffer", "-b", "p", text});
  tmuxCommand(run.socket, {"paste-buffer", "-p", "-b", "p", "-t", "0"});
  TerminalCodes codes;
  ASSERT_TRUE(terminalCodesOf(GetParam(), true, codes));
  if (!codes.pasteOn.empty()) {
    // Marked as a paste: inserted, in overwrite mode too.
    ASSERT_TRUE(run.waitForText("L= 41 C= 1")) << run.row(1);
    EXPECT_NE(run.row(18).find("\u2551 kept "), std::string::npos) << run.row(18);  // pushed down, not typed over
    EXPECT_NE(run.row(3).find("\u2551 line 26 "), std::string::npos) << run.row(3);
  } else {
    // Where the description names no such marking, the paste is typing: in overwrite mode it
    // types over "kept" and each line end moves on to the next line, but it is still one step.
    ASSERT_TRUE(run.waitForText("L= 41 C= 1")) << run.row(1);
    EXPECT_NE(run.row(17).find("\u2551 line 40 "), std::string::npos) << run.row(17);
  }
  run.keys({"C-z"});
  ASSERT_TRUE(run.waitForText("L= 1 C= 1 ")) << run.row(1);
  EXPECT_NE(run.row(3).find("\u2551 kept "), std::string::npos) << run.row(3);
  EXPECT_NE(run.row(4).find("\u2551      "), std::string::npos) << run.row(4);
  // Out of the letter, then out of the title entry of the empty library, then out.
  run.keys({"Escape", "Escape"});
  ASSERT_TRUE(run.waitForText("Type the name of your document and press Enter."));
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForExit());
  tmuxCommand(run.socket, {"set-buffer", "-b", "q", "AFTERWARDS"});
  tmuxCommand(run.socket, {"paste-buffer", "-p", "-b", "q", "-t", "0"});
  ASSERT_TRUE(run.waitForText("AFTERWARDS"));
  for (const std::string& line : run.screen()) EXPECT_EQ(line.find("200~"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Terminals, ClipboardKeysEndToEnd, testing::ValuesIn(terminalKinds),
                         terminalKindTestName);

// On a terminal of its own: the control keys reach the program (the terminal's own flow control,
// signals and literal-next are off while it runs), and libvterm, fed what the program sends,
// marks its paste, which goes in as one undo step.
class PasteOnTerminal : public LibraryTest {
 protected:
  // libvterm shown everything the program has sent so far.
  void catchUp(PtyProgram& run, VtermScreen& vt) {
    vt.feed(std::string_view(run.shown).substr(fed));
    fed = run.shown.size();
  }
  // Waits until libvterm shows text on row r (from 0) at column c.
  bool waitForRow(PtyProgram& run, VtermScreen& vt, int r, int c, const std::string& text) {
    for (int i = 0; i < 50; ++i) {
      run.readUntilQuiet(50, 100);
      catchUp(run, vt);
      if (rowText(vt, r, c, c + static_cast<int>(text.size())) == text) return true;
    }
    return false;
  }
  size_t fed = 0;
};

TEST_F(PasteOnTerminal, ControlKeysReachTheEditorAndLibvtermsPasteIsOneStep) {
  SKIP_WITHOUT_VTERM();
  PtyProgram run(dir, {"TERM=xterm-256color"});
  ASSERT_TRUE(run.waitForOutput("MANAGEMENT MENU"));
  run.openNewLetter("raw");
  // Ctrl+S, Ctrl+O (the terminal's stop and discard keys) reach it as the prompts they open.
  run.type("\x13");
  ASSERT_TRUE(run.waitForOutput("SAVE AS A NEW LETTER"));
  run.type("\x1b");
  run.readUntilQuiet();
  run.type("\x0f");
  ASSERT_TRUE(run.waitForOutput("INSERT ANOTHER LETTER"));
  run.type("\x1b");
  run.readUntilQuiet();
  // Ctrl+B, Right, Ctrl+C (interrupt), End, Ctrl+V (literal next): the first letter copied.
  run.type("xy\x1b[H\x02\x1b[C\x03\x1b[F\x16");
  VtermScreen vt(25, 80, true);
  ASSERT_TRUE(waitForRow(run, vt, 2, 4, "xyx ")) << rowText(vt, 2, 0, 80);
  // What was copied is offered to the terminal's clipboard too ("x" in base64).
  EXPECT_NE(run.shown.find("\x1b]52;c;eA==\x07"), std::string::npos);
  EXPECT_TRUE(waitForRow(run, vt, 0, 64, " L= 1 C= 4"));

  const std::string pasted = vt.pasteBytes("one\ntwo\nthree\n");
  ASSERT_EQ(pasted.rfind("\x1b[200~", 0), 0u) << "libvterm was not asked to mark its paste";
  run.type("\x1b[H");
  run.type(pasted);
  ASSERT_TRUE(waitForRow(run, vt, 0, 64, " L= 4 C= 1 ")) << rowText(vt, 0, 0, 80);
  EXPECT_EQ(rowText(vt, 2, 4, 10), "one   ");
  EXPECT_EQ(rowText(vt, 4, 4, 10), "three ");
  EXPECT_EQ(rowText(vt, 5, 4, 10), "xyx   ");
  run.type("\x1a");  // Ctrl+Z: all three lines go
  ASSERT_TRUE(waitForRow(run, vt, 0, 64, " L= 1 C= 1 ")) << rowText(vt, 0, 0, 80);
  EXPECT_EQ(rowText(vt, 2, 4, 10), "xyx   ");
  EXPECT_EQ(rowText(vt, 3, 4, 10), "      ");
}

// A terminal whose description has no way to set its clipboard is sent none.
TEST_F(PasteOnTerminal, NoClipboardOfferWhereTheTerminalHasNone) {
  PtyProgram run(dir, {"TERM=linux"});
  ASSERT_TRUE(run.waitForOutput("MANAGEMENT MENU"));
  run.openNewLetter("plain");
  run.type("xy\x1b[1~\x02\x1b[C\x03\x1b[4~\x16");
  VtermScreen vt(25, 80, true);
  ASSERT_TRUE(waitForRow(run, vt, 2, 4, "xyx ")) << rowText(vt, 2, 0, 80);
  EXPECT_EQ(run.shown.find("\x1b]52"), std::string::npos);
  EXPECT_EQ(run.shown.find("\x1b[?2004h"), std::string::npos);
}

// Every way the program gives the terminal up leaves the paste marking off: the last word on it
// the program sent is "off".
TEST_F(PasteOnTerminal, EveryWayOutTurnsThePasteMarkingOff) {
  const std::string on = "\x1b[?2004h", off = "\x1b[?2004l";
  auto endsOff = [&](const std::string& shown) {
    const size_t lastOn = shown.rfind(on), lastOff = shown.rfind(off);
    return lastOn != std::string::npos && lastOff != std::string::npos && lastOff > lastOn;
  };
  struct Way {
    const char* name;
    int signal;       // sent to the program, or 0
    const char* keys;  // typed at the main menu
  };
  const Way ways[] = {
      {"Esc to the main program", 0, "\x1b"},
      {"F4 to the main program", 0, "\x1bOS"},
      {"hang-up", SIGHUP, ""},
      {"SIGTERM", SIGTERM, ""},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    writeFile("A/srch.dat", srchDatRecord(1));  // a way back to the main program set it to 0
    PtyProgram run(dir, {"TERM=xterm-256color"});
    ASSERT_TRUE(run.waitForOutput("MANAGEMENT MENU"));
    run.openNewLetter("way");
    EXPECT_FALSE(endsOff(run.shown));
    run.type("\x1b\x1b");  // back to the list, then the main menu
    run.readUntilQuiet();
    run.type("\x1b");
    ASSERT_TRUE(run.waitForOutput("MANAGEMENT MENU"));
    run.readUntilQuiet();
    if (w.signal) ::kill(run.pid(), w.signal);
    run.type(w.keys);
    ASSERT_TRUE(run.waitForExit(10000));
    EXPECT_TRUE(endsOff(run.shown));
  }
  // A stop gives the terminal back with the marking off (where the system lets the program
  // stop at all: it may not in a process group no shell watches), and it is on again once the
  // program goes on.
  PtyProgram run(dir, {"TERM=xterm-256color"});
  ASSERT_TRUE(run.waitForOutput("MANAGEMENT MENU"));
  run.readUntilQuiet();
  const size_t before = run.shown.size();
  ::kill(run.pid(), SIGTSTP);
  run.readUntilQuiet(300);
  EXPECT_NE(run.shown.find(off, before), std::string::npos);
  ::kill(run.pid(), SIGCONT);
  run.readUntilQuiet(300);
  EXPECT_FALSE(endsOff(run.shown));
  run.type("\x1b");
  ASSERT_TRUE(run.waitForExit(10000));
  EXPECT_TRUE(endsOff(run.shown));
}
}  // namespace
