// Record files: drive mapping, records past the end, case-insensitive names, and the errno
// codes the error handler receives.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>

#include "platform/files/errors.h"
#include "platform/files/record_file.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {
// Gives the code carried by a RaisedError, or 0 when the operation returns normally, so 0 stands
// for success in the checks below. An exception of another type passes through and fails the test.
int codeOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RaisedError& e) {
    return e.code;
  }
  return 0;
}

class RecordFileTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    // Only these two drives exist, A in upper case and b in lower case, so B: has to be matched
    // without regard to case and C: has no directory.
    fs::create_directories(dir / "A");
    fs::create_directories(dir / "b");
  }
};
}  // namespace

TEST_F(RecordFileTest, RecordsPastTheEndReadAsZeroAndPutExtends) {
  RecordFile f = openRecordFile("A:data.dat", 5);
  EXPECT_TRUE(exists("A/data.dat"));
  EXPECT_EQ(getRecord(f, 3), std::string(5, '\0'));
  putRecord(f, 3, "abc");
  // Record 3 ends at byte 3 * 5 = 15, so the three characters given were filled up to a whole
  // record.
  EXPECT_EQ(fileLength(f), 15);
  // Uncut, the 6 and 7 would run into record 2, whose five zero bytes are checked below.
  putRecord(f, 1, "1234567");  // cut to the record length
  closeRecordFile(f);
  EXPECT_EQ(readFile("A/data.dat"), std::string("12345") + std::string(5, '\0') + "abc" + std::string(2, '\0'));

  writeFile("A/part.dat", "abcdefg");  // the second record is only partly there
  RecordFile p = openRecordFile("A:part.dat", 5);
  // Record 2 starts at byte 5, where only f and g remain; the missing three bytes read as zeros.
  EXPECT_EQ(getRecord(p, 2), std::string("fg") + std::string(3, '\0'));
  EXPECT_EQ(getRecord(p, 1), "abcde");
  closeRecordFile(p);
}

TEST_F(RecordFileTest, NamesMatchWithoutCaseAndNewFilesKeepTheGivenSpelling) {
  writeFile("A/Srch.DAT", "xy");
  RecordFile f = openRecordFile("A:srch.dat", 2);
  EXPECT_EQ(f.hostPath, "A/Srch.DAT");
  EXPECT_EQ(getRecord(f, 1), "xy");
  closeRecordFile(f);
  EXPECT_FALSE(exists("A/srch.dat"));

  RecordFile n = openRecordFile("B:New.Let", 4);  // drive B is the directory b
  closeRecordFile(n);
  EXPECT_TRUE(exists("b/New.Let"));

  writeFile("Init.Dat", "x");  // no prefix: the package directory
  EXPECT_TRUE(fileExists("INIT.DAT"));
  std::string bytes;
  EXPECT_TRUE(readWholeFile("init.dat", bytes, 100));
  EXPECT_EQ(bytes, "x");
}

