// letters --merge (merge/merge_command.h): the options read, the batch merged and checked,
// then written as PDF or text files, or sent to the print queue.
#include "merge/merge_command.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "app/program.h"
#include "library/import_export.h"
#include "library/letter_text.h"
#include "library/library_files.h"
#include "merge/merge_batch.h"
#include "platform/files/record_file.h"
#include "platform/text/printable_text.h"
#include "print/page_layout.h"
#include "print/letter_pdf.h"
#include "print/print_helper.h"
#include "print/print_queue.h"
#include "print/printed_pages.h"

namespace {

// The value none means that no output option has been read yet; setOutput relies on it to notice a
// second one, and mergeOption refuses a request that still holds it after the last argument.
enum class Output { none, check, pdf, pdfEach, text, print };

// The command line as read. mergeOption fills it and checks the combinations before any file is
// opened, so the functions below can take a consistent request for granted.
struct MergeRequest {
  // Both libraries are searched unless the first argument names one of them.
  std::vector<int> kinds{standardLibrary, personalLibrary};
  std::string selector;
  std::string data;
  // Handed to mergeBatch as it stands; the defaults merge every row and take plain equivalents.
  MergeOptions options;
  Output output = Output::none;
  std::string target;        // -o
  std::string nameTemplate;  // --name
  bool jobsEach = false;
};

// The most printer output the print helper takes for one PDF or job.
constexpr size_t helperInputLimit = 64 * 1024 * 1024;

// Returns the exit status 2 itself, so that a caller can write "return usage(...)" at the point of
// the error.
int usage(std::FILE* err, const std::string& why) {
  std::fprintf(err, "letters: %s\n", why.c_str());
  std::fputs("Usage: letters --merge [standard|personal] TITLE|STEM --data FILE [--rows A-B]\n"
             "         [--delimiter comma|semicolon|tab] [--encoding NAME] [--strict]\n"
             "         --check | --pdf -o FILE|- | --pdf-each -o DIR [--name TEMPLATE]\n"
             "         | --text -o DIR [--name TEMPLATE] | --print [--jobs each]\n"
             "See letters --help and letters(1).\n",
             err);
  return 2;
}

std::string trimmedTitle(const std::string& stored) {
  std::string title = printedText(stored);
  title.erase(title.find_last_not_of(' ') + 1);
  return title.empty() ? "letter" : title;
}

// The letter's lines as text, each trimmed, up to its last line.
std::string plainLetter(const FilledLetter& filled) {
  std::string out;
  for (int n = 1; n <= filled.lines; ++n) {
    const std::string& line = filled.letter.line(n);
    // A line that starts a new page is shown as a ruled marker; whatever else it holds is not
    // printed.
    if (isTopOfPage(line)) {
      out += std::string(20, '-') + " new page " + std::string(20, '-') + "\n";
      continue;
    }
    std::string text = printedText(line.substr(0, textColumns));
    text.erase(text.find_last_not_of(' ') + 1);
    out += text + "\n";
  }
  return out;
}

// The normalised name of a UTF-8 column or field name.
std::string keyOf(std::string_view utf8) {
  // Template fields and column names both pass through here before they are compared, so
  // differences that the conversion and normaliseFieldName remove do not matter. The count and the
  // place of a bad character are needed by the call but not used.
  std::string key;
  int plain = 0, column = 0;
  char32_t bad = 0;
  valueInCodePage(utf8, false, key, plain, column, bad);
  return normaliseFieldName(key);
}

// A file's name from the template, the row's own values in it (UTF-8 as the list has them);
// false with the field that is no column. Characters a name cannot hold become "_".
bool fileNameFor(const std::string& pattern, const std::vector<std::string>& columns, const MergedLetter& letter,
                 std::string& name, std::string& lacking) {
  // fileNames passes the row's number in as `name`; it is dropped here and put back by the caller
  // if the template yields nothing.
  name.clear();
  size_t at = 0;
  while (at < pattern.size()) {
    size_t open = pattern.find("{{", at);
    size_t close = open == std::string::npos ? std::string::npos : pattern.find("}}", open + 2);
    // Without a closing "}}" the rest of the pattern, braces included, is taken literally and the
    // scan ends.
    if (close == std::string::npos) {
      name += pattern.substr(at);
      break;
    }
    name += pattern.substr(at, open - at);
    std::string inside = pattern.substr(open + 2, close - open - 2);
    std::string fallback;
    // The first bar parts the field from its fallback: "{{Company|none}}" looks up "Company" and
    // gives "none" when the row's value is blank. A later bar belongs to the fallback text.
    size_t bar = inside.find('|');
    if (bar != std::string::npos) {
      fallback = inside.substr(bar + 1);
      inside.resize(bar);
    }
    const std::string key = keyOf(inside);
    std::string value;
    bool found = false;
    for (size_t k = 0; k < columns.size(); ++k)
      if (keyOf(columns[k]) == key) {
        // The search stops at the first match, so of two columns with one name the first counts,
        // as it does in the letters. A short row has no value at this index; the value then stays
        // empty and the fallback applies.
        found = true;
        if (k < letter.utf8Values.size()) value = letter.utf8Values[k];
        break;
      }
    // ROW is tried after the columns, so a list with a ROW column of its own keeps its own values.
    if (!found && key == "ROW") {
      found = true;
      value = std::to_string(letter.row);
    }
    if (!found) {
      lacking = inside;
      return false;
    }
    // A value of blanks, tabs and line ends counts as empty here, so it cannot produce a name that
    // looks blank.
    if (value.find_first_not_of(" \t\n") == std::string::npos) value = fallback;
    name += value;
    // The scan goes on in the pattern, not in the inserted value, so braces inside a row's value
    // are never expanded.
    at = close + 2;
  }
  // Done on the finished name, so a slash is replaced whether it came from a value or from the
  // template: "A/B" becomes "A_B", and a template cannot reach into another directory.
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 32 || c == '/' || c == '\\' || c == 127) c = '_';
  size_t from = name.find_first_not_of(' ');
  name = from == std::string::npos ? "" : name.substr(from);
  name.erase(name.find_last_not_of(' ') + 1);
  // A leading dot would hide the file, and "." or ".." would name a directory; ".." becomes "_.".
  if (!name.empty() && name[0] == '.') name[0] = '_';
  // The limit is in bytes, so the cut must not split a UTF-8 character. name[cut] is the first
  // byte dropped; while it is a continuation byte the cut moves back. With a two-byte character at
  // 119 and 120 the cut goes to 119 and the whole character is left out.
  if (name.size() > 120) {
    size_t cut = 120;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return true;
}

// The row number as a name, as wide as the last row's, so that the files sort in order.
std::string rowName(int row, int lastRow) {
  // Row 7 of a batch that ends at row 120 becomes "007".
  std::string digits = std::to_string(row);
  size_t width = std::to_string(lastRow).size();
  // The widths are unsigned, so the comparison comes before the subtraction; a number wider than
  // the last row's gets no zeros.
  return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

// Writes a new file: created, never over one that is there; false with the reason.
bool writeNewFile(const std::string& path, const std::string& bytes, std::string& why) {
  // O_EXCL makes the test and the creation one step. fileNames has looked already, but a file that
  // appears between that look and this call must still not be overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // Interrupted by a signal before anything was written: the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The reason is taken before close and unlink, since either may change errno. The partial
      // file is removed, so a failed write does not leave half a letter under a finished name.
      why = std::strerror(errno);
      ::close(fd);
      ::unlink(path.c_str());
      return false;
    }
    // A write may take fewer bytes than it was given; the next round goes on from here.
    done += static_cast<size_t>(n);
  }
  // Some errors, a full disk among them on certain file systems, show up no earlier than fsync or
  // close, so success is reported after both.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    why = std::strerror(errno);
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

// One line from the helper's socket within `patience`; empty when none came.
std::string helperLine(int fd, std::chrono::seconds patience) {
  std::string line;
  // Fixed once for the whole line, so a helper that sends a byte now and then cannot stretch the
  // wait.
  auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    char c;
    // One byte at a time, so nothing after the line end is taken from the socket: the next call
    // finds the next answer whole.
    ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    if (n == 1) {
      if (c == '\n') return line;
      line += c;
      continue;
    }
    // The other end closed or failed. What has arrived is returned even without its line end,
    // because it may still hold the reason.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return line;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // On a timeout a half-received line is dropped, and the caller sees the same empty answer as
    // for silence.
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
}

// One job on the print queue through the print helper; false with the print server's reason.
bool sendJob(const PrinterSetting& setting, const std::string& title, const std::string& output, std::string& why) {
  PrintHelper helper;
  if (!startPrintHelper({"--queue", setting.queue, "--title", title, "--font", setting.font}, helper, why))
    return false;
  // Writing to a pipe whose reader has ended raises SIGPIPE, which by default would kill this
  // program. Ignored, it turns into a failed write that the loop below can report. The setting
  // holds for the whole process, so the old one is put back at the end.
  struct sigaction ignore{}, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  // Compares the start of a helper's line with the expected word and fills `why` when it differs:
  // "refused out of paper" gives "out of paper", and anything else gives the `silence` text. Calls
  // with an empty line and "-" cannot match; they serve to set the reason and yield false.
  auto answer = [&](const std::string& line, const char* expected, const std::string& silence) {
    if (line.rfind(expected, 0) == 0) return true;
    why = line.rfind("refused ", 0) == 0 ? line.substr(8) : silence;
    return false;
  };
  // No page is sent before the helper says "ready", so a queue that refuses the job has received
  // nothing.
  bool ok = answer(helperLine(helper.control, std::chrono::seconds(30)), "ready",
                   "the print server gave no answer within 30 seconds");
  size_t sent = 0;
  while (ok && sent < output.size()) {
    ssize_t n = ::write(helper.input, output.data() + sent, output.size() - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    // The pipe is full or the call was interrupted. Poll waits up to 30 seconds for room; its
    // result 0 means the time ran out, while any other result leads back to the write, which then
    // succeeds or shows the error.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{helper.input, POLLOUT, 0};
      if (::poll(&p, 1, 30000) == 0) ok = answer("", "-", "the print helper took nothing for 30 seconds");
      continue;
    }
    // The pipe can no longer be written. The helper may have said why before it ended, so its
    // control socket gets one more second; without a "refused" line the general text stands.
    ok = answer(helperLine(helper.control, std::chrono::seconds(1)), "-", "the print helper ended in the middle of the job");
  }
  if (ok) {
    ::close(helper.input);
    // Marks the descriptor as closed, so that endPrintHelper is not handed a number that may by
    // then belong to another file.
    helper.input = -1;
    // Reached when every byte has been written and the input closed. The "end" on the control
    // socket confirms a complete job, and the job counts as sent when "printed" comes back;
    // MSG_NOSIGNAL turns a vanished helper into a short count instead of a signal.
    ok = ::send(helper.control, "end\n", 4, MSG_NOSIGNAL) == 4
             ? answer(helperLine(helper.control, std::chrono::seconds(120)), "printed",
                      "the print server took the pages in no 120 seconds")
             : answer("", "-", "the print helper ended before the job was sent");
  }
  // Runs for success and failure alike once the helper has started, and before SIGPIPE gets its
  // old handling back.
  endPrintHelper(helper);
  ::sigaction(SIGPIPE, &old, nullptr);
  return ok;
}

// Goes to the error stream, which keeps the output stream free for the file names, the job lines
// or the PDF itself. The texts can quote the address list, hence printableText.
void report(const MergeBatch& batch, std::FILE* err) {
  for (const std::string& w : batch.warnings) std::fprintf(err, "letters: warning: %s\n", printableText(w).c_str());
  for (const std::string& r : batch.refusals) std::fprintf(err, "letters: %s\n", printableText(r).c_str());
}

// Shows what the batch would do without writing or sending it. It is called for refused batches
// too, so it must cope with missing columns, fields and letters.
int check(const MergeRequest& request, const NamedLetter& form, const MergeBatch& batch, bool sound,
          std::FILE* out, std::FILE* err) {
  std::fprintf(out, "letter: %s (%s library)\n", trimmedTitle(form.title).c_str(),
               form.kind == standardLibrary ? "standard" : "personal");
  std::fprintf(out, "address list: %s: %d rows, %s, %s\n", printableText(request.data).c_str(), batch.rowsInList,
               batch.encoding.c_str(), batch.delimiter.c_str());
  std::string columns;
  for (const std::string& c : batch.columns) columns += (columns.empty() ? "" : ", ") + printableText(c);
  std::fprintf(out, "columns: %s\n", columns.c_str());
  std::string fields;
  for (const std::string& f : batch.fields)
    fields += (fields.empty() ? "" : ", ") + printedText(f) + (isBuiltInField(f) ? " (built in)" : "");
  std::fprintf(out, "fields: %s\n", fields.empty() ? "none" : fields.c_str());
  std::string lacking;
  for (const std::string& f : batch.lacking) lacking += (lacking.empty() ? "" : ", ") + printedText(f);
  std::fprintf(out, "fields the address list lacks: %s\n", lacking.empty() ? "none" : lacking.c_str());
  for (const std::string& w : batch.warnings) std::fprintf(out, "warning: %s\n", printableText(w).c_str());
  for (const std::string& r : batch.refusals) std::fprintf(out, "refused: %s\n", printableText(r).c_str());
  // A list that could not be read leaves no letters, and front() on an empty vector is undefined.
  // The heading counts within the batch: with --rows 5-9 it reads "letter 1 (row 5)", and the
  // letter is shown even if its row was refused.
  if (!batch.letters.empty()) {
    std::fprintf(out, "letter 1 (row %d):\n", batch.letters.front().row);
    std::fputs(plainLetter(batch.letters.front().filled).c_str(), out);
  }
  if (!sound) std::fprintf(err, "letters: %zu refusals: nothing would go out\n", batch.refusals.size());
  return sound ? exitMergeDone : exitMergeRefused;
}

// Everything the printer gets for the batch: each letter as F3 prints it, one after another.
std::string batchOutput(const MergeBatch& batch) {
  // The order of the letters is the order of the rows, which mergeBatch keeps.
  std::string all;
  for (const MergedLetter& l : batch.letters) all += letterPrinterOutput(l.filled.letter, l.filled.lines);
  return all;
}

// The file names of --pdf-each and --text, each checked free before anything is written.
bool fileNames(const MergeRequest& request, const MergeBatch& batch, const std::string& suffix,
               std::vector<std::string>& paths, std::FILE* err) {
  namespace fs = std::filesystem;
  // The error code keeps the file system calls from throwing. Whether creation succeeded is not
  // asked; the test for a directory decides, so one that was there before is as good as a new one.
  std::error_code ec;
  fs::create_directories(request.target, ec);
  if (!fs::is_directory(request.target, ec)) {
    std::fprintf(err, "letters: %s is no directory that can be made: nothing written\n",
                 printableText(request.target).c_str());
    return false;
  }
  // The paths this batch has claimed. Two rows with the same name cannot be found on the disk,
  // because nothing has been written yet.
  std::set<std::string> taken;
  bool ok = true;
  // Needs at least one letter. That holds because mergeOption stops at a refused batch, and a
  // batch without rows is refused.
  const int lastRow = batch.letters.back().row;
  for (const MergedLetter& l : batch.letters) {
    std::string name = rowName(l.row, lastRow), lacking;
    if (!request.nameTemplate.empty()) {
      // A field that is no column fails in the same way for every row, so this returns at once
      // instead of repeating the message.
      if (!fileNameFor(request.nameTemplate, batch.columns, l, name, lacking)) {
        std::fprintf(err, "letters: --name: {{%s}} is no column of %s: nothing written\n", printableText(lacking).c_str(),
                     printableText(request.data).c_str());
        return false;
      }
      // The row's values and fallbacks may all be blank; the row number then serves as the name.
      if (name.empty()) name = rowName(l.row, lastRow);
    }
    std::string path = (fs::path(request.target) / (name + suffix)).string();
    if (!taken.insert(path).second) {
      std::fprintf(err, "letters: row %d makes the name %s a row before it made too: nothing written (--name "
                        "'{{...}} {{ROW}}' tells them apart)\n",
                   l.row, printableText(name + suffix).c_str());
      // The loop goes on after a clash, so one run reports all of them and the user can mend the
      // list or the template in one go.
      ok = false;
    } else if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
      std::fprintf(err, "letters: %s is there already: nothing written over it, nothing written\n",
                   printableText(path).c_str());
      ok = false;
    }
    // Added for clashing rows as well, which keeps paths[k] in step with batch.letters[k];
    // writeEach depends on that.
    paths.push_back(path);
  }
  return ok;
}

