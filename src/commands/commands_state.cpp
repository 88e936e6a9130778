#include "commands/commands_state.h"

namespace drx {

CommandsState::CommandsState(PlatformHost host) : EditorState(host) {}

}  // namespace drx