TEST_F(RecordFileTest, BadOrMissingDrivesAreNotReadyAndNamesCannotLeaveTheDrive) {
  // Lies one level above drive A, so ../secret names a real file there and the refusals below
  // cannot come from its mere absence.
  writeFile("secret", "s");
  struct Case {
    std::string path;
    int code;
  };
  // A prefix that leads to no drive directory gives 71; a name that is empty, a dot name or holds
  // a slash gives 53, with or without a prefix.
  for (const Case& c : std::initializer_list<Case>{{"C:x.dat", 71},
                                                   {"1:x.dat", 71},
                                                   {"/:x.dat", 71},
                                                   {".:x.dat", 71},
                                                   {std::string("\x01:x.dat"), 71},
                                                   {"A:../secret", 53},
                                                   {"A:sub/x", 53},
                                                   {"A:..", 53},
                                                   {"A:.", 53},
                                                   {"A:", 53},
                                                   {"../secret", 53},
                                                   {"/etc/passwd", 53}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(codeOf([&] { openRecordFile(c.path, 10); }), c.code);
    EXPECT_EQ(codeOf([&] { deleteFile(c.path); }), c.code);
    // Unlike opening and deleting, these two queries answer false and raise nothing; a raised
    // error here would end the test.
    EXPECT_FALSE(fileExists(c.path));
    std::string bytes;
    EXPECT_FALSE(readWholeFile(c.path, bytes, 100));
  }
  // The failed open must not have created the missing drive's directory.
  EXPECT_FALSE(exists("C"));
  EXPECT_TRUE(exists("secret"));
}

TEST_F(RecordFileTest, ErrnoOfAFailingOperationGivesItsCode) {
  struct Case {
    int err;
    int code;
  };
  for (Case c : {Case{ENOSPC, 61}, Case{EDQUOT, 61}, Case{EROFS, 70}, Case{EACCES, 70},
                 Case{EPERM, 70}, Case{EIO, 72}, Case{ENOENT, 53}, Case{EBUSY, 70},
                 Case{EISDIR, 53}, Case{ESPIPE, 53}, Case{EEXIST, 53}, Case{ESTALE, 71},
                 Case{EOVERFLOW, 72}, Case{ENOMEM, 72}}) {
    SCOPED_TRACE(c.err);
    // Assigned afresh for each case, which starts the operation count again; the third operation
    // fails with the case's errno.
    fileFaults() = FileFaults{3, c.err, -1, 0};  // open, get, then the put fails
    RecordFile f = openRecordFile("A:f.dat", 4);
    getRecord(f, 1);
    EXPECT_EQ(codeOf([&] { putRecord(f, 1, "abcd"); }), c.code);
    EXPECT_EQ(fileFaults().operations, 3);
    // This also keeps the next case valid, since f.dat stays on the drive and is opened again.
    EXPECT_EQ(fileLength(f), 0);  // the failed put wrote nothing
    closeRecordFile(f);
  }
}

TEST_F(RecordFileTest, DeletingOrRenamingAMissingFileIsFileNotFound) {
  EXPECT_EQ(codeOf([] { deleteFile("A:none.dat"); }), errFileNotFound);
  EXPECT_EQ(codeOf([] { renameFile("A:none.dat", "A:other.dat"); }), errFileNotFound);
  writeFile("A/OLD.LET", "o");
  writeFile("A/FI2.LET", "n");
  renameFile("A:fi2.let", "A:old.let");  // replaces the existing file, whatever its case
  // The replaced file keeps its spelling on disk, OLD.LET, although the call named old.let.
  EXPECT_EQ(readFile("A/OLD.LET"), "n");
  EXPECT_FALSE(exists("A/FI2.LET"));
}

TEST_F(RecordFileTest, CreateNewRefusesAnExistingNameAndAPlantedLink) {
  writeFile("A/FI2.LET", "old");
  // Any nonzero code will do; what matters is that the old contents survive the attempt.
  EXPECT_NE(codeOf([] { createNewRecordFile("A:FI2.LET", 62); }), 0);
  EXPECT_EQ(readFile("A/FI2.LET"), "old");

  writeFile("target", "keep");
  // The link's target exists, so a create that followed the link would open target and could
  // overwrite it.
  ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "A" / "NEW.LET").c_str()), 0);
  EXPECT_NE(codeOf([] { createNewRecordFile("A:NEW.LET", 62); }), 0);
  EXPECT_EQ(readFile("target"), "keep");

  RecordFile f = createNewRecordFile("A:FRESH.LET", 3);
  putRecord(f, 1, "abc");
  syncRecordFile(f);
  closeRecordFile(f);
  syncDrive("A:FRESH.LET");
  struct stat st{};
  ASSERT_EQ(::stat((dir / "A" / "FRESH.LET").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(readFile("A/FRESH.LET"), "abc");
}

TEST_F(RecordFileTest, KillAfterEndsTheProcessRightAfterTheOperation) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opening is operation 1 and the first put operation 2, so the kill comes before the second
    // put. If it never came, _exit would end the child normally and the WIFSIGNALED check would
    // fail.
    fileFaults() = FileFaults{-1, 0, 2, 0};
    RecordFile f = openRecordFile("A:k.dat", 2);
    putRecord(f, 1, "ok");
    putRecord(f, 2, "no");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  // SIGKILL lets the process flush nothing, so the first record must already have been handed to
  // the system when putRecord finished.
  EXPECT_EQ(readFile("A/k.dat"), "ok");
}

TEST(RecordFields, TextIsPaddedOrCutAndIntegersAreLittleEndian) {
  // Text fields are filled with spaces, whereas a short record is filled with zero bytes.
  EXPECT_EQ(textField("ab", 4), "ab  ");
  EXPECT_EQ(textField("abcdef", 4), "abcd");
  std::string r(4, '\0');
  // -2 is 0xFFFE, so FE goes to offset 1 and FF to offset 2, leaving the bytes on either side
  // zero.
  setInt16(r, 1, -2);
  // The explicit length is needed because the expected text begins with a zero byte, which would
  // otherwise end it at once.
  EXPECT_EQ(r, std::string("\0\xFE\xFF\0", 4));
  EXPECT_EQ(getInt16(r, 1), -2);
  setInt16(r, 0, 0x1234);
  EXPECT_EQ(r.substr(0, 2), "\x34\x12");
}
