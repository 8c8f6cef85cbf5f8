// The wastebasket: a deleted letter is kept in deleted/ and --undelete brings it back exactly,
// under its title or a free "TITLE (RECOVERED)"; a kill at any step of bringing it back leaves
// it listed or in the wastebasket; --purge empties only what is older; the real program's
// note after a deletion names a command that works as printed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "library/library_files.h"
#include "library/wastebasket.h"
#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;

// What a command wrote on its two streams.
struct Said {
  int status = 0;
  std::string out, err;
};
template <class Run>
Said said(Run run) {
  char* outText = nullptr;
  char* errText = nullptr;
  size_t outSize = 0, errSize = 0;
  std::FILE* out = ::open_memstream(&outText, &outSize);
  std::FILE* err = ::open_memstream(&errText, &errSize);
  Said s;
  s.status = run(out, err);
  std::fclose(out);
  std::fclose(err);
  s.out.assign(outText, outSize);
  s.err.assign(errText, errSize);
  std::free(outText);
  std::free(errText);
  return s;
}

class WastebasketTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    writeLibrary({{"PAYMENT REMINDER", {textLine("Dear customer,", 13), textLine(""), textLine("please pay.", 13)}},
                  {"HOLIDAY ROTA", {textLine("Rota")}}});
    reminder = listedLetters().at(title50("PAYMENT REMINDER"));
  }
  // Deletes the letter of that title wherever it stands now, as the list does.
  void deleteReminder() {
    const std::string index = readFile(drive() + context().indexFileName);
    for (size_t at = 0; at + indexRecordLength <= index.size(); at += indexRecordLength) {
      IndexRecord r = decodeIndexRecord(index.substr(at, indexRecordLength));
      if (r.title == title50("PAYMENT REMINDER")) {
        deleteLetterFiles(context(), ListedLetter{static_cast<int>(at / indexRecordLength) + 1, r.title, r.fileStem});
        return;
      }
    }
    FAIL() << "no PAYMENT REMINDER listed";
  }
  std::vector<std::string> wastebasket() const {
    std::vector<std::string> names;
    if (fs::is_directory(dir / "deleted"))
      for (const auto& e : fs::directory_iterator(dir / "deleted")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  Said undelete(const std::optional<std::string>& title) {
    return said([&](std::FILE* out, std::FILE* err) { return undeleteLetters(title, out, err); });
  }
  std::string reminder;  // the letter file's bytes
};

TEST_F(WastebasketTest, ADeletedLetterIsListedAndComesBackExactlyUnderItsTitleOrRecovered) {
  deleteReminder();
  ASSERT_EQ(listedLetters().count(title50("PAYMENT REMINDER")), 0u);
  ASSERT_EQ(wastebasket().size(), 1u);
  EXPECT_TRUE(wastebasket()[0].ends_with("-PAYMENT-REMINDER.txt")) << wastebasket()[0];

  Said listing = undelete(std::nullopt);
  EXPECT_EQ(listing.status, 0);
  EXPECT_NE(listing.out.find("\tstandard\tPAYMENT REMINDER\t3 lines\n"), std::string::npos) << listing.out;
  // The hint names the command as it works for a title with blanks: in quotes.
  EXPECT_NE(listing.out.find(" --undelete 'TITLE'\n"), std::string::npos) << listing.out;

  // Small letters name it too; it comes back byte for byte and leaves the wastebasket.
  Said back = undelete(std::string("payment reminder"));
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(listedLetters().at(title50("PAYMENT REMINDER")), reminder);
  EXPECT_EQ(wastebasket(), std::vector<std::string>{});
  EXPECT_EQ(checkLibrary(context(), CheckDepth::traces), std::vector<std::string>{});

  // Deleted again while a new letter took its title: it comes back beside that one.
  deleteReminder();
  saveNew("PAYMENT REMINDER", "A new reminder");
  back = undelete(std::string("PAYMENT REMINDER"));
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_NE(back.out.find("\"PAYMENT REMINDER (RECOVERED)\""), std::string::npos) << back.out;
  EXPECT_EQ(listedLetters().at(title50("PAYMENT REMINDER (RECOVERED)")), reminder);
  EXPECT_EQ(listedLetters().at(title50("PAYMENT REMINDER")), letterBytes({textLine("A new reminder")}));

  Said none = undelete(std::string("PAYMENT REMINDER"));
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no letter titled \"PAYMENT REMINDER\" is in the wastebasket"), std::string::npos) << none.err;
}

