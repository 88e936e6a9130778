#pragma once
// In-place field editing in EDIT mode.
#include <cstdint>

#include "editor/editor_state.h"

namespace drx {

// Whether a column of that CharSet accepts the character.
bool InCharSet(int charSet, std::uint8_t ch);
void TypeCharacter(EditorContext& s, std::uint8_t ch);
void DeleteUnderCursor(EditorContext& s);
void DeleteLeft(EditorContext& s);
void ClearToFieldEnd(EditorContext& s);
void DeleteCharAt(EditorContext& s, int column);
void CheckDateField(EditorContext& s);
void ToggleInsertMode(EditorContext& s);

extern const char kBaudTexts[];  // the ten 6-character rates, 60 characters

}  // namespace drx
