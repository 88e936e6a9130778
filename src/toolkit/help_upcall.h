#pragma once
// Where help is asked for: up to the help viewer, at the help topic of the
// moment, which only the program can open. The line editor asks on F1;
// ReadKeyWithHelp on F1 and Alt-H wherever a key is read.
namespace drx {

class HelpUpcall {
 public:
  virtual ~HelpUpcall() = default;
  virtual void ShowHelp() = 0;
};

}  // namespace drx
