// srch.dat, the state shared with the main program, whatever its bytes: read at start-up and
// written back with only the four integers of this program changed.
#include <algorithm>

#include "app/program.h"
#include "app/startup.h"
#include "fuzz/fuzz_support.h"
#include "platform/files/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  freshPackage();
  freshProgram();
  const std::string before(reinterpret_cast<const char*>(data), size);
  writePackageFile("A/srch.dat", before);
  try {
    readConfiguration();
    readSharedState();
    const SharedState read = program().shared;
    writeSharedState();
    // Writing back what was read changes no byte of the first record's text.
    std::string after = readPackageFile("A/srch.dat");
    FUZZ_CHECK(after.size() == std::max<size_t>(before.size(), 80), "srch.dat changed length");
    std::string first = before.substr(0, 80);
    first.resize(80, '\0');
    FUZZ_CHECK(after.substr(0, 69) == first.substr(0, 69), "the main program's part of srch.dat changed");
    FUZZ_CHECK(after.substr(80) == before.substr(std::min<size_t>(80, before.size())), "records past the first changed");
    readSharedState();
    FUZZ_CHECK(program().shared.returnLevel == read.returnLevel && program().shared.menuChoice == read.menuChoice,
               "the integers did not read back");
  } catch (const RaisedError&) {
  }
  return 0;
}
