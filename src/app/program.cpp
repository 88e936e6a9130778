#include "app/program.h"

namespace drx {

Program::Program(PlatformHost host, ProgramOutput& output_, void (*emergencyRestore_)())
    : CommandsState(host), output(output_), emergencyRestore(emergencyRestore_) {}

void Print(Program& p, std::string_view text) { p.output.Print(text); }

void PrintError(Program& p, std::string_view text) { p.output.PrintError(text); }

}  // namespace drx
