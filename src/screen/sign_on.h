#pragma once
// The sign-on: the 80 x 25 picture shown while the program starts.
#include "screen/ui.h"

namespace drx {

// The 80 x 25 sign-on image, 2000 cells of code page 437 text.
const char* SignOnImage();
// The sign-on over the shaded backdrop, for one second or until a key (read
// afterwards as usual); meanwhile the terminal is asked whether it repeats
// characters.
void ShowSignOn(Ui& s);

}  // namespace drx
