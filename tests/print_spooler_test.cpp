// The spooler script on its own, with a stand-in lp: it stops at once on the signals a user
// or a service manager sends, idle or handing a job over (and keeps that job), puts the
// package's LPT1 back as it found it, logs in the package, and gives its FIFO the package
// directory's group and permissions.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "support/fixture.h"
#include "support/spooler.h"

namespace {

namespace fs = std::filesystem;

class SpoolerScriptTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    fs::create_directories(dir / "tmp");
  }
  void TearDown() override {
    spooler.reset();
    PackageTest::TearDown();
  }

  // A stand-in lp with the given body; it notes that it started.
  void standInLp(const std::string& body) {
    writeFile("bin/lp", "#!/bin/sh\n: >\"$LP_STARTED\"\n" + body);
    ::chmod((dir / "bin/lp").c_str(), 0755);
  }

  void start(const std::vector<std::string>& arguments = {}) {
    const char* path = std::getenv("PATH");
    std::vector<std::string> args = arguments;
    args.push_back(dir.string());
    spooler = std::make_unique<SpoolerRun>(
        dir, args,
        std::vector<std::string>{"PATH=" + (dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"),
                                 "TMPDIR=" + (dir / "tmp").string(), "LP_STARTED=" + (dir / "lp-started").string()},
        dir / "spooler.log");
  }

  bool waitFor(const std::string& name) {
    for (int i = 0; i < 300; ++i) {
      if (exists(name)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::vector<fs::path> unprinted() const {
    std::vector<fs::path> files;
    if (fs::is_directory(dir / "unprinted"))
      for (const auto& e : fs::directory_iterator(dir / "unprinted")) files.push_back(e.path());
    return files;
  }

  std::unique_ptr<SpoolerRun> spooler;
};

const std::string job = "\r\n\r\n\r\nDear Sir \x82\xc9\xcd\xbb\r\n" + std::string(35, ' ') + "Page  1 \f\f";

TEST_F(SpoolerScriptTest, SignalsStopItAtOnceLeavingLpt1AsItWasAndAnUnsentJob) {
  // An lp that never finishes: a print server that does not answer.
  standInLp("exec sleep 60\n");
  struct Case {
    int signal;
    bool handing;
    bool plainLpt1;  // LPT1 was a plain file, which the spooler moved aside
  };
  for (Case c : {Case{SIGTERM, false, false}, Case{SIGINT, false, true}, Case{SIGHUP, false, false},
                 Case{SIGTERM, true, true}, Case{SIGINT, true, false}, Case{SIGHUP, true, false}}) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.handing ? ", handing a job to lp" : ", idle") +
                 (c.plainLpt1 ? ", LPT1 a plain file" : ""));
    fs::remove_all(dir / "unprinted");
    fs::remove(dir / "lp-started");
    fs::remove(dir / "LPT1");
    fs::remove(dir / "letters-print-spooler.log");
    if (c.plainLpt1) writeFile("LPT1", "earlier jobs");
    start();
    ASSERT_TRUE(spooler->ready);
    if (c.handing) {
      ASSERT_TRUE(sendPrintJob(dir, job));
      ASSERT_TRUE(waitFor("lp-started"));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    auto sent = std::chrono::steady_clock::now();
    spooler->signal(c.signal);
    EXPECT_EQ(spooler->waitForExit(2000), 128 + c.signal);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(200));
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "its temporary files are gone";
    if (c.plainLpt1) {
      EXPECT_EQ(readFile("LPT1"), "earlier jobs") << "the plain LPT1 is back";
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "LPT1"))) << "no FIFO left for the program";
    }
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find("LPT1.saved"), std::string::npos);
    std::vector<fs::path> kept = unprinted();
    if (c.handing) {
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(readFile("unprinted/" + kept[0].filename().string()), job);
      // Said in the package's log, and on standard error, which is no terminal here.
      EXPECT_NE(readFile("spooler.log").find(kept[0].filename().string()), std::string::npos);
      EXPECT_NE(readFile("letters-print-spooler.log").find(kept[0].filename().string()), std::string::npos);
    } else {
      EXPECT_TRUE(kept.empty());
    }
  }
}

// Stopped just as it goes back to reading after a job, the script leaves nobody reading
// LPT1: a reader left running would take the next job, sent to the next spooler, into a
// file that is gone. The moment lasts microseconds, so the stop comes many times, a little
// later each time after the script reports the job it kept.
TEST_F(SpoolerScriptTest, StoppedAsItStartsReadingAgainItLeavesNoReaderOfTheFifo) {
  standInLp("exit 1\n");
  // A FIFO from before, which the spooler leaves in place when it stops: a reader of it left
  // behind would answer a writer's open.
  ASSERT_EQ(::mkfifo((dir / "LPT1").c_str(), 0600), 0);
  for (int attempt = 0; attempt < 80; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt + 1));
    start();
    ASSERT_TRUE(spooler->ready);
    size_t before = unprinted().size();
    ASSERT_TRUE(sendPrintJob(dir, job));
    auto reported = [&] {
      return unprinted().size() > before && readFile("spooler.log").find(unprinted().back().string()) != std::string::npos;
    };
    for (int i = 0; i < 20000 && !reported(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_TRUE(reported()) << readFile("spooler.log");
    std::this_thread::sleep_for(std::chrono::microseconds(50 * attempt));
    spooler->signalGroup(SIGTERM);
    ASSERT_EQ(spooler->waitForExit(2000), 128 + SIGTERM);
    // Opening without waiting finds a reader if there is one.
    int fd = ::open((dir / "LPT1").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    int error = errno;
    if (fd >= 0) ::close(fd);  // the reader left behind reads the end of a job and ends
    ASSERT_LT(fd, 0) << "a reader of LPT1 outlived the spooler";
    EXPECT_EQ(error, ENXIO);
    spooler.reset();
  }
}

TEST_F(SpoolerScriptTest, TheFifoTakesThePackageDirectorysGroupAndPermissions) {
  standInLp("exit 0\n");
  // Another group than the test's own where it may give one (as root), else its own.
  const gid_t group = ::geteuid() == 0 ? 4321 : ::getegid();
  struct Case {
    const char* name;
    mode_t dirMode;
    bool oldFifo;  // an LPT1 FIFO made by an earlier spooler, for the owner alone
    mode_t fifoMode;
  };
  for (Case c : {Case{"a package shared by a group", 02770, false, 0660},
                 Case{"an earlier FIFO for the owner alone", 0775, true, 0664},
                 Case{"a private package", 0700, false, 0600}}) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "LPT1");
    if (c.oldFifo) {
      ASSERT_EQ(::mkfifo((dir / "LPT1").c_str(), 0600), 0);
    }
    ASSERT_EQ(::chown(dir.c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(::chmod(dir.c_str(), c.dirMode), 0);
    start();
    ASSERT_TRUE(spooler->ready);
    struct stat st{};
    ASSERT_EQ(::stat((dir / "LPT1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.fifoMode);
    EXPECT_EQ(st.st_gid, group);
    spooler.reset();
  }
  ::chmod(dir.c_str(), 0700);
}

}  // namespace
