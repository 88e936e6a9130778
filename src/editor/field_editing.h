#pragma once
// In-place field editing in EDIT mode.
#include <cstdint>

#include "editor/editor_state.h"

namespace drx {

// Whether a column of that CharSet accepts the character.
bool InCharSet(int charSet, std::uint8_t ch);
void TypeCharacter(EditorState& s, std::uint8_t ch);
void DeleteUnderCursor(EditorState& s);
void DeleteLeft(EditorState& s);
void ClearToFieldEnd(EditorState& s);
void DeleteCharAt(EditorState& s, int column);
void CheckDateField(EditorState& s);
void ToggleInsertMode(EditorState& s);

extern const char kBaudTexts[];  // the ten 6-character rates, 60 characters

}  // namespace drx
