#pragma once
// The help layer's parts on the fake host, set up as start-up does it
// (screen, colours, message box, windows), with its files passed through a
// fault-injecting layer, and a way to write help files from a few topics.
// Messages show in the real box, and help asked for opens the real viewer.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "help/help.h"
#include "screen/messages.h"
#include "support/fake_host.h"
#include "support/faulty_files.h"
#include "support/ui_parts.h"
#include "support/upcalls.h"

namespace drx::test {

struct TopicSpec {
  int number;
  std::string title;
  std::vector<std::pair<int, std::string>> links;
  std::vector<std::string> lines;
};

// "Line 1" .. "Line n".
inline std::vector<std::string> Numbered(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back("Line " + std::to_string(i));
  return lines;
}

// A help file in the shipped format: a marker before each topic, CR LF.
inline std::string HelpFileText(const std::vector<TopicSpec>& topics) {
  std::string out = "A help file made by a test.\r\n";
  for (const TopicSpec& t : topics) {
    out += "@@ " + std::to_string(t.number) + "\r\n" + t.title + "\r\n";
    out += std::to_string(t.lines.size()) + " " + std::to_string(t.links.size());
    for (const auto& l : t.links) out += " " + std::to_string(l.first);
    out += "\r\n";
    for (const auto& l : t.links) out += l.second + "\r\n";
    for (const auto& l : t.lines) out += l + "\r\n";
  }
  return out;
}

struct HelpRig : QuietUpcalls {
  explicit HelpRig(int rows = 25) : host(rows), disk(host.files), parts(Host(), *this) {
    SetUpScreen(ui, SetDistinctColours);
  }
  ~HelpRig() override { CloseHelp(ui, s); }

  void ShowMessage(Message m) override { ShowMessageBox(ui, m); }
  void ShowHelp() override { drx::ShowHelp(ui, s); }

  HostServices Host() {
    HostServices h = host.Host();
    h.files = &disk;
    return h;
  }

  void Install(const std::string& text) {
    host.dir.Write("DRX.HLP", text);
    OpenHelpFile(ui, s);
  }
  void Install(const std::vector<TopicSpec>& topics) { Install(HelpFileText(topics)); }

  // Each time the program waits for a key and none is left, the next step
  // looks at the screen and types its keys.
  void Then(std::function<void()> look, std::string keys) {
    steps.Then(std::move(look), std::move(keys));
  }
  void Then(std::string keys) { Then(nullptr, std::move(keys)); }

  // Opens help at the topic and plays the steps.
  void Help(Topic topic) {
    ui.screen.helpTopic = topic;
    drx::ShowHelp(ui, s);
  }

  // The help line on an inside row of the help window (written from
  // inside column 2, screen column 3), trailing blanks dropped.
  std::string Shown(int insideRow) const {
    std::string text = ui.term.screen.RowText(insideRow + 1, 3, 75);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  std::string Row(int row) const { return ui.term.screen.RowText(row); }
  int Bells() const { return host.terminal.bells; }
  bool HelpShown() const { return ui.screen.helpWindow && WindowShown(*ui.screen.helpWindow); }
  int FrameBottom() const { return ui.screen.helpWindow->frame.y2; }
  // The message box on screen, if any.
  std::optional<Message> MessageUp() const {
    if (!ui.screen.messageBusy) return std::nullopt;
    return MessageInBox(ui);
  }

  FakeHost host;
  FaultyDosFiles disk;
  UiParts parts;
  Ui& ui = parts.ui;
  HelpState s;
  WaitSteps steps{host.terminal};
};

}  // namespace drx::test