// Works in three passes: all names, then all contents, then the writing. A bad name or a PDF that
// cannot be made is thus found while the directory still holds none of the batch's files.
int writeEach(const MergeRequest& request, const NamedLetter& form, const MergeBatch& batch, std::FILE* out,
              std::FILE* err) {
  const bool pdf = request.output == Output::pdfEach;
  std::vector<std::string> paths;
  if (!fileNames(request, batch, pdf ? ".pdf" : ".txt", paths, err)) return exitMergeRefused;
  // Every file made first, in memory; then written.
  std::vector<std::string> contents;
  const std::string title = trimmedTitle(form.title);
  // Read once, so every PDF of the batch has the same font.
  const PrinterSetting setting = printerSetting();
  for (size_t k = 0; k < batch.letters.size(); ++k) {
    const MergedLetter& l = batch.letters[k];
    if (pdf) {
      std::string bytes, why;
      if (!runPrintHelper({"--pdf", "--title", title, "--font", setting.font},
                          letterPrinterOutput(l.filled.letter, l.filled.lines), bytes, why)) {
        std::fprintf(err, "letters: row %d: no PDF made: %s: nothing written\n", l.row, printableText(why).c_str());
        return exitMergeRefused;
      }
      contents.push_back(std::move(bytes));
    } else {
      // The title a letter imported from the file gets: the form's, with the row's number.
      std::string suffix = " " + std::to_string(l.row);
      std::string stored = form.title;
      stored.erase(stored.find_last_not_of(' ') + 1);
      // The title is cut to make room for the number, never the number itself: for row 12 the
      // suffix " 12" takes three characters, so at most titleLength - 3 of the form's title remain
      // and the titles still differ by row.
      if (stored.size() + suffix.size() > static_cast<size_t>(titleLength)) stored.resize(titleLength - suffix.size());
      contents.push_back(letterText(stored + suffix, l.filled.letter));
    }
  }
  // From here a failure no longer undoes the batch: files already written stay. As k counts from 0
  // it is also their number; a failure at k = 3 reports three files before it.
  for (size_t k = 0; k < paths.size(); ++k) {
    std::string why;
    if (!writeNewFile(paths[k], contents[k], why)) {
      std::fprintf(err, "letters: %s: %s (the %zu files before it were written)\n", printableText(paths[k]).c_str(),
                   why.c_str(), k);
      return exitMergeRefused;
    }
    std::fprintf(out, "%s\n", printableText(paths[k]).c_str());
  }
  return exitMergeDone;
}

