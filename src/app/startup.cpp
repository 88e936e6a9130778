/*
 * Runs one fixed sequence over the shared Program. Defaults are set first, then the configuration
 * is read, then the command line is applied, so a later source overrides an earlier one. Windows
 * and help open with the resulting colours, and the first directory must load before the main
 * screen is drawn from it. A failed load returns its own exit code, while exceptions pass through
 * to the caller.
 */
#include "app/startup.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/first_directory.h"
#include "base/dos_names.h"
#include "directory/fon_names.h"
#include "editor/column_maps.h"
#include "editor/cursor.h"
#include "editor/main_loop.h"
#include "files/configuration.h"
#include "files/guarded_files.h"
#include "help/help.h"
#include "screen/main_screen.h"
#include "screen/messages.h"
#include "screen/screen_setup.h"

namespace drx {

namespace {

std::string DirectoryOf(std::string_view fullName) {
  std::string dir(fullName.substr(0, DirectoryPartLength(fullName)));
  // No trailing separator, except for the root.
  const bool root = dir.size() == 1 || (dir.size() == 3 && dir[1] == ':');
  // "/" and "C:\" keep their separator, because "C:" alone would no longer name the root.
  if (!dir.empty() && IsSeparator(dir.back()) && !root) dir.pop_back();
  return dir;
}

void FindKolter(Program& p) {
  p.files.kolterEnvDir.clear();
  // As the host spells it: the file layer takes names so.
  if (std::optional<std::string> env = p.files.dos.GetEnv("KOLTER")) {
    p.files.kolterEnvDir = *env;
    // One trailing separator goes; the root stays the root.
    if (p.files.kolterEnvDir.size() > 1 && IsSeparator(p.files.kolterEnvDir.back()))
      p.files.kolterEnvDir.pop_back();
  }
  // Goes in as the bare name; DirectoryOf reads it only after LocateFile has returned true.
  std::string name = "KOLTER.EXE";
  std::int32_t size = 0;
  p.files.kolterDir =
      LocateFile(p.files, p.files.kolterEnvDir, name, size) ? DirectoryOf(name) : std::string();
}

}  // namespace

int StartAndRun(Program& p, const std::vector<std::string>& args) {
  // The modules' own set-up.
  CheckCommandTable(p.editor);
  p.config.currentYear = p.term.clock.Today().year;
  ScreenSetup(p.ui);
  InitMessageBoxes(p.ui);

  // RunProgram reads this even when start-up ends in an exception, so it is false until the
  // switches are parsed.
  p.dumpAtExit = false;
  p.screen.helpTopic = Topic::StartingUp;
  p.fonFileName = "KOLTER.FON";
  // The attribute is split into its low four bits and the rest: 0x17 gives 7 and 1.
  p.term.screen.textAttr =
      SetColours(p.colours, p.screen.startupAttr & 0x0F, p.screen.startupAttr >> 4);
  p.toolkit.windowOptions.explode = false;

  FindKolter(p);
  if (ReadConfiguration(p.files, p.heap, p, p.config, p.colours)) {
    // The file's backdrop is the screen's colour, and its exploding setting
    // the windows'.
    p.term.screen.textAttr = p.colours[BackdropColour];
    p.toolkit.windowOptions.explode = p.config.explodingWindows;
  }
  LayoutDateColumns(p.editor, p.config);

  const CommandLine line = ParseCommandLine(args);
  p.fonFileName = CompleteFonName(line.fonFileName);
  p.dumpAtExit = line.dump;
  if (line.quiet) p.config.soundOff = true;
  // With both colour switches given, white on blue wins because it is applied second.
  if (line.blackAndWhite) p.term.screen.textAttr = SetColours(p.colours, 15, 0);
  if (line.whiteOnBlue) p.term.screen.textAttr = SetColours(p.colours, 15, 1);

  OpenWindows(p.ui);
  if (p.screen.screenTooShortDue) p.ShowMessage(Message::ScreenTooShort);
  OpenHelpFile(p.ui, p.help);
  if (p.config.versionTooOld) p.ShowMessage(Message::ConfigTooOld);
  SetPageGeometry(p.dirs, p.screen);

  ResolveFirstFonName(p);
  if (!LoadFirstDirectory(p, line)) return kExitNoFirstDirectory;

  DrawMainScreen(p.ui);
  RedrawPage(p.edit);
  ShowDirectoryName(p.ui, p.dirs.Current().displayName.View());
  ShowChanged(p.ui, p.dirs.Current().changed);
  PlaceCursor(p.ui);
  RecolourMessageWindow(p.ui);

  // Load new .FON tells and offers what the first load does.
  p.commands.loadNamed = [&p](std::string_view name, bool intoFirstSlot) {
    // The callback is stored in the same p it refers to, so p must not move while it can be
    // called.
    return LoadWithNotices(p, p.load, name, ForceFonExtension(name), intoFirstSlot, true);
  };
  RunMainLoop(p.edit);
  RestoreDosScreen(p.ui);
  return 0;
}

}  // namespace drx
