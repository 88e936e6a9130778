#pragma once
// The few ways control leaves a routine other than returning.
#include <cstdint>
#include <string>

namespace drx {

// Abandons the running command; RunMainLoop alone catches it and reads the
// next key with all state as the command left it.
struct ReturnToMainLoopSignal {};
[[noreturn]] void ReturnToMainLoop();

// The program ends with this exit code (the fatal messages NoMemoryToOperate
// and FirstFonNotLoaded end with 0; a hang-up with 129, SIGTERM with 143).
// Caught by RunProgram only.
struct ProgramEnd {
  int exitCode = 0;
};

// An internal failure: a consistency check that did not hold. It ends the
// program through the failure report, with exit code 1.
struct InternalFailure {
  int errorNumber = 0;
  std::uintptr_t address = 0;
  std::string what;
};
// Ends through the failure report; the address shown is the call site's.
[[noreturn]] void FailCheck(int errorNumber, const char* what);

// Error numbers of the consistency checks, shown as "ExitCode" in the report.
enum CheckNumber : int {
  kCheckRange = 201,  // a value outside its declared range
  kCheckHeap = 204,   // a heap block released that was never taken
  kCheckState = 210,  // state that cannot happen
};

#define DRX_CHECK(cond, number)                     \
  do {                                              \
    if (!(cond)) ::drx::FailCheck((number), #cond); \
  } while (0)

}  // namespace drx