// Killed after any file operation of --undelete, the letter is listed or still in the
// wastebasket; the next --undelete ends with it listed once.
TEST_F(WastebasketTest, AKillAtAnyStepOfBringingBackLosesNothingAndDuplicatesNothing) {
  long kills = 0;
  for (long n = 1;; ++n) {
    for (const char* d : {"A", "B", "deleted"}) fs::remove_all(dir / d);
    makePackage();
    writeLibrary({{"PAYMENT REMINDER", {textLine("Dear customer,", 13), textLine(""), textLine("please pay.", 13)}},
                  {"HOLIDAY ROTA", {textLine("Rota")}}});
    deleteReminder();
    int status = statusKilledAfter(n, [&] { return undeleteLetters(std::string("PAYMENT REMINDER"), stdout, stderr); });
    ASSERT_NE(status, -1);
    const std::string when = "killed after operation " + std::to_string(n);
    bool listed = listedLetters().count(title50("PAYMENT REMINDER")) == 1;
    EXPECT_TRUE(listed || wastebasket().size() == 1) << when;
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << when;
      break;
    }
    ++kills;
    if (!wastebasket().empty()) {
      EXPECT_EQ(undelete(std::string("PAYMENT REMINDER")).status, 0) << when;
    }
    EXPECT_EQ(listedLetters().at(title50("PAYMENT REMINDER")), reminder) << when;
    EXPECT_EQ(listedLetters().size(), 2u) << when;
    EXPECT_EQ(wastebasket(), std::vector<std::string>{}) << when;
    ASSERT_LT(n, 100) << "never finished";
  }
  EXPECT_GT(kills, 4);
}

TEST_F(WastebasketTest, PurgeRemovesOnlyWhatIsOlderAndNamesAreSafeWhateverTheTitle) {
  const std::time_t now = std::time(nullptr);
  IndexRecord odd;
  odd.title = title50("../A/B: \"X\"  *");
  odd.fileStem = makeStem(context().letterStem, 1);
  const std::string path = letterFileName(context(), odd.fileStem);
  std::string old = keepInWastebasket(context(), odd, path, now - 40 * 86400);
  std::string recent = keepInWastebasket(context(), odd, path, now - 10 * 86400);
  std::string again = keepInWastebasket(context(), odd, path, now - 10 * 86400);
  EXPECT_EQ(fs::path(old).parent_path(), dir / "deleted");
  EXPECT_TRUE(old.ends_with("-A-B-X.txt")) << old;
  EXPECT_TRUE(again.ends_with("-A-B-X-2.txt")) << again;

  Said purged = said([](std::FILE* out, std::FILE* err) { return purgeWastebasket(30, out, err); });
  EXPECT_EQ(purged.status, 0) << purged.err;
  EXPECT_EQ(purged.out, "1 letter deleted more than 30 days ago removed from the wastebasket\n");
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(recent) && fs::exists(again));
  EXPECT_EQ(said([](std::FILE* out, std::FILE* err) { return purgeWastebasket(0, out, err); }).status, 0);
  EXPECT_EQ(wastebasket(), std::vector<std::string>{});
}

// The real program: the list's note after a deletion, typed at a shell prompt as it stands,
// brings the letter back.
TEST_F(WastebasketTest, TheNoteAfterADeletionNamesACommandThatWorksAsPrinted) {
  SKIP_WITHOUT_E2E();
  {
    E2eRun run(dir);
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    run.keys({"1", "Enter"});
    ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
    run.keys({"F10"});
    ASSERT_TRUE(run.waitForText("Delete \"PAYMENT REMINDER\"?"));
    run.keys({"y", "Enter"});
    ASSERT_TRUE(run.waitForText("KEPT IN THE WASTEBASKET"));
    std::string command = run.row(25);
    command = command.substr(command.find_first_not_of(' '));
    command.erase(command.find_last_not_of(' ') + 1);
    EXPECT_TRUE(command.ends_with(" --undelete 'PAYMENT REMINDER'")) << command;
    run.keys({"Down"});
    ASSERT_TRUE(run.waitForTextGone("KEPT IN THE WASTEBASKET"));
    run.keys({"Escape"});
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    run.keys({"Escape"});
    EXPECT_TRUE(run.waitForExit().has_value());
    ASSERT_EQ(listedLetters().count(title50("PAYMENT REMINDER")), 0u);
    ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
  }
  EXPECT_EQ(listedLetters().at(title50("PAYMENT REMINDER")), reminder);
  EXPECT_EQ(wastebasket(), std::vector<std::string>{});
}

}  // namespace
