// init.dat as the package holds it, whatever its bytes: start-up reads the drives and the
// colours, then every screen uses the colours. The same bytes as the package's printer.conf:
// the printer's setting and --check's lines about it. A reported failure is a proper outcome; a
// crash, undefined behaviour or a hang is not.
#include "app/program.h"
#include "app/startup.h"
#include "fuzz/fuzz_support.h"
#include "platform/terminal/console.h"
#include "platform/files/errors.h"
#include "print/print_queue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  freshPackage();
  freshProgram();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  writePackageFile("init.dat", bytes);
  writePackageFile(std::string(printerConfName), bytes);
  printerSetting();
  checkPrinterConf();
  try {
    readConfiguration();
    // The colours go into every attribute the screens make.
    useNormal();
    printAt(1, 1, "MANAGEMENT MENU");
    useHighlight();
    printAt(2, 1, "x");
    useReversedHighlight();
    printAt(3, 1, "x");
    useReversedNormal();
    printAt(4, 1, "x");
    setColours(frameColourOnNormal(), program().colours.normalBg);
    printAt(5, 1, "x");
    // srch.dat is found on the drive init.dat names, which may be no drive at all.
    readSharedState();
    writeSharedState();
  } catch (const RaisedError&) {
  }
  return 0;
}
