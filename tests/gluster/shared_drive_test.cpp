// One package on a GlusterFS volume, mounted twice as two machines: this process works through
// the mount with --use-readdirp=no (whose name and attribute caches another machine's changes
// do not refresh), child processes and the program itself through the other. Every change
// must see what the other machine did just before it, and --check must find both mounts sound.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

#include "library/library_files.h"
#include "library/library_lock.h"
#include "platform/files/errors.h"
#include "support/library_builder.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

class SharedDriveTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "a FUSE mount of the GlusterFS client needs root";
    std::string tmpl = (fs::temp_directory_path() / "letters-test-gluster-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    volume = tmpl;
    int status = volumeScript("up");
    if (status == 77) GTEST_SKIP() << "FUSE or the packages glusterfs-server glusterfs-client are missing";
    ASSERT_EQ(status, 0) << "the GlusterFS volume did not come up";
    up = true;
    machineA = volume / "m1" / "pkg";
    machineB = volume / "m2" / "pkg";
    fs::copy(dir, machineA, fs::copy_options::recursive);
    // Let the second mount's caches of the first look lapse before this process uses it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    fs::current_path(machineB);
  }

  void TearDown() override {
    lockPatienceSeconds() = 10.0;
    fs::current_path(dir);
    if (up) volumeScript("down");
    std::error_code ec;
    if (!volume.empty()) fs::remove_all(volume, ec);
    LibraryTest::TearDown();
  }

  int volumeScript(const char* what) {
    std::string script = (fs::path(__FILE__).parent_path().parent_path() / "support" / "gluster-volume.sh").string();
    std::string command = "'" + script + "' " + what + " '" + volume.string() + "'";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs `change` as the other machine: a child process working through the first mount.
  // Its exit status, 0 when it raised nothing.
  int onMachineA(const std::function<void()>& change) {
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
      int code = 0;
      if (::chdir(machineA.c_str()) != 0) ::_exit(99);
      try {
        change();
      } catch (const RaisedError& e) {
        code = e.code;
      }
      ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  SavedLetter saveLoaded(const ListedLetter& l, const std::string& text, std::optional<uint64_t> loaded,
                         std::optional<uint64_t> theirsToKeep = std::nullopt) {
    SaveRequest request;
    request.letterRecord = l.record;
    request.loadedStem = l.fileStem;
    request.title = l.title;
    request.loadedFingerprint = loaded;
    request.theirsToKeep = theirsToKeep;
    return saveLetterFiles(context(), oneLine(text), 1, request);
  }
  uint64_t fingerprintOf(const ListedLetter& l) {
    RecordFile file = openLetterFile(letterFileName(context(), l.fileStem));
    uint64_t f = contentFingerprint(file);
    closeRecordFile(file);
    return f;
  }
  ListedLetter shown(int n) {
    return {n, title50("LETTER " + std::to_string(n)), makeStem(context().letterStem, n)};
  }
  // The titles the standard library lists, as the program run through the first mount says.
  std::vector<std::string> titlesOnA() {
    fs::current_path(machineA);
    BinaryRun run = runLettersBinary({"--list", "standard"});
    fs::current_path(machineB);
    std::vector<std::string> titles;
    for (const std::string& line : outputLines(run.out)) {
      size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
      if (c != std::string::npos) titles.push_back(line.substr(b + 1, c - b - 1));
    }
    return titles;
  }
  // --check of the real program through each mount.
  void expectSoundOnBoth(const std::string& after) {
    for (const fs::path& m : {machineA, machineB}) {
      fs::current_path(m);
      BinaryRun run = runLettersBinary({"--check"});
      EXPECT_EQ(run.status, 0) << after << " on " << m << ":\n" << run.out << run.err;
    }
    fs::current_path(machineB);
  }
  static bool lists(const std::vector<std::string>& titles, const std::string& title) {
    return std::find(titles.begin(), titles.end(), title) != titles.end();
  }

  fs::path volume, machineA, machineB;
  bool up = false;
};

// What the other machine changed a moment before is what a change here reads: a new letter
// there and one here both stay listed, a save there of the letter loaded here is found before
// anything is written over it, and a deletion here leaves the letter just added there listed.
TEST_F(SharedDriveTest, AChangeReadsWhatTheOtherMachineJustDid) {
  writeNumberedLibrary(3);
  fs::copy(dir / "A", machineA / "A", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  for (int round = 1; round <= 3; ++round) {
    const std::string r = std::to_string(round);
    // New letters one right after the other.
    EXPECT_GE(libraryLetterCount(context()), 3);  // this machine has looked at the library
    ASSERT_EQ(onMachineA([&] { saveNew("A NEW " + r, "a"); }), 0);
    SavedLetter mine = saveNew("B NEW " + r, "b");
    std::vector<std::string> titles = titlesOnA();
    EXPECT_TRUE(lists(titles, "A NEW " + r)) << "round " << r;
    EXPECT_TRUE(lists(titles, "B NEW " + r)) << "round " << r;
    expectSoundOnBoth("two new letters, round " + r);

    // The same letter saved there, then here: the save here finds their version under the
    // lock and writes nothing until it is agreed to keep theirs aside, then keeps it.
    uint64_t loaded = fingerprintOf(shown(2));
    ASSERT_EQ(onMachineA([&] { saveLoaded(shown(2), "their words " + r, std::nullopt); }), 0);
    SavedLetter first = saveLoaded(shown(2), "my words " + r, loaded);
    EXPECT_FALSE(first.written) << "round " << r << ": their save was overwritten unseen";
    if (!first.written) {
      SavedLetter kept = saveLoaded(shown(2), "my words " + r, loaded, first.theirFingerprint);
      EXPECT_TRUE(kept.written) << "round " << r;
      EXPECT_FALSE(kept.theirsKeptIn.empty()) << "round " << r << ": their version was not kept";
    }

    // A new letter there, then a deletion here.
    EXPECT_GE(libraryLetterCount(context()), 3);
    ASSERT_EQ(onMachineA([&] { saveNew("A IMPORT " + r, "i"); }), 0);
    deleteLetterFiles(context(), ListedLetter{mine.record, title50("B NEW " + r), mine.fileStem});
    titles = titlesOnA();
    EXPECT_TRUE(lists(titles, "A IMPORT " + r)) << "round " << r << ": the deletion dropped it";
    expectSoundOnBoth("a new letter then a deletion, round " + r);
  }
}

// Both machines change the library at the same time: new letters, saves and deletions of their
// own letters through the library code, and imports through the program itself. Every letter
// either kept is listed once with its last words, and --check finds both mounts sound.
TEST_F(SharedDriveTest, ChangesAtTheSameTimeOnBothMachinesLoseNothing) {
  writeNumberedLibrary(2);
  fs::copy(dir / "A", machineA / "A", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  auto machine = [&](const fs::path& where, const std::string& who) {
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child != 0) return child;
    ::close(go[1]);
    char byte;
    if (::read(go[0], &byte, 1) != 0 || ::chdir(where.c_str()) != 0) ::_exit(98);
    std::vector<std::pair<std::string, SavedLetter>> mine;  // title, where it went
    try {
      for (int i = 0; i < 12; ++i) {
        const std::string title = who + " " + std::to_string(i);
        if (i % 4 == 3) {
          // An import through the program, as a user at a shell prompt would.
          fs::path text = fs::temp_directory_path() / (who + "-" + std::to_string(i) + ".txt");
          std::ofstream(text) << title << "\n\nimported by " << who << "\n";
          BinaryRun run = runLettersBinary({"--import", text.string(), "--to", "standard"});
          fs::remove(text);
          if (run.status != 0) ::_exit(97);
        } else if (i % 4 == 2 && !mine.empty()) {
          auto [goneTitle, gone] = mine.front();
          mine.erase(mine.begin());
          deleteLetterFiles(context(), ListedLetter{gone.record, title50(goneTitle), gone.fileStem});
        } else {
          mine.emplace_back(title, saveNew(title, "written by " + who));
        }
      }
    } catch (const RaisedError& e) {
      ::_exit(e.code);
    }
    ::_exit(0);
  };
  pid_t a = machine(machineA, "A"), b = machine(machineB, "B");
  ::close(go[0]);
  ::close(go[1]);  // both start now
  for (pid_t child : {a, b}) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  std::vector<std::string> titles = titlesOnA();
  for (const std::string who : {"A", "B"}) {
    // Saved 0, 1, 4, 5, 8, 9 and deleted the oldest three of them; imported 3, 7, 11.
    for (int i : {5, 8, 9, 3, 7, 11})
      EXPECT_EQ(std::count(titles.begin(), titles.end(), who + " " + std::to_string(i)), 1) << who << " " << i;
  }
  expectSoundOnBoth("changes at the same time");
}

// A program killed in the middle of a save leaves what a crash on a local disk leaves (the
// old letters or the new one, both readable), and its lock goes with it: the other machine's
// next save goes through at once. The same when the first machine's file-system client dies;
// a program that hangs holding the lock costs the other machine box 72 until it is gone.
TEST_F(SharedDriveTest, AKilledProgramOrClientLeavesTheOtherMachineWorking) {
  writeNumberedLibrary(2);
  fs::copy(dir / "A", machineA / "A", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  lockPatienceSeconds() = 5.0;
  for (long killAfter : {2L, 6L, 10L, 14L}) {
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
      if (::chdir(machineA.c_str()) != 0) ::_exit(98);
      fileFaults().killAfter = killAfter;
      try {
        saveNew("KILLED AFTER " + std::to_string(killAfter), "k");
      } catch (const RaisedError&) {
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(raisedCode([&] { saveNew("AFTER KILL " + std::to_string(killAfter), "b"); }), 0) << killAfter;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0) << killAfter;
    expectSoundOnBoth("a program killed after file operation " + std::to_string(killAfter));
  }

  // A program that hangs holding the lock: the other machine's saves give up after the
  // patience with 72 and change nothing, and the first save after it is gone goes through.
  int held[2];
  ASSERT_EQ(::pipe(held), 0);
  std::fflush(nullptr);
  pid_t hung = ::fork();
  if (hung == 0) {
    if (::chdir(machineA.c_str()) != 0) ::_exit(98);
    LibraryLock lock;
    if (::write(held[1], "h", 1) != 1) ::_exit(97);
    ::pause();
    ::_exit(0);
  }
  char byte;
  ASSERT_EQ(::read(held[0], &byte, 1), 1);
  ::close(held[0]);
  ::close(held[1]);
  lockPatienceSeconds() = 1.0;
  EXPECT_EQ(raisedCode([&] { saveNew("WHILE IT HANGS", "h"); }), errMediaError);
  ::kill(hung, SIGKILL);
  ASSERT_EQ(::waitpid(hung, nullptr, 0), hung);
  EXPECT_EQ(raisedCode([&] { saveNew("AFTER IT HUNG", "h"); }), 0);
  lockPatienceSeconds() = 5.0;

  // The first machine's client dies while a save there waits for a lock it holds itself.
  std::fflush(nullptr);
  pid_t saver = ::fork();
  if (saver == 0) {
    if (::chdir(machineA.c_str()) != 0) ::_exit(98);
    try {
      for (int i = 0;; ++i) saveNew("LOOPING " + std::to_string(i), "l");
    } catch (...) {
    }
    ::_exit(0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::ifstream pidFile(volume / "run" / "m1.pid");
  pid_t client = 0;
  pidFile >> client;
  ASSERT_GT(client, 0);
  ::kill(client, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(saver, &status, 0), saver);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(raisedCode([&] { saveNew("AFTER THE CLIENT DIED", "b"); }), 0);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  // What an interrupted save may leave, as after a crash on a local disk, and nothing else.
  fs::current_path(machineB);
  BinaryRun run = runLettersBinary({"--check"});
  std::vector<std::string> lines = outputLines(run.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(" personal letters: "), std::string::npos) << "the last line says what was found";
  lines.pop_back();
  for (const std::string& line : lines) {
    bool trace = line.find("is named by no index record") != std::string::npos ||
                 line.find("is left from an interrupted save") != std::string::npos;
    EXPECT_TRUE(trace) << line;
  }
}

}  // namespace

namespace {

// --check reads what a change would read: right after the other machine's deletion (the first
// of a fresh package, which also creates the lock file) it finds the package sound, never a
// letter file missing or counters that disagree with a list its client still remembers.
TEST_F(SharedDriveTest, CheckRightAfterTheOtherMachinesFirstDeletionFindsNothing) {
  writeNumberedLibrary(3);
  for (int round = 1; round <= 6; ++round) {
    const std::string name = "fresh-" + std::to_string(round);
    const fs::path onA = volume / "m1" / name, onB = volume / "m2" / name;
    fs::copy(dir, onA, fs::copy_options::recursive);
    ASSERT_FALSE(fs::exists(onA / "A" / std::string(lockFileName)));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    fs::current_path(onB);
    BinaryRun before = runLettersBinary({"--check"});  // this machine's client now knows the library
    ASSERT_EQ(before.status, 0) << before.out << before.err;

    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
      int code = 0;
      if (::chdir(onA.c_str()) != 0) ::_exit(99);
      try {
        deleteLetterFiles(context(), shown(1));
      } catch (const RaisedError& e) {
        code = e.code;
      }
      ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;

    BinaryRun after = runLettersBinary({"--check"});
    EXPECT_EQ(after.status, 0) << "round " << round << ":\n" << after.out << after.err;
    EXPECT_EQ(after.out.substr(0, 12), "2 standard a") << "round " << round << ":\n" << after.out;
    fs::current_path(machineB);
  }
}

}  // namespace
