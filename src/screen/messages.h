#pragma once
// The numbered message boxes: every refusal, warning and failure.
#include <string>
#include <vector>

#include "screen/ui.h"

namespace drx {

// Creates the MessageWindow (0x1F colours) and sets the toolkit's frame
// characters, shadow and exploding on. NoMemoryToOperate when it cannot be
// made.
void InitMessageBoxes(Ui& s);
// After start-up: frame and title FrameColour, body NormalColour, shadow and
// exploding as the toolkit options are then.
void RecolourMessageWindow(Ui& s);
// The lines of a message, by its number (IoErrorCode filled in where the
// message shows it); a number without a message gives one empty line.
std::vector<std::string> MessageText(int number, unsigned ioErrorCode);
// The box itself, behind MessageUpcall::ShowMessage: shows the message and waits
// for Esc. NoMemoryToOperate and FirstFonNotLoaded end the program
// (ProgramEnd with exit code 0) after Esc.
void ShowMessageBox(Ui& s, Message m);

}  // namespace drx
