// A plain text from a word processor through the real program: `letters --import` takes its
// curly quotes and dashes as plain ones and says so, and F5 and F6 in the editor then keep its
// address block, salutation, blank lines and signature, refilling only the paragraph.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/run_binary.h"

namespace {

// Follows one letter from a text file on disk to its stored bytes. The import runs as a separate
// command first; its output, its warnings and the letter file it wrote are checked before the
// editor starts. One editor session then opens that letter twice, once for each refill key, with
// the file put back to its imported bytes in between, and the two saved results are compared with
// expected letters that share the same opening and closing lines.
class ImportEndToEnd : public LibraryTest {};

TEST_F(ImportEndToEnd, APlainTextKeepsItsShapeUnderF5AndF6) {
  SKIP_WITHOUT_E2E();
  writeFile("reply.txt",
            "Reply to Mr Smith\u2019s letter\n"
            "\n"
            "Mr J Smith\n"
            "12 High Street\n"
            "Newtown\n"
            "\n"
            "Dear Mr Smith,\n"
            "\n"
            "Thank you for your letter \u2014 it reached us on Monday. We have\n"
            "looked closely into the \u201Cmissing\u201D parcel and found it was sent to\n"
            "your old address.\n"
            "\n"
            "Yours sincerely,\n"
            "Jane Brown\n");
  BinaryRun imported = runLettersBinary({"--import", "reply.txt", "--to", "standard"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out,
            "reply.txt: imported into the standard library as STND1 \"REPLY TO MR SMITH'S LETTER\", 12 lines (title from the file's first line)\n");
  EXPECT_EQ(imported.err,
            "letters: reply.txt: 4 characters the PC character set lacks taken as plain ones (--strict "
            "refuses them): line 1, column 18 \"\u2019\" (U+2019) as \"'\"; line 9, column 27 \"\u2014\" "
            "(U+2014) as \"-\"; line 10, column 25 \"\u201C\" (U+201C) as \"\"\"; line 10, column 33 "
            "\"\u201D\" (U+201D) as \"\"\"\n");

  const std::vector<std::string> head = {
      textLine("Mr J Smith", paragraphMark), textLine("12 High Street", paragraphMark),
      textLine("Newtown", paragraphMark),    textLine("", paragraphMark),
      textLine("Dear Mr Smith,", paragraphMark), textLine("", paragraphMark)};
  // The last line of the text gets no paragraph mark, unlike the short lines before it.
  const std::vector<std::string> tail = {textLine("", paragraphMark), textLine("Yours sincerely,", paragraphMark),
                                         textLine("Jane Brown")};
  // Only the paragraph varies between comparisons, so a refill that touched the address, a blank
  // line or the signature would fail the byte comparison.
  auto letter = [&](const std::vector<std::string>& paragraph) {
    std::vector<std::string> lines = head;
    lines.insert(lines.end(), paragraph.begin(), paragraph.end());
    lines.insert(lines.end(), tail.begin(), tail.end());
    return letterBytes(lines);
  };
  EXPECT_EQ(readFile("A/STND1.LET"),
            letter({textLine("Thank you for your letter - it reached us on Monday. We have"),
                    textLine("looked closely into the \"missing\" parcel and found it was sent to"),
                    textLine("your old address.", paragraphMark)}));

  const std::string importedBytes = readFile("A/STND1.LET");

  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  std::map<std::string, std::string> saved;
  // Each pass has to end at the menu, because the next one starts by choosing 1 there.
  for (const char* key : {"F5", "F6"}) {
    // Without this the F6 pass would start from the lines F5 had already refilled.
    writeFile("A/STND1.LET", importedBytes);
    run.keys({"1", "Enter"});
    ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter.")) << key;
    run.keys({"Enter"});
    ASSERT_TRUE(run.waitForText("Dear Mr Smith,")) << key;
    ASSERT_TRUE(run.waitForText("L= 1")) << key;
    run.keys({key});
    // The frame character pins "address." to the start of a line. Before the refill it stands
    // after "your old", so this wait cannot succeed on the old screen.
    ASSERT_TRUE(run.waitForText("\u2551 address.")) << key;
    run.keys({"F8"});
    ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter.")) << key;
    run.keys({"Escape"});
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU")) << key;
    saved[key] = readFile("A/STND1.LET");
  }
  // F5 refills the paragraph alone; F6 also widens its first two lines to column 72.
  EXPECT_EQ(saved["F5"], letter({textLine("Thank you for your letter - it reached us on Monday. We have looked"),
                                  textLine("closely into the \"missing\" parcel and found it was sent to your old"),
                                  textLine("address.", paragraphMark)}));
  // Both full lines have 67 characters after the refill, and five gaps doubled from the left make
  // 72. The last line stays as it is.
  EXPECT_EQ(saved["F6"],
            letter({textLine("Thank  you  for  your  letter  - it reached us on Monday. We have looked"),
                    textLine("closely  into  the  \"missing\"  parcel  and found it was sent to your old"),
                    textLine("address.", paragraphMark)}));
  EXPECT_TRUE(checkLibrary(context()).empty());
  run.keys({"Escape"});
  EXPECT_TRUE(run.waitForExit().has_value());
}

}  // namespace
