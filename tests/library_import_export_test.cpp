// Letters out of the libraries and back in from a shell prompt: exported letters import into
// an empty library as the same files byte for byte, a refused import changes nothing, an
// import killed or failing at any file operation leaves the library sound, and an import
// beside another instance's saves loses neither's letters.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/command_line.h"
#include "editor/recovery.h"
#include "library/import_export.h"
#include "library/letter_text.h"
#include "print/page_layout.h"
#include "support/command_outcome.h"
#include "support/library_builder.h"
#include "support/pdf_text.h"
#include "support/recovery_files.h"
#include "support/run_binary.h"
#include "support/spooler.h"

namespace fs = std::filesystem;

namespace {

using Outcome = CommandOutcome;

class ImportExportTest : public LibraryTest {
 protected:
  // The command line, run in this process on the package in the working directory.
  Outcome run(const std::vector<std::string>& arguments) {
    return runCaptured(arguments);
  }

  // The files of the library's drive that make up its letters, name -> bytes, and its counters.
  std::map<std::string, std::string> libraryFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir / drive()))
      if (e.path().extension() == ".LET") files[e.path().filename().string()] = readFile(drive() + e.path().filename().string());
    std::string counters = readFile(programDrive() + "misclet.dat");
    files["counters"] = counters.substr(static_cast<size_t>(context().kind - 1) * 5, 5);
    return files;
  }

  // Empties the library: no index, no letter files, counters 0 with the spare byte kept.
  void emptyLibrary(int spare) {
    for (const auto& e : fs::directory_iterator(dir / drive()))
      if (e.path().extension() == ".LET") fs::remove(e.path());
    setCounters(0, 0, spare);
  }

  // Exports the library to out/, empties it and imports the files again in the order of their
  // numbers: the library's files must come back byte for byte.
  void expectRoundTrip(int letters, int spare, const std::vector<std::string>& problems = {}) {
    const auto before = libraryFiles();
    const char* library = context().kind == standardLibrary ? "standard" : "personal";
    Outcome exported = run({"--export", library, "-o", "out"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    emptyLibrary(spare);
    std::vector<std::string> args{"--import"};
    for (int n = 1; n <= letters; ++n) args.push_back("out/" + context().letterStem + std::to_string(n) + ".txt");
    args.insert(args.end(), {"--to", library});
    Outcome imported = run(args);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(outputLines(imported.out).size(), static_cast<size_t>(letters));
    EXPECT_EQ(libraryFiles(), before);
    EXPECT_EQ(checkLibrary(context(), CheckDepth::traces), problems);
  }

  // Writes the index of the letters writeLibrary numbered, with these anchor lines.
  void setAnchorLines(const std::vector<int16_t>& anchors) {
    std::string index = readFile(drive() + context().indexFileName);
    for (size_t i = 0; i < anchors.size(); ++i) setInt16(index, i * 62 + 60, anchors[i]);
    writeFile(drive() + context().indexFileName, index);
  }
};

// Letters of every shape the library can hold.
std::vector<TestLetter> generatedLetters() {
  std::string allBytes;
  for (int b = 1; b < 256; ++b)
    if (b != ' ') allBytes += static_cast<char>(b);
  std::vector<std::string> marks{
      textLine("Dear Sir,", paragraphMark), textLine(""), textLine("", paragraphMark), topOfPageLine(),
      textLine("An \x01 anchor mark, and a line full to the last column:"), std::string(72, 'q') + paragraphMark,
      allBytes.substr(0, 72) + ' ', allBytes.substr(72, 72) + paragraphMark, allBytes.substr(144, 72) + '-',
      textLine(std::string("foreign ") + '\0' + " bytes", 'Z'), std::string(72, static_cast<char>(196)) + ' '};
  std::vector<std::string> full;
  for (int n = 1; n <= 150; ++n) full.push_back(textLine("Line " + std::to_string(n), n % 5 ? ' ' : paragraphMark));
  return {{"EVERY MARK", marks},
          {std::string(50, 'W'), {textLine("A title of fifty characters")}},
          {"ONE HUNDRED AND FIFTY LINES", full},
          {"BLANK", {blankLine()}},
          {" LEADING BLANK {AND BRACES}", {blankLine(), blankLine(), textLine("after two blank lines")}}};
}

TEST_F(ImportExportTest, ExportedLettersImportAsTheSameFiles) {
  for (int kind : {standardLibrary, personalLibrary}) {
    useLibrary(kind);
    writeLibrary(generatedLetters(), -1, 0x5A);
    setAnchorLines({5, 0, 77, -2, 0});  // the mark's line, none, and values only a save leaves
    // The letter of every byte holds the printer's controls (bytes 2-31 and 127) in its text, which
    // only a damaged file does: they come back as they were, and the check names the file.
    const std::string file = context().libraryDrive + context().letterStem + "1.LET";
    expectRoundTrip(5, 0x5A,
                    {context().libraryTitle + ": " + context().libraryDrive + context().indexFileName + " record 1: letter file " +
                     file + " is damaged: 31 characters of its text (the first on line 7, column 2) are printer's "
                     "controls, which LPT1 takes as line ends or page breaks; open the letter and delete them"});
    fs::remove_all(dir / "out");
  }
}

TEST_F(ImportExportTest, TheDemoLettersComeBackTheSame) {
  const char* source = std::getenv("LETTERS_SOURCE");
  fs::path root = source ? fs::path(source) : fs::path(__FILE__).parent_path().parent_path();
  std::string cmd = "sh '" + (root / "scripts/demo.d/letters.sh").string() + "' '" + dir.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  int letters = decodeCounters(readFile("A/misclet.dat")).letterCount;
  ASSERT_GT(letters, 10);
  expectRoundTrip(letters, 0);
}

TEST_F(ImportExportTest, ListAndExportNameTheirLetters) {
  writeNumberedLibrary(3);
  fs::remove(dir / "A/STND2.LET");
  useLibrary(personalLibrary);
  writeLibrary({{"CAF\x90 MENU", {textLine("Soup", paragraphMark), textLine("Bread")}}});

  Outcome listed = run({"--list"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out,
            "standard\tSTND1\tLETTER 1\t1\nstandard\tSTND2\tLETTER 2\tmissing\nstandard\tSTND3\tLETTER 3\t1\n"
            "personal\tPERS1\tCAF\u00c9 MENU\t2\n");
  EXPECT_EQ(run({"--list", "personal"}).out, "personal\tPERS1\tCAF\u00c9 MENU\t2\n");

  // By title (in any case) or stem, in the order of the libraries, to standard output.
  Outcome some = run({"--export", "Caf\u00e9 menu", "stnd3"});
  EXPECT_EQ(some.status, 0) << some.err;
  EXPECT_EQ(some.out, "LETTER 3\n\nLine of letter 3\n\nCAF\u00c9 MENU\n\nSoup\u21B5\nBread\n");
  // A name that matches nothing and a letter whose file is gone are said, and the rest written.
  Outcome missing = run({"--export", "standard", "NO SUCH LETTER", "LETTER 2", "LETTER 1", "-o", "-"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "LETTER 1\n\nLine of letter 1\n");
  EXPECT_NE(missing.err.find("\"NO SUCH LETTER\""), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("STND2: its letter file is missing"), std::string::npos) << missing.err;
}

TEST_F(ImportExportTest, ARefusedImportChangesNothing) {
  writeNumberedLibrary(2);
  fs::create_directory(dir / "in");
  std::string lines151 = "LONG\n\n";
  for (int i = 0; i < 151; ++i) lines151 += "x\n";
  writeFile("in/euro.txt", "PRICES\n\nTea 2\nCoffee \u20AC3\n");
  writeFile("in/hanzi.txt", "PRICES\n\nTea \u2013 2\nCoffee \u4E2D\n");
  writeFile("in/taken.txt", "letter 1\n\ntext\n");
  writeFile("in/longtitle.txt", std::string(51, 'T') + "\n\ntext\n");
  writeFile("in/lines151.txt", lines151);
  writeFile("in/binary.txt", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10));
  writeFile("in/PERS9.LET", std::string(100, ' '));
  writeFile("in/PERS8.LET", std::string(73, ' '));
  ASSERT_EQ(::mkfifo((dir / "in/fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "in/folder");
  writeFile("in/good.txt", "GOOD\n\nkept\n");
  writeFile("in/glyphs.txt", "GLYPHS\n\nA \u25D9 B\n");
  writeFile("in/oddmarks.txt", "ODD\n\none\u27E6mark 3D\u27E7\ntwo\u27E6mark 41\u27E7\nthree\u21B5\n");
  const auto before = snapshot();

  struct Case {
    std::vector<std::string> arguments;
    std::string message;  // a part of standard error
  };
  const Case cases[] = {
      {{"in/euro.txt", "--strict"}, "in/euro.txt: line 4, column 8: \"\u20AC\" (U+20AC) is not in the PC character set"},
      {{"in/hanzi.txt"}, "in/hanzi.txt: line 4, column 8: \"\u4E2D\" (U+4E2D) is not in the PC character set (code page 437) and has no plain equivalent"},
      {{"in/taken.txt"}, "the title \"LETTER 1\" is in use in the standard library: import the letter under another one with --title"},
      {{"in/good.txt", "--title", "letter 2"}, "the title \"LETTER 2\" is in use"},
      {{"in/longtitle.txt"}, "line 1, column 1: the title has 51 characters; a title has at most 50"},
      {{"in/good.txt", "--title", "no\u00A0break"}, "cannot be in a title"},
      {{"in/lines151.txt"}, "line 153: the letter passes 150 lines here"},
      {{"in/binary.txt"}, "binary file"},
      {{"in/fifo"}, "is not a regular file"},
      {{"in/folder"}, "is a directory"},
      {{"in/nothing.txt"}, "cannot be read: No such file or directory"},
      {{"in/PERS9.LET", "--title", "found"}, "is not whole 73-byte lines"},
      {{"in/PERS8.LET"}, "give the letter one with --title"},
      {{"in/glyphs.txt", "--strict"},
       "in/glyphs.txt: line 3, column 3: \"\u25D9\" (U+25D9) stands for a printer's control character (byte 10 of the PC character set)"},
      {{"in/oddmarks.txt"}, "most of its lines carry marks that are neither a paragraph end nor a page break"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--import"};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    args.insert(args.end(), {"--to", "standard"});
    Outcome r = run(args);
    EXPECT_EQ(r.status, 1) << c.arguments[0];
    EXPECT_EQ(r.out, "") << c.arguments[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(), before) << c.arguments[0];
    EXPECT_FALSE(exists("A/LETTERS.LCK"));
  }

  // Several files: the good one goes in, the others are refused, and the status says so.
  Outcome mixed = run({"--import", "in/hanzi.txt", "in/good.txt", "in/fifo", "--to", "standard"});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_EQ(mixed.out, "in/good.txt: imported into the standard library as STND3 \"GOOD\", 1 line (title from the file's first line)\n");
  EXPECT_EQ(outputLines(mixed.err).size(), 2u) << mixed.err;
  EXPECT_EQ(listedLetters().at(title50("GOOD")), textLine("kept"));
}

// A letter file no index record names (an interrupted save, a damaged index) and a recovery
// file both come back as letters.
TEST_F(ImportExportTest, StrayLetterFilesAndRecoveryFilesComeBack) {
  useLibrary(personalLibrary);
  writeNumberedLibrary(2);
  const std::string stray = letterBytes({textLine("Found again", paragraphMark), topOfPageLine(), textLine("\x01")});
  writeFile("B/PERS7.LET", stray);
  // A title with characters past ASCII: c-cedilla has a capital in the code page, a-grave none.
  Outcome r = run({"--import", "B/PERS7.LET", "--to", "personal", "--title", "Found \u00e7a ~ \u00e0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(listedLetters().at(title50("FOUND \x80" "A ~ \x85")), stray);
  EXPECT_EQ(decodeIndexRecord(readFile("B/PERSONAL.LET").substr(2 * 62)).anchorLine, 3);

  LetterBuffer letter;
  letter.line(1) = textLine("Typed before the hang-up", paragraphMark);
  letter.line(3) = topOfPageLine();
  letter.line(4) = textLine("and after the page break");
  std::string path = writeRecoveryFile(title50("LETTER 2"), letter, personalLibrary);
  ASSERT_FALSE(path.empty());
  // Its title is taken (the letter that was open): the message says what to do.
  Outcome taken = run({"--import", path, "--to", "personal"});
  EXPECT_EQ(taken.status, 1);
  EXPECT_NE(taken.err.find("--title"), std::string::npos) << taken.err;
  Outcome renamed = run({"--import", path, "--to", "personal", "--title", "letter 2 recovered"});
  EXPECT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_EQ(listedLetters().at(title50("LETTER 2 RECOVERED")),
            letterBytes({letter.line(1), letter.line(2), letter.line(3), letter.line(4)}));
  for (const std::string& name : recoveryFiles(dir)) fs::remove(dir / name);
}

TEST_F(ImportExportTest, ArgumentsAndStatuses) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {
      {{"--list", "both"}, 2},
      {{"--list", "standard", "personal"}, 2},
      {{"--export", "-o"}, 2},
      {{"--import", "a.txt"}, 2},
      {{"--import", "--to", "standard"}, 2},
      {{"--import", "a.txt", "--to", "nowhere"}, 2},
      {{"--import", "a.txt", "b.txt", "--to", "standard", "--title", "T"}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.arguments).status, c.status) << c.arguments[0] << " " << c.arguments[1];
  EXPECT_EQ(run({"--list"}).status, 0);
  fs::remove(dir / "init.dat");
  for (const std::vector<std::string>& a : {std::vector<std::string>{"--list"}, {"--export", "-o", "x"},
                                            {"--import", "a.txt", "--to", "personal"}}) {
    Outcome r = run(a);
    EXPECT_EQ(r.status, 2) << a[0];
    EXPECT_NE(r.err.find("not a package directory"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(exists("x"));
}

// An import failing or killed at any file operation: the letters listed before are intact,
// the new letter is there whole or not at all, and the library reads soundly.
class ImportFaultTest : public ImportExportTest {
 protected:
  void prepare() {
    for (const char* d : {"A", "B"}) fs::remove_all(dir / d);
    makePackage();
    useLibrary(personalLibrary);
    writeNumberedLibrary(3);
    fs::create_directories(dir / "in");
    writeFile("in/new.txt", "IMPORTED\n\nFirst line\u21B5\n\f\nSecond page\n");
  }
  int import() {
    ImportRequest request;
    request.files = {"in/new.txt"};
    request.kind = personalLibrary;
    std::FILE* sink = std::fopen("/dev/null", "w");
    int status = importLetters(request, sink, sink);
    std::fclose(sink);
    return status;
  }
  void learnStates() {
    prepare();
    before = listedLetters();
    ASSERT_EQ(import(), 0);
    after = listedLetters();
    ASSERT_EQ(after.size(), before.size() + 1);
  }
  void expectSound(const std::string& when) {
    auto now = listedLetters();
    EXPECT_TRUE(now == before || now == after) << when;
    EXPECT_EQ(checkLibrary(context()), std::vector<std::string>{}) << when;
    EXPECT_EQ(checkCountersFile(), std::vector<std::string>{}) << when;
  }
  std::map<std::string, std::string> before, after;
};

TEST_F(ImportFaultTest, AFullDiskAtAnyWriteLeavesTheLibrarySound) {
  learnStates();
  long failures = 0;
  for (long n = 1; n < 1000; ++n) {
    prepare();
    fileFaults() = FileFaults{};
    fileFaults().failAt = n;
    fileFaults().failErrno = ENOSPC;
    int status = import();
    fileFaults() = FileFaults{};
    std::string when = "failure at operation " + std::to_string(n);
    if (status == 0) {
      EXPECT_EQ(listedLetters(), after) << when;
      break;
    }
    ++failures;
    expectSound(when);
    EXPECT_EQ(checkDrives(program().config), std::vector<std::string>{}) << when;
  }
  EXPECT_GT(failures, 8);
}

TEST_F(ImportFaultTest, AKillAfterAnyFileOperationLeavesTheLibrarySound) {
  learnStates();
  long kills = 0;
  for (long n = 1; n < 1000; ++n) {
    prepare();
    const int status = statusKilledAfter(n, [&] { return import(); });
    ASSERT_NE(status, -1);
    std::string when = "killed after operation " + std::to_string(n);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << when;
      EXPECT_EQ(listedLetters(), after) << when;
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << when;
    ++kills;
    expectSound(when);
    // The import again, now whole: it clears what the killed one left.
    if (listedLetters() == before) {
      EXPECT_EQ(import(), 0) << when;
      EXPECT_EQ(listedLetters(), after) << when;
    }
    EXPECT_EQ(checkLibrary(context()), std::vector<std::string>{}) << when;
    EXPECT_EQ(checkDrives(program().config), std::vector<std::string>{}) << when;
  }
  EXPECT_GT(kills, 8);
}

// The real program imports 30 files while another process saves 30 new letters in the same
// library: all 60 are listed afterwards.
TEST_F(ImportExportTest, AnImportBesideAnotherInstanceSavingKeepsBoth) {
  if (lettersBinary() == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
  writeNumberedLibrary(1);
  fs::create_directory(dir / "in");
  std::vector<std::string> args{"--import"};
  for (int i = 0; i < 30; ++i) {
    std::string name = "in/import" + std::to_string(i) + ".txt";
    writeFile(name, "IMPORTED " + std::to_string(i) + "\n\nimported text " + std::to_string(i) + "\n");
    args.push_back(name);
  }
  args.insert(args.end(), {"--to", "standard"});

  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::fflush(nullptr);
  pid_t saver = ::fork();
  ASSERT_GE(saver, 0);
  if (saver == 0) {
    ::close(go[1]);
    char c;
    if (::read(go[0], &c, 1) != 0) _exit(5);
    try {
      for (int i = 0; i < 30; ++i) {
        LetterBuffer letter;
        letter.line(1) = textLine("saved text " + std::to_string(i));
        SaveRequest request;
        request.newLetter = true;
        request.title = title50("SAVED " + std::to_string(i));
        saveLetterFiles(context(), letter, 1, request);
      }
    } catch (const RaisedError& e) {
      _exit(3);
    }
    _exit(0);
  }
  ::close(go[0]);
  ::close(go[1]);
  BinaryRun imported = runLettersBinary(args);
  int status = 0;
  ASSERT_EQ(::waitpid(saver, &status, 0), saver);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(imported.status, 0) << imported.err;

  auto listed = listedLetters();
  EXPECT_EQ(listed.size(), 61u);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(listed[title50("IMPORTED " + std::to_string(i))], textLine("imported text " + std::to_string(i)));
    EXPECT_EQ(listed[title50("SAVED " + std::to_string(i))], textLine("saved text " + std::to_string(i)));
  }
  EXPECT_EQ(checkLibrary(context(), CheckDepth::traces), std::vector<std::string>{});
}

}  // namespace

// ---- letters --pdf: a letter as the PDF a print makes.

TEST_F(ImportExportTest, PdfIsTheLetterAsItPrints) {
  if (runTool({"pdftotext", "-v"}).status < 0) GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
  std::vector<std::string> lines;
  for (int n = 1; n <= 70; ++n) lines.push_back(textLine("Line " + std::to_string(n) + "  of  it", n % 2 ? ' ' : paragraphMark));
  lines[9] = topOfPageLine();
  writeLibrary({{"FIRST", {textLine("Dear Sir,")}}, {"LONG ONE", lines}});
  writeFile("out.pdf", "an older file");
  for (const char* name : {"long one", "STND2"}) {
    SCOPED_TRACE(name);
    Outcome made = run({"--pdf", "standard", name, "-o", "out.pdf"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    std::vector<std::vector<std::string>> pages = pdfTextPages("out.pdf");
    ASSERT_EQ(pages.size(), 3u) << "lines 1-9; 11-67; 68-70";
    EXPECT_EQ(pages[0].front(), "Line 1 of it");
    EXPECT_EQ(pages[0].back(), "Page 1");
    EXPECT_EQ(pages[1].size(), 58u);
    EXPECT_EQ(pages[1].front(), "Line 11 of it");
    EXPECT_EQ(pages[2], (std::vector<std::string>{"Line 68 of it", "Line 69 of it", "Line 70 of it", "Page 3"}));
  }
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos);
  Outcome toOutput = run({"--pdf", "FIRST", "-o", "-"});
  EXPECT_EQ(toOutput.status, 0) << toOutput.err;
  EXPECT_EQ(toOutput.out.rfind("%PDF-", 0), 0u);
}

// The glyphs of the bytes a printer takes as controls come in from a text as plain characters,
// so that neither the letter file nor what LPT1 gets holds a control but the line ends and form
// feeds; a damaged letter file that holds them anyway prints them as glyphs on their lines in
// the PDF, and the check names it.
TEST_F(ImportExportTest, PrinterControlGlyphsComeInAsPlainCharacters) {
  if (runTool({"pdftotext", "-v"}).status < 0) GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
  writeLibrary({{"DAMAGED", {textLine("A \x0A B"), textLine("C \x0C D", paragraphMark), textLine("E \x0D F")}}});
  writeFile("glyphs.txt", "GLYPHS\n\nline \u25D9 \u2640 \u266A\u21B5\nand \u2022 \u2192 \u2190 \u2302\n");
  Outcome imported = run({"--import", "glyphs.txt", "--to", "standard"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.err.find("line 3, column 6 \"\u25D9\" (U+25D9) as \"o\""), std::string::npos) << imported.err;
  const std::string file = readFile(drive() + context().letterStem + "2.LET");
  ASSERT_EQ(file.size(), 2u * lineLength);
  LetterBuffer letter;
  for (int n = 1; n <= 2; ++n) {
    letter.line(n) = file.substr(static_cast<size_t>(n - 1) * lineLength, lineLength);
    for (int c = 1; c <= textColumns; ++c) {
      EXPECT_GE(static_cast<unsigned char>(letter.at(n, c)), 32) << "line " << n << ", column " << c;
    }
  }
  EXPECT_EQ(letter.line(1).substr(0, 12), "line o f d  ");
  EXPECT_EQ(letter.line(1)[markColumn - 1], paragraphMark);
  EXPECT_EQ(letter.line(2).substr(0, 16), "and * -> <- ^   ");
  for (char c : letterPrinterOutput(letter, 2)) {
    const bool control = static_cast<unsigned char>(c) < 32;
    EXPECT_TRUE(!control || c == '\r' || c == '\n' || c == '\f') << int(c);
  }

  Outcome made = run({"--pdf", "DAMAGED", "-o", "damaged.pdf"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(pdfTextPages("damaged.pdf"),
            (std::vector<std::vector<std::string>>{{"A \u25D9 B", "C \u2640 D", "E \u266A F", "Page 1"}}));
  std::vector<std::string> problems = checkLibrary(context(), CheckDepth::traces);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("letter file " + context().libraryDrive + context().letterStem +
                             "1.LET is damaged: 3 characters of its text (the first on line 1, column 3)"),
            std::string::npos)
      << problems[0];
}

TEST_F(ImportExportTest, PdfRefusesAsExportDoesAndWritesNothing) {
  writeLibrary({{"FIRST", {textLine("Dear Sir,")}}, {"GONE", {textLine("lost")}}});
  fs::remove(dir / drive() / "STND2.LET");
  writeFile("kept.pdf", "kept");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"no such letter", {"--pdf", "NOSUCH", "-o", "kept.pdf"}, 1, "no letter has the title or stem \"NOSUCH\""},
      {"its file missing", {"--pdf", "GONE", "-o", "kept.pdf"}, 1, "its letter file is missing"},
      {"a directory that is not there", {"--pdf", "FIRST", "-o", "nowhere/x.pdf"}, 1, "nowhere/x.pdf"},
      {"no -o", {"--pdf", "FIRST"}, 2, "--pdf needs -o FILE"},
      {"two letters", {"--pdf", "FIRST", "GONE", "-o", "kept.pdf"}, 2, "name one TITLE or STEM"},
      {"no letter", {"--pdf", "-o", "kept.pdf"}, 2, "--pdf needs the TITLE or STEM"},
      {"an escape sequence in the name", {"--pdf", "NO\x1b]0;x\x07", "-o", "kept.pdf"}, 1,
       "no letter has the title or stem \"NO\\x1B]0;x\\x07\""},
      {"an escape sequence in the file's name", {"--pdf", "FIRST", "-o", "nowhere\x1b[2J/x.pdf"}, 1,
       "nowhere\\x1B[2J/x.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = run(c.arguments);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << "no control character reaches the terminal";
    EXPECT_EQ(readFile("kept.pdf"), "kept");
  }
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}
