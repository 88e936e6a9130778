// A DRX.HLP of any bytes: every topic reads within its limits, the labels
// lay out inside the label row, and the viewer, driven by any keys, leaves
// no window up and nothing of itself on the screen.
#include <string>

#include "base/control.h"
#include "files/configuration.h"
#include "fuzz_support.h"
#include "help/help.h"
#include "screen/messages.h"
#include "screen/screen_setup.h"
#include "support/ui_parts.h"

namespace drx::fuzz {
namespace {

void CheckTopic(const HelpTopicText& t) {
  FUZZ_CHECK(t.title.size() <= static_cast<std::size_t>(kHelpTitleWidth));
  FUZZ_CHECK(t.lines.size() <= static_cast<std::size_t>(kHelpMaxTextLines));
  for (const std::string& line : t.lines)
    FUZZ_CHECK(line.size() <= static_cast<std::size_t>(kHelpLineWidth));
  FUZZ_CHECK(!t.links.empty() && t.links.size() <= static_cast<std::size_t>(kHelpMaxLinks));
  FUZZ_CHECK(t.labels.size() == t.links.size());
  std::vector<std::string> labels = t.labels;
  for (const std::string& label : labels)
    FUZZ_CHECK(label.size() <= static_cast<std::size_t>(kHelpLabelWidth));
  const std::vector<int> columns = LayOutHelpLabels(labels);
  FUZZ_CHECK(columns.size() == labels.size());
  int free = 1;  // the first column the next label may take
  for (std::size_t i = 0; i < labels.size(); ++i) {
    FUZZ_CHECK(!labels[i].empty());
    FUZZ_CHECK(columns[i] >= free);
    free = columns[i] + static_cast<int>(labels[i].size()) + 1;
    FUZZ_CHECK(free - 2 <= kHelpLabelArea);
  }
}

// The help layer on its parts: messages in the real box, help in the
// viewer.
struct HelpParts : MessageUpcall, HelpUpcall {
  explicit HelpParts(HostServices host) : parts(host, *this) {}
  void ShowMessage(Message m) override { ShowMessageBox(ui, m); }
  void ShowHelp() override { drx::ShowHelp(ui, help); }
  test::UiParts parts;
  Ui& ui = parts.ui;
  HelpState help;
};

}  // namespace
}  // namespace drx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace drx;
  using namespace drx::fuzz;
  static ScratchFolder folder("drx-fuzz-help-");
  // The first byte tells how many of the following bytes are keys for the
  // viewer; the rest is the file.
  Input in(data, size);
  const int topic = in.Below(33);
  const std::string keys = in.Bytes(in.Byte());
  const std::string file = in.Bytes(in.Left());
  folder.Write("DRX.HLP", file.data(), file.size());

  ScriptedTerminal terminal;
  FakeClock clock;
  HostDosFiles files(folder.Process());
  Heap heap(1u << 20);
  HelpParts h(HostServices{&terminal, &clock, &files, &heap});
  Ui& s = h.ui;
  ScreenSetup(s);
  s.term.screen.textAttr = SetColours(s.colours, 7, 1);
  InitMessageBoxes(s);
  s.toolkit.windowOptions.explode = false;
  OpenWindows(s);
  RecolourMessageWindow(s);
  OpenHelpFile(s, h.help);
  FUZZ_CHECK(h.help.helpAvailable);

  for (int t = -1; t <= kHelpTopics; ++t) {
    HelpTopicText text;
    FUZZ_CHECK(ReadHelpTopic(s.files, h.help, t, text));
    CheckTopic(text);
  }

  // The viewer from any topic, with any keys; Esc at the end closes it.
  s.screen.helpTopic = static_cast<Topic>(topic);  // any number the fuzzer picks, 0..32
  terminal.TypeBytes(keys);
  terminal.Type("{Esc}{Esc}{Esc}");
  const std::vector<Cell> before = s.term.screen.Cells();
  bool ended = false;
  try {
    ShowHelp(s, h.help);
  } catch (const ProgramEnd&) {
    ended = true;  // the keys ran out inside a message
  }
  if (!ended) {
    FUZZ_CHECK(s.toolkit.windowStack.empty());
    FUZZ_CHECK(!h.help.helpBusy);
    FUZZ_CHECK(s.term.screen.Cells() == before);
    FUZZ_CHECK(heap.CheckConsistent());
  }
  CloseHelp(s, h.help);
  return 0;
}
