// F5 on the letter list in the real program and a real terminal, on the demo package's
// PAYMENT REMINDER under a fixed clock: the questions, {{DATE}} in the user's locale, the
// filled letter saved with F8 as a personal letter, and the form as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/locales.h"

namespace {

constexpr char P = paragraphMark;
// libfaketime as Debian installs it, under the machine's multiarch directory; empty without it.
std::string fakeTimeLibrary() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/usr/lib", ec)) {
    const std::filesystem::path library = e.path() / "faketime/libfaketime.so.1";
    if (std::filesystem::exists(library, ec)) return library.string();
  }
  return {};
}

class FillInEndToEnd : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    const char* source = std::getenv("LETTERS_SOURCE");
    std::filesystem::path root =
        source ? std::filesystem::path(source) : std::filesystem::path(__FILE__).parent_path().parent_path();
    std::string cmd = "sh '" + (root / "scripts/demo.d/letters.sh").string() + "' '" + dir.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  // The demo's payment reminder filled in for one customer and saved; the letter's first lines.
  std::vector<std::string> fillInReminder(const std::string& locpath, const std::string& locale,
                                          const std::string& title, const std::string& expectedDate) {
    const std::string form = readFile("A/STND1.LET");
    // A program built with AddressSanitizer wants its runtime first among the libraries; the
    // clock's library goes before it, which the sanitizer is told to allow.
    const char* asan = std::getenv("ASAN_OPTIONS");
    E2eRun run(dir, {"LOCPATH=" + locpath, "LC_ALL=" + locale, "TZ=UTC", "LD_PRELOAD=" + fakeTimeLibrary(),
                     "FAKETIME=@2027-03-03 12:00:00", "FAKETIME_DONT_FAKE_MONOTONIC=1",
                     std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"});
    // Each screen must come before the keys for it; once one does not, the rest cannot.
    auto shown = [&](const std::string& text) {
      if (run.waitForText(text)) return true;
      ADD_FAILURE() << "not shown: " << text;
      return false;
    };
    if (!shown("MANAGEMENT MENU")) return {};
    run.keys({"1", "Enter"});
    if (!shown("F5 -FILL IN") || !shown("PAYMENT REMINDER")) return {};
    run.keys({"F5"});
    if (!shown("Type the name of your document and press Enter.")) return {};
    run.text(title);
    run.keys({"Enter"});
    const std::vector<std::pair<std::string, std::string>> answers = {
        {"Name", "Ann Lee"},      {"Street", "12 High Street"},  {"Street 2", ""},   {"Town", "Leeds"},
        {"Postcode", "LS1 4AB"},  {"Salutation", "Dear Ms Lee"}, {"Invoice", "1041"},
        {"Invoice Date", "3 February 2027"}, {"Amount", "1,250.00"}, {"Due Date", "5 March 2027"}};
    for (size_t n = 0; n < answers.size(); ++n) {
      const std::string label = "FIELD " + std::to_string(n + 1) + " OF 10:  " + answers[n].first;
      if (!shown(label)) return {};
      if (n + 1 == answers.size() && !shown("ENTER -FILL IN THE LETTER")) return {};
      if (!answers[n].second.empty()) run.text(answers[n].second);
      run.keys({"Enter"});
    }
    if (!shown(expectedDate) || !shown(" L= 1 C= 1")) return {};
    run.keys({"F8"});
    if (!shown("PERSONAL FORMS/LETTERS") || !shown("Select a form or letter and press Enter.")) return {};
    run.keys({"Escape"});
    if (!shown("MANAGEMENT MENU")) return {};
    run.keys({"Escape"});
    EXPECT_TRUE(run.waitForExit().has_value());

    EXPECT_EQ(readFile("A/STND1.LET"), form);  // the form never changes
    useLibrary(personalLibrary);
    const auto saved = listedLetters();
    useLibrary(standardLibrary);
    std::string stored = title;
    for (char& c : stored) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto it = saved.find(title50(stored));
    if (it == saved.end()) {
      ADD_FAILURE() << "no personal letter " << stored;
      return {};
    }
    std::vector<std::string> lines;
    for (size_t at = 0; at + 73 <= it->second.size() && lines.size() < 11; at += 73)
      lines.push_back(it->second.substr(at, 73));
    return lines;
  }
};

TEST_F(FillInEndToEnd, APersonalLetterFromTheDemosReminderInTwoLocales) {
  SKIP_WITHOUT_E2E();
  if (fakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is missing (Debian faketime)";
  TempLocales locales;
  const std::string de = locales.make("de_DE", "UTF-8");
  const std::string us = locales.make("en_US", "UTF-8");
  if (de.empty() || us.empty()) GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 and en_US.UTF-8";

  const std::vector<std::string> lines = fillInReminder(locales.dir.string(), de, "reminder lee", "3. M\u00e4rz 2027");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       textLine("3. M\x84rz 2027", P),
                       textLine("", P),
                       textLine("Ann Lee", P),
                       textLine("12 High Street", P),
                       textLine("Leeds LS1 4AB", P),  // the empty Street 2 left out
                       textLine("", P),
                       textLine("Dear Ms Lee,", P),
                       textLine("", P),
                       textLine("Our records show that invoice 1041 of 3 February 2027, for the"),
                       textLine("amount of 1,250.00, has not yet been paid. The payment was due on"),
                       textLine("5 March 2027.", P),
                   }));

  // The United States' form of the date.
  const std::vector<std::string> again = fillInReminder(locales.dir.string(), us, "reminder us", "March 3, 2027");
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again[0], textLine("March 3, 2027", P));
}

}  // namespace