int writeOnePdf(const MergeRequest& request, const NamedLetter& form, const MergeBatch& batch, std::FILE* out,
                std::FILE* err) {
  const std::string all = batchOutput(batch);
  // Checked before the helper is started, so a batch that is too large costs no PDF run. Exactly
  // 64 MiB still passes.
  if (all.size() > helperInputLimit) {
    std::fprintf(err, "letters: the %zu letters make more pages than one PDF takes: merge fewer with --rows\n",
                 batch.letters.size());
    return exitMergeRefused;
  }
  std::string pdf, why;
  const std::string title = trimmedTitle(form.title) + " (" + std::to_string(batch.letters.size()) + " letters)";
  if (!runPrintHelper({"--pdf", "--title", title, "--font", printerSetting().font}, all, pdf, why)) {
    std::fprintf(err, "letters: no PDF made: %s\n", printableText(why).c_str());
    return exitMergeRefused;
  }
  // The target may be "-" here, unlike for --pdf-each and --text, so its handling is left to
  // putPdf.
  return putPdf(request.target, pdf, out, err) ? exitMergeDone : exitMergeRefused;
}

// Sends the batch as one job or, with `each`, as one job per letter. One job goes out whole or is
// reported as not printed; separate jobs can stop part of the way.
int print(const NamedLetter& form, const MergeBatch& batch, bool each, std::FILE* out, std::FILE* err) {
  const PrinterSetting setting = printerSetting();
  if (setting.queue.empty()) {
    std::fprintf(err, "letters: --print needs a print queue: set LETTERS_PRINTER or \"queue = NAME\" in printer.conf "
                      "(or write the letters with --pdf)\n");
    return exitMergeRefused;
  }
  const std::string title = trimmedTitle(form.title);
  const size_t count = batch.letters.size();
  if (!each) {
    const std::string all = batchOutput(batch);
    if (all.size() > helperInputLimit) {
      std::fprintf(err, "letters: the %zu letters make more pages than one job takes: print them with --jobs each, "
                        "or fewer with --rows\n",
                   count);
      return exitMergeRefused;
    }
    std::string why;
    // A form titled Reminder merged with three rows gives the job "Reminder (3 letters)".
    const std::string job = title + " (" + std::to_string(count) + (count == 1 ? " letter)" : " letters)");
    if (!sendJob(setting, job, all, why)) {
      std::fprintf(err, "letters: printer not ready: %s: nothing printed\n", printableText(why).c_str());
      return exitMergeRefused;
    }
    std::fprintf(out, "%s: sent to %s\n", job.c_str(), printableText(setting.queue).c_str());
    return exitMergeDone;
  }
  // Stops at the first job that fails, since the letters before it are already with the printer.
  // With five letters and a failure at k = 2 the message names that row and the 2 after it, so the
  // user can go on with --rows.
  for (size_t k = 0; k < count; ++k) {
    const MergedLetter& l = batch.letters[k];
    const std::string job = title + " (letter " + std::to_string(k + 1) + " of " + std::to_string(count) + ")";
    std::string why;
    if (!sendJob(setting, job, letterPrinterOutput(l.filled.letter, l.filled.lines), why)) {
      std::fprintf(err, "letters: printer not ready: %s: row %d and the %zu after it not printed\n",
                   printableText(why).c_str(), l.row, count - k - 1);
      return exitMergeRefused;
    }
    std::fprintf(out, "%s: sent to %s\n", job.c_str(), printableText(setting.queue).c_str());
  }
  return exitMergeDone;
}

