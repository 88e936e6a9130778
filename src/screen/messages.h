#pragma once
// The numbered message boxes: every refusal, warning and failure.
#include <string>
#include <vector>

#include "screen/screen_state.h"

namespace drx {

// Creates the MessageWindow (0x1F colours) and sets the toolkit's frame
// characters, shadow and exploding on. Message 7 when it cannot be made.
void InitMessageBoxes(ScreenState& s);
// After start-up: frame and title FrameColour, body NormalColour, shadow and
// exploding as the toolkit options are then.
void RecolourMessageWindow(ScreenState& s);
// The lines of a message (IoErrorCode filled in where the message shows it).
std::vector<std::string> MessageText(int number, unsigned ioErrorCode);
// Shows the message and waits for Esc; always returns 0. Messages 7 and 25
// end the program (ProgramEnd with exit code 0) after Esc.
int ShowMessage(ScreenState& s, int number);

}  // namespace drx
