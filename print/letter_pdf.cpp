#include "print/letter_pdf.h"

#include "library/import_export.h"
#include "print/print_helper.h"
#include "print/print_queue.h"
#include "platform/text/printable_text.h"
#include "print/page_layout.h"
#include "print/printed_pages.h"

int writeLetterPdf(const PdfRequest& request, std::FILE* out, std::FILE* err) {
  NamedLetter letter;
  if (readNamedLetter(request.kinds, request.selector, letter, err) != exitTransferDone) return exitTransferRefused;
  std::string title = printedText(letter.title);
  title.erase(title.find_last_not_of(' ') + 1);
  std::string pdf, why;
  if (!runPrintHelper({"--pdf", "--title", title, "--font", printerSetting().font},
                      letterPrinterOutput(letter.letter, letter.lines, true), pdf, why)) {
    std::fprintf(err, "letters: %s: no PDF made: %s\n", printableText(request.selector).c_str(),
                 printableText(why).c_str());
    return exitTransferRefused;
  }
  if (request.output == "-") {
    if (std::fwrite(pdf.data(), 1, pdf.size(), out) != pdf.size() || std::fflush(out) != 0) {
      std::fprintf(err, "letters: standard output cannot take the PDF\n");
      return exitTransferRefused;
    }
    return exitTransferDone;
  }
  if (!replaceFileWhole(request.output, pdf, why)) {
    std::fprintf(err, "letters: %s: %s\n", printableText(request.output).c_str(), printableText(why).c_str());
    return exitTransferRefused;
  }
  return exitTransferDone;
}