// False for any second output option, the same one repeated included.
bool setOutput(MergeRequest& request, Output output) {
  if (request.output != Output::none) return false;
  request.output = output;
  return true;
}

}  // namespace

// Reads the options, checks them against each other, loads the form and the list, merges, and
// hands a sound batch to one output. Mistakes in the command line return 2 before any file is
// read; later failures return exitMergeRefused.
int mergeOption(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err,
                bool (*inPackage)(std::FILE* err)) {
  MergeRequest request;
  bool outputGiven = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Takes the next argument and moves the loop's own index past it. The argument is taken as it
    // is, even if it begins with a dash; this is what lets "-o -" work.
    auto value = [&](std::string& into) {
      if (i + 1 == arguments.size()) return false;
      into = arguments[++i];
      return true;
    };
    if (a == "--data") {
      // An empty file name gets through here and is caught by the check for missing data after the
      // loop.
      if (!request.data.empty() || !value(request.data)) return usage(err, "--data takes one FILE");
    } else if (a == "--rows") {
      std::string range;
      if (!value(range) || !parseRowRange(range, request.options.firstRow, request.options.lastRow))
        return usage(err, "--rows takes A-B, A- or A (rows counted from 1 after the header)");
    } else if (a == "--delimiter") {
      std::string d;
      if (!value(d)) return usage(err, "--delimiter takes comma, semicolon or tab");
      if (d == "comma" || d == ",") request.options.list.delimiter = ',';
      else if (d == "semicolon" || d == ";") request.options.list.delimiter = ';';
      else if (d == "tab" || d == "\t") request.options.list.delimiter = '\t';
      else return usage(err, "--delimiter takes comma, semicolon or tab");
    } else if (a == "--encoding") {
      if (!value(request.options.list.encoding) || request.options.list.encoding.empty())
        return usage(err, "--encoding takes a NAME iconv knows (UTF-8, WINDOWS-1252, UTF-16, ...)");
    } else if (a == "--strict") {
      request.options.strict = true;
    } else if (a == "--check" || a == "--pdf" || a == "--pdf-each" || a == "--text" || a == "--print") {
      Output o = a == "--check" ? Output::check : a == "--pdf" ? Output::pdf : a == "--pdf-each" ? Output::pdfEach
               : a == "--text"  ? Output::text  : Output::print;
      if (!setOutput(request, o)) return usage(err, "--merge takes one of --check, --pdf, --pdf-each, --text, --print");
    } else if (a == "-o") {
      // A flag records that -o was seen, so a second one is refused.
      if (outputGiven || !value(request.target) || request.target.empty()) return usage(err, "-o takes one FILE or DIR");
      outputGiven = true;
    } else if (a == "--name") {
      if (!value(request.nameTemplate)) return usage(err, "--name takes a TEMPLATE such as '{{Customer Name}}'");
    } else if (a == "--jobs") {
      std::string j;
      if (!value(j) || j != "each") return usage(err, "--jobs takes each");
      request.jobsEach = true;
    } else if (a == "standard" && i == 1) {
      // A library name counts in the first place alone. In "--merge standard standard" the first
      // word picks the library and the second is the letter's title.
      request.kinds = {standardLibrary};
    } else if (a == "personal" && i == 1) {
      request.kinds = {personalLibrary};
    } else if (request.selector.empty() && (a.empty() || a[0] != '-')) {
      // Taken once: a second bare word falls through to the error below, so a title with blanks
      // must be quoted.
      request.selector = a;
    } else {
      return usage(err, "--merge: \"" + printableText(a) + "\" is no option of it");
    }
  }
  if (request.selector.empty()) return usage(err, "--merge needs the TITLE or STEM of a letter");
  if (request.data.empty()) return usage(err, "--merge needs --data FILE, the address list");
  if (request.output == Output::none)
    return usage(err, "--merge needs one of --check, --pdf, --pdf-each, --text, --print");
  // The options may come in any order, so whether they fit together can be judged only after the
  // loop.
  const bool needsTarget = request.output == Output::pdf || request.output == Output::pdfEach || request.output == Output::text;
  if (needsTarget && !outputGiven) return usage(err, "this output needs -o");
  if (!needsTarget && outputGiven) return usage(err, "-o goes with --pdf, --pdf-each or --text");
  if (request.output == Output::pdfEach || request.output == Output::text) {
    if (request.target == "-") return usage(err, "--pdf-each and --text write files into a DIR: -o DIR");
  } else if (!request.nameTemplate.empty()) {
    return usage(err, "--name goes with --pdf-each or --text");
  }
  if (request.jobsEach && request.output != Output::print) return usage(err, "--jobs each goes with --print");

  // Asked after the command line has been found correct and before the library is touched; it gets
  // the error stream for its own message.
  if (!inPackage(err)) return 2;
  NamedLetter form;
  if (readNamedLetter(request.kinds, request.selector, form, err) != exitTransferDone) return exitMergeRefused;
  std::string bytes, why;
  if (!readAddressListFile(request.data, bytes, why)) {
    std::fprintf(err, "letters: %s: %s\n", printableText(request.data).c_str(), why.c_str());
    return exitMergeRefused;
  }
  MergeBatch batch;
  const bool sound = mergeBatch(form.letter, bytes, request.data, request.options, batch);
  // Comes before report because check prints the warnings and refusals itself, on the output
  // stream, and needs the batch whether it is sound or not.
  if (request.output == Output::check) return check(request, form, batch, sound, out, err);
  report(batch, err);
  // One refused row stops the whole batch: the output functions below are never given a partly
  // refused one.
  if (!sound) {
    std::fprintf(err, "letters: %zu refusals: nothing written or sent\n", batch.refusals.size());
    return exitMergeRefused;
  }
  switch (request.output) {
    case Output::pdf:
      return writeOnePdf(request, form, batch, out, err);
    case Output::pdfEach:
    case Output::text:
      return writeEach(request, form, batch, out, err);
    // Only print is left: none was refused above and check has already returned.
    default:
      return print(form, batch, request.jobsEach, out, err);
  }
}
