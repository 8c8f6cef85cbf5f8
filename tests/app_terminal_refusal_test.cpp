// Started where it cannot show its screens - standard input or output not a terminal, TERM
// unset, unknown, "dumb" or without cursor addressing - the program refuses at once: one line
// on standard error, exit status 5, nothing sent to the terminal and nothing of the package
// read or written. The command-line options need no terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/terminal/terminal_check.h"
#include "support/fixture.h"
#include "support/pty_program.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {
class TerminalRefusalTest : public PackageTest {
 protected:
  // Every file under the package directory with its bytes and its time of writing, so that a
  // file written, made or removed shows.
  std::map<std::string, std::string> everything() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      std::string name = fs::relative(e.path(), dir).string();
      if (e.is_directory()) {
        files[name] = "(directory)";
        continue;
      }
      auto written = fs::last_write_time(e.path()).time_since_epoch().count();
      files[name] = readFile(name) + "|" + std::to_string(written);
    }
    return files;
  }
};

// A terminal description that has no cursor addressing, compiled into a directory of its own
// (TERMINFO); empty when tic is not there.
fs::path descriptionWithoutCursorAddressing(const fs::path& where) {
  fs::create_directories(where);
  std::ofstream(where / "nocup.src") << "nocup|a terminal that cannot move its cursor,\n\tcols#80, lines#25, bel=^G, cr=\\r,\n";
  std::string command = "tic -o '" + where.string() + "' '" + (where / "nocup.src").string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 ? where : fs::path();
}
}  // namespace

TEST_F(TerminalRefusalTest, EveryPlaceWithoutAUsableTerminalIsRefusedWithOneLineAndStatus5) {
  if (lettersBinary() == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
  makePackage();
  fs::remove(dir / "A" / "srch.dat");  // a run would create it
  std::string tmpl = (fs::temp_directory_path() / "letters-test-terminfo-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  fs::path terminfo = descriptionWithoutCursorAddressing(tmpl);
  const auto before = everything();

  using Stream = PtyProgram::Stream;
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    PtyProgram::Options options;
    const char* says;  // in the line on standard error
  };
  std::vector<Case> cases = {
      {"output a pipe", {}, {Stream::Terminal, Stream::Pipe, false}, "standard output is not a terminal"},
      {"input from /dev/null", {}, {Stream::DevNull, Stream::Terminal, false}, "standard input is not a terminal"},
      {"neither a terminal", {}, {Stream::DevNull, Stream::Pipe, false}, "standard input and output are not terminals"},
      {"TERM unset", {"TERM"}, {}, "TERM is not set"},
      {"TERM empty", {"TERM="}, {}, "TERM is not set"},
      {"TERM unknown", {"TERM=no-such-terminal"}, {}, "TERM=no-such-terminal is not a terminal known here"},
      {"TERM dumb", {"TERM=dumb"}, {}, "TERM=dumb has no cursor addressing"},
  };
  if (!terminfo.empty())
    cases.push_back({"no cursor addressing", {"TERM=nocup", "TERMINFO=" + terminfo.string()}, {}, "TERM=nocup has no cursor addressing"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyProgram run(dir, c.environment, c.options);
    EXPECT_EQ(run.waitForExit(), exitNoTerminal);
    std::string err = run.errors();
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_EQ(err.rfind("letters: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(run.shown, "") << "nothing reaches the terminal or the output";
    EXPECT_EQ(everything(), before) << "nothing of the package is read or written";
  }
  fs::remove_all(tmpl);

  // The same package on a terminal: the screens, and srch.dat made as ever.
  {
    PtyProgram run(dir);
    EXPECT_TRUE(run.waitForExit().has_value());  // the new srch.dat says return level 0
    EXPECT_EQ(run.errors(), "");
  }
  EXPECT_TRUE(fs::exists(dir / "A" / "srch.dat"));
}

// The options need no terminal: they answer into a pipe with standard input closed off.
TEST_F(TerminalRefusalTest, TheCommandLineOptionsNeedNoTerminal) {
  if (lettersBinary() == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
  makePackage();
  for (const char* option : {"--version", "--help", "--check"}) {
    SCOPED_TRACE(option);
    BinaryRun run = runLettersBinary({option});  // standard output is a file, not a terminal
    EXPECT_GE(run.status, 0);
    EXPECT_LE(run.status, 1) << run.err;  // --check may find the fresh package's libraries missing
    EXPECT_EQ(run.err.find("terminal"), std::string::npos) << run.err;
  }
}
