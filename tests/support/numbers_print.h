/*
 * Turns a Message, Topic or Command into text for test output. Each operator<< hands its value to
 * PrintNamed with the name of its enum; PrintNamed takes the name from the matching NameOf
 * overload and the number from NumberOf, and writes both to the stream. The NameOf tables are kept
 * by hand, so an enumerator added to one of the enums needs a case here too, or it prints as "?".
 * The operators sit outside print_detail so that argument-dependent lookup can reach them.
 */
#pragma once
// How a failing test prints a message, a help topic or a command: by name
// and number, "Message::NotEnoughMemory (8)", so that a list of messages
// that differs reads as what the user saw. The fake host includes this, so
// every test built on it prints them the same way.
#include <ostream>
#include <string_view>

#include "base/numbers.h"

namespace drx {

namespace print_detail {

// The returned view points at a string literal, so it stays valid for the whole run. The inline
// lets several test sources include this header without duplicate definitions at link time.
inline std::string_view NameOf(Message m) {
  // There is no default label, so GCC and Clang can warn with -Wswitch when a Message has no case.
  switch (m) {
    case Message::ConfigWrongSize: return "ConfigWrongSize";
    case Message::FonWrongSize: return "FonWrongSize";
    case Message::DiskFull: return "DiskFull";
    case Message::BackupReadOnly: return "BackupReadOnly";
    case Message::TempCreateFailed: return "TempCreateFailed";
    case Message::TempWriteFailed: return "TempWriteFailed";
    case Message::TempCloseFailed: return "TempCloseFailed";
    case Message::NoMemoryToOperate: return "NoMemoryToOperate";
    case Message::NotEnoughMemory: return "NotEnoughMemory";
    case Message::NoUndoBackup: return "NoUndoBackup";
    case Message::NoMarks: return "NoMarks";
    case Message::CursorInBlock: return "CursorInBlock";
    case Message::BlockOverlaps: return "BlockOverlaps";
    case Message::TooNearEnd: return "TooNearEnd";
    case Message::NotEnoughEmptyLines: return "NotEnoughEmptyLines";
    case Message::NoMarkedBlock: return "NoMarkedBlock";
    case Message::NothingToDo: return "NothingToDo";
    case Message::FindFromLastLine: return "FindFromLastLine";
    case Message::NoMatch: return "NoMatch";
    case Message::OnlyOneFon: return "OnlyOneFon";
    case Message::FonNotFound: return "FonNotFound";
    case Message::FonOpenFailed: return "FonOpenFailed";
    case Message::FonReadFailed: return "FonReadFailed";
    case Message::FirstFonNotLoaded: return "FirstFonNotLoaded";
    case Message::BothKept: return "BothKept";
    case Message::NoSearchText: return "NoSearchText";
    case Message::NoHelpFile: return "NoHelpFile";
    case Message::HelpFileGone: return "HelpFileGone";
    case Message::BackupRenameFailed: return "BackupRenameFailed";
    case Message::FonRenameFailed: return "FonRenameFailed";
    case Message::TempSaveFailed: return "TempSaveFailed";
    case Message::TooManyToSort: return "TooManyToSort";
    case Message::BackupEraseFailed: return "BackupEraseFailed";
    case Message::AlreadyLoaded: return "AlreadyLoaded";
    case Message::ScreenTooShort: return "ScreenTooShort";
    case Message::ConfigTooOld: return "ConfigTooOld";
    case Message::ScreenTooNarrow: return "ScreenTooNarrow";
    case Message::FileInUse: return "FileInUse";
  }
  // Reached by a value without a case, such as one cast from a wrong number; the number printed
  // after it still tells which value it was.
  return "?";
}

inline std::string_view NameOf(Topic t) {
  // Case labels must differ in value, so MainScreenAlias and MainScreen are two separate numbers
  // and each prints under its own name.
  switch (t) {
    case Topic::MainScreenAlias: return "MainScreenAlias";
    case Topic::MainScreen: return "MainScreen";
    case Topic::MovingAbout: return "MovingAbout";
    case Topic::EditingEntries: return "EditingEntries";
    case Topic::Marks: return "Marks";
    case Topic::Files: return "Files";
    case Topic::LineSettings: return "LineSettings";
    case Topic::QuitDirectory: return "QuitDirectory";
    case Topic::FindAgain: return "FindAgain";
    case Topic::ClearEntries: return "ClearEntries";
    case Topic::DuplicateFields: return "DuplicateFields";
    case Topic::ExchangeBlock: return "ExchangeBlock";
    case Topic::FindText: return "FindText";
    case Topic::InsertLines: return "InsertLines";
    case Topic::KopyOtherBlock: return "KopyOtherBlock";
    case Topic::LoadNewDirectory: return "LoadNewDirectory";
    case Topic::MoveBlock: return "MoveBlock";
    case Topic::SortMarkedBlock: return "SortMarkedBlock";
    case Topic::PackBlock: return "PackBlock";
    case Topic::OtherInfo: return "OtherInfo";
    case Topic::Undo: return "Undo";
    case Topic::SwitchDirectory: return "SwitchDirectory";
    case Topic::ExitProgram: return "ExitProgram";
    case Topic::Saving: return "Saving";
    case Topic::PageOrBlock: return "PageOrBlock";
    case Topic::UndoBackup: return "UndoBackup";
    case Topic::Loading: return "Loading";
    case Topic::StartingUp: return "StartingUp";
    case Topic::UsingHelp: return "UsingHelp";
    case Topic::TwoDirectories: return "TwoDirectories";
    case Topic::CommandsAtAGlance: return "CommandsAtAGlance";
    case Topic::ChangedOnDisk: return "ChangedOnDisk";
    case Topic::SaveAndStay: return "SaveAndStay";
    case Topic::NewDirectory: return "NewDirectory";
    case Topic::RescueFound: return "RescueFound";
    case Topic::SaveCutShort: return "SaveCutShort";
  }
  return "?";
}

// Some names, such as ClearEntries, Undo and FindText, belong to both Topic and Command. The
// argument's type picks the overload, and the prefix from PrintNamed keeps the output apart:
// Topic::Undo and Command::Undo.
inline std::string_view NameOf(Command c) {
  // The strings repeat the enumerators letter for letter, KopyOtherBlock included, so a name in a
  // failure report can be searched for in the source.
  switch (c) {
    case Command::TypeCharacter: return "TypeCharacter";
    case Command::ClearEntries: return "ClearEntries";
    case Command::PreviousPage: return "PreviousPage";
    case Command::NextPage: return "NextPage";
    case Command::CursorRight: return "CursorRight";
    case Command::CursorLeft: return "CursorLeft";
    case Command::CursorUp: return "CursorUp";
    case Command::CursorDown: return "CursorDown";
    case Command::PreviousField: return "PreviousField";
    case Command::NextField: return "NextField";
    case Command::CursorHome: return "CursorHome";
    case Command::CursorEnd: return "CursorEnd";
    case Command::SwitchView: return "SwitchView";
    case Command::CursorEnter: return "CursorEnter";
    case Command::StartMark: return "StartMark";
    case Command::EndMark: return "EndMark";
    case Command::ClearMarks: return "ClearMarks";
    case Command::FirstPage: return "FirstPage";
    case Command::LastPage: return "LastPage";
    case Command::DeleteUnderCursor: return "DeleteUnderCursor";
    case Command::DeleteLeft: return "DeleteLeft";
    case Command::ClearToFieldEnd: return "ClearToFieldEnd";
    case Command::Undo: return "Undo";
    case Command::ExchangeBlock: return "ExchangeBlock";
    case Command::FindText: return "FindText";
    case Command::InsertLines: return "InsertLines";
    case Command::DuplicateFields: return "DuplicateFields";
    case Command::LoadNewDirectory: return "LoadNewDirectory";
    case Command::MoveBlock: return "MoveBlock";
    case Command::PackBlock: return "PackBlock";
    case Command::SortMarkedBlock: return "SortMarkedBlock";
    case Command::SwitchDirectory: return "SwitchDirectory";
    case Command::ExitProgram: return "ExitProgram";
    case Command::KopyOtherBlock: return "KopyOtherBlock";
    case Command::FindAgain: return "FindAgain";
    case Command::MarkAll: return "MarkAll";
    case Command::QuitDirectory: return "QuitDirectory";
    case Command::WordRight: return "WordRight";
    case Command::WordLeft: return "WordLeft";
    case Command::SaveAndStay: return "SaveAndStay";
  }
  return "?";
}

// The NameOf overloads must stand above this template. A call that depends on E finds functions
// declared before the template or in the namespace of E, and print_detail is not that namespace,
// so an overload added below would not be found.
template <typename E>
std::ostream& PrintNamed(std::ostream& os, std::string_view kind, E e) {
  // Returning the stream lets the caller chain more output after the closing bracket.
  return os << kind << "::" << NameOf(e) << " (" << NumberOf(e) << ")";
}

}  // namespace print_detail

// Found by gtest, and by a test's own "<<", through the argument's namespace.
inline std::ostream& operator<<(std::ostream& os, Message m) {
  // gtest picks the way to print a type where its printer is instantiated, so a test must include
  // this header before it compares Messages.
  return print_detail::PrintNamed(os, "Message", m);
}
// The kind is passed as text because the template knows E only as a type and has no name for it to
// print.
inline std::ostream& operator<<(std::ostream& os, Topic t) {
  return print_detail::PrintNamed(os, "Topic", t);
}
// Another enum would need its own NameOf above PrintNamed, a NumberOf that accepts it, and an
// operator like this one.
inline std::ostream& operator<<(std::ostream& os, Command c) {
  return print_detail::PrintNamed(os, "Command", c);
}

}  // namespace drx
