// fontool: dialing directories and KOLTER.CNF as readable text.
//
//   fontool dump FILE.FON                    the 200 entries as text
//   fontool build [--renumber] TEXT OUT.FON  a .FON from that text
//   fontool cnf SETTINGS OUT.CNF             a KOLTER.CNF from key=value lines
//
// The formats are told in the help texts below, which --help prints, so
// that the installed tool says all there is to know about them.
//
// Every mistake in the input gives a line on standard error naming the file,
// the line, the field and the character at fault, and exit code 2; a file
// that cannot be read or written gives one naming the file and the system's
// reason. The output file is written whole or not at all, as drx saves (see
// WriteFileWhole). A dump built back gives the .FON it came from byte for
// byte, whatever its bytes: what the fields do not show travels in the raw
// column.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "base/display_escape.h"
#include "directory/blank_line.h"
#include "directory/date_text.h"
#include "directory/record_conversion.h"
#include "files/configuration.h"
#include "host/standard_output.h"
#include "host/terminfo.h"

namespace {

using namespace drx;

// Begins the general help only; a command's own help builds its usage line from kCommands. A
// change to the arguments has to be made in both places.
constexpr const char* kUsage =
    "Usage: fontool dump FILE.FON\n"
    "       fontool build [--renumber] TEXT OUT.FON\n"
    "       fontool cnf SETTINGS OUT.CNF\n"
    "       fontool COMMAND --help\n"
    "       fontool --help | --version\n";

// Printed in the general help and in that of each command, so it may only say what holds for all
// of them.
constexpr const char* kCommon =
    "An input named \"-\" is standard input, an output named \"-\" standard output\n"
    "(unless that is a terminal); \"--\" ends the options, so that a file after\n"
    "it may begin with \"-\". Any error: a line on standard error naming the\n"
    "file, the line, the field and the character at fault, and exit code 2.\n";

// The limits told here are enforced elsewhere: the field checks are in ParseFields and
// ParseLastCall, the runs of the last column in ParseRaw and WithRaw. Change text and checks
// together.
constexpr const char* kDirectoryText = R"HELP(Directory text (dump writes it, build reads it)

  One line per entry, fields separated by tabs, in this order:
    entry name number baud databits parity stopbits script password
    lastcall totalcalls p d extra raw
  dump writes a header line naming the fields, then all 200 entries. build
  skips a line whose first field is "entry", empty lines and lines that
  begin with "#"; it accepts LF or CR LF line ends.

  entry       1 to 200, each at most once; entries not listed are empty
              entries. With --renumber the rows are numbered in the order
              they stand (1, 2, ...) and this field is not read.
  name, number, script, password
              text of at most 27, 19, 12 and 14 characters. Every byte is
              written as its code page 437 glyph in UTF-8 (0x01 is U+263A,
              0xFF is U+00A0), except NUL, tab, newline and backslash,
              written \0, \t, \n and \\.
  baud        110 300 1200 2400 4800 9600 19200 38400 57600 115200
  databits    7 or 8;   parity  E M N O or S;   stopbits  1 or 2 (2 only
              with 7 data bits)
  lastcall    yyyy-mm-dd (1900-01-01 to 2078-12-31), empty for no date, or
              #N for a stored day number that no date gives back
  totalcalls  -9999 to 99999
  p           one character (written like the texts); empty for the byte 0
  d           F or H; empty for the byte 0, which DRX shows as F
  extra       the 18 bytes DRX carries without showing them, as 36 hex
              digits: record bytes 28-29, 50-51, 83-84, 102-110 and
              115-117, in that order (104, 106, 109 and 110 are 0 or 1)
  raw         the record's bytes that the fields before it do not show,
              as runs OFFSET:HEX separated by blanks (OFFSET 0 to 117, the
              place of the run's first byte in the 118-byte record): the
              unused bytes 72-78, what lies past the end of a text, a value
              that DRX reads as another (a stored baud of 2401 shows as
              2400). A run for a field changed since the dump is dropped,
              so that the change stands.

  The fields show what DRX shows after loading the file. An empty field
  takes the value of the empty entry, the bytes DRX gives a blank entry:
  the default line settings (2400 baud, 8N1), no date, 0 calls, p and d
  the byte 0, extra all zero, no raw bytes; trailing fields may be left
  out. So a dump built back gives the file byte for byte, and a text with
  no entries (build /dev/null) a new directory of 200 empty entries.
)HELP";

// The keys listed here are those of kSettingKeys and of colourKeys in Cnf; a key added to one of
// these must be told here as well. The default values quoted are put into the image by Cnf before
// it reads the first line.
constexpr const char* kSettingsText = R"HELP(Settings text (cnf reads it)

  "key = value" lines; empty lines and lines beginning with "#" are
  skipped. A value in double quotes is taken as it stands (for a blank).
  Keys left out take the values DRX uses when it finds no KOLTER.CNF.

  parity = N            E M N O or S
  databits = 8          7 or 8
  stopbits = 1          1 or 2
  baud = 2400           the default line speed, 1 to 2147483647
  dateformat = mm-dd-yy the date picture, at most 10 characters
  separator = -         date separator, one character
  markchar = 0xFB       mark column character
  bottomfill = " "      character around the bottom line's text
  sound = on            on or off
  retrace = on          on or off (wait for the display retrace)
  explode = off         on or off (exploding windows)
  version = 4.2         the version text, at most 4 characters
  backdrop border prompt normal bar bottomline help frame
  slot1 slot2 slot3 slot4 slot5 slot12
                        colours: a number 0-255 (0x1F) or "FG on BG" with
                        the names black blue green cyan red magenta brown
                        lightgrey darkgrey lightblue lightgreen lightcyan
                        lightred lightmagenta yellow white; left out, the
                        colours of a light grey on black screen
  A character value is one character (UTF-8, as code page 437) or 0xNN.
)HELP";

// Only the general help prints these. The help of a single command goes no further than its
// format.
constexpr const char* kExamples = R"HELP(Examples
  fontool dump KOLTER.FON > kolter.tsv   the directory as a table: edit it
  fontool build kolter.tsv KOLTER.FON    in a spreadsheet or VisiData and
                                         build it back; import every column
                                         as text, or a spreadsheet drops
                                         leading zeros (0123) and rewrites
                                         dates; save tab-separated, no quotes
  fontool build --renumber sorted.tsv KOLTER.FON
                                         the rows as sorted, numbered 1, 2, ...
  fontool build /dev/null NEW.FON        a new directory, all 200 entries
                                         empty
)HELP";

// This and the two summaries below reach the user through kCommands, where RunCommand sets them
// between the usage line and kCommon.
constexpr const char* kDumpSummary =
    "Writes the 200 entries of FILE.FON as tab-separated text on standard\n"
    "output: a header line, then one line per entry. fontool build turns the\n"
    "text back into the same file, byte for byte.\n";

constexpr const char* kBuildSummary =
    "Turns a text as dump writes it into OUT.FON. Every mistake is reported with\n"
    "its line and field, and then nothing is written; OUT.FON is written whole\n"
    "or not at all.\n"
    "\n"
    "  --renumber  take the rows in the order they stand and number them 1, 2,\n"
    "              ... (after a sort in a spreadsheet); without it, the entry\n"
    "              column places each row, and a repeated entry is a mistake\n";

constexpr const char* kCnfSummary =
    "Writes a 3,072-byte OUT.CNF from \"key = value\" lines. Every mistake is\n"
    "reported with its line and key, and then nothing is written.\n";

// Put together when asked for, because the formats are separate texts that the help of the
// commands prints too.
std::string TopHelp() {
  return std::string(kUsage) +
         "Kolter dialing directories (.FON) and KOLTER.CNF as readable text.\n"
         "\n"
         "  dump    writes the 200 entries of FILE.FON as tab-separated text on\n"
         "          standard output\n"
         "  build   turns such a text back into OUT.FON (--renumber: the rows\n"
         "          in the order they stand)\n"
         "  cnf     writes a 3,072-byte OUT.CNF from \"key = value\" lines\n"
         "\n" +
         kCommon + "\n" + kDirectoryText + "\n" + kSettingsText + "\n" + kExamples +
         "\nMore in fontool(1).\n";
}

// The lines of --version under the first, as GNU tools print them: the
// holder LICENSE names and the licence it grants.
constexpr const char* kVersionText = "fontool (drx) " DRX_PACKAGE_VERSION "\n" DRX_COPYRIGHT
                                     "\n"
                                     "License MIT: <https://opensource.org/licenses/MIT>.\n"
                                     "This is free software: you are free to change and "
                                     "redistribute it.\n"
                                     "There is NO WARRANTY, to the extent permitted by law.\n";

// The names stand in the order in which DumpLine fills the fields and ParseFields reads them.
// Build knows the header by its first field, "entry", and does not look at the other names, so
// renaming a column changes nothing while moving one does.
constexpr const char* kHeader =
    "entry\tname\tnumber\tbaud\tdatabits\tparity\tstopbits\tscript\tpassword\tlastcall\t"
    "totalcalls\tp\td\textra\traw";
// Fourteen fields that describe the record and the raw column after them. A row may have fewer,
// but Build notes a mistake for one that has more.
constexpr std::size_t kFields = 15;

// The conversions run under one picture both ways; the stored day number
// makes the choice of picture invisible.
constexpr std::string_view kPicture = "mm-dd-yy";

// The record bytes behind the "extra" field.
constexpr std::array<int, 18> kExtraBytes = {28,  29,  50,  51,  83,  84,  102, 103, 104,
                                             105, 106, 107, 108, 109, 110, 115, 116, 117};
// Those of the extra bytes that a text may set only to 0 or 1. A record that holds another value
// there has it carried by the raw column.
constexpr std::array<int, 4> kFlagBytes = {104, 106, 109, 110};

// The one kind of error this program throws itself. The message has no program name; main puts
// that in front, and Mistakes collects messages where several are to be told at once.
struct Failure {
  std::string message;
};

// Marked as not returning, so a function that must give a value can end with a call to it.
[[noreturn]] void Fail(std::string message) { throw Failure{std::move(message)}; }

// Messages are ASCII outside a UTF-8 locale (main decides).
bool g_utf8 = true;

// Text from the user or a file, made safe to print in a message.
std::string Shown(std::string_view text) { return EscapeForDisplay(text, g_utf8); }
// For text quoted back from the input. It passes through Shown first, so control characters in a
// file reach the terminal only in escaped form.
std::string Quoted(std::string_view text) { return "'" + Shown(text) + "'"; }

std::string SystemError(int err) { return std::strerror(err); }

// "-" is standard input or output; messages call it so.
constexpr std::string_view kStandard = "-";
// Gives standard input a readable name in messages; a real path is escaped, since a file name can
// hold odd bytes as well.
std::string InputName(const std::string& path) {
  return path == kStandard ? "standard input" : Shown(path);
}

// The whole of a file, or of standard input for "-".
std::string ReadInput(const std::string& path) {
  const bool standard = path == kStandard;
  const int fd = standard ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // The error number comes in as an argument, read before close() can change errno. Standard input
  // is left open, since this function did not open it.
  auto fail = [&](int err) {
    if (fd >= 0 && !standard) close(fd);
    Fail(InputName(path) + ": cannot be read (" + SystemError(err) + ")");
  };
  if (fd < 0) fail(errno);
  std::string data;
  char block[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    // A signal that arrives before any byte was read is no failure; the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);  // a folder gives EISDIR here
    // Zero bytes mean the end of the input. A short block does not, which is why a pipe is read on
    // until this point.
    if (n == 0) break;
    data.append(block, static_cast<std::size_t>(n));
  }
  if (!standard) close(fd);
  return data;
}

// Written whole to standard output, which is then closed: a failed write
// or close is an error, a reader that has gone (`fontool dump X | head`)
// ends the run quietly, as SIGPIPE does. A .FON or KOLTER.CNF is not sent
// to a terminal, where its bytes would only garble the screen.
void WriteStandardOutput(const std::string& bytes, bool binary) {
  // Checked before the first byte goes out. Help texts and dumps pass binary as false and may go
  // to a terminal.
  if (binary && isatty(STDOUT_FILENO))
    Fail("standard output: is a terminal; nothing written (redirect it to a file or a pipe)");
  const int error = WriteAndCloseStandardOutput(bytes);
  if (error == EPIPE) EndAsBrokenPipe();
  if (error != 0) Fail("standard output: cannot be written (" + SystemError(error) + ")");
}

// The output is written as drx saves a directory: a regular file, or a
// link followed to one, is replaced whole, by a new file made beside the
// file it stands for and renamed over it; anything else is refused, since
// writing there (a FIFO, a device) is not writing a file. A failure at any
// step leaves the output as it was.

std::string ParentOf(const std::string& path) {
  // "dir/x" gives "dir", "/x" gives "/", and a name without a slash gives ".", so the result can
  // be opened or put before another name in each case.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a name stands for, following links (as open() would), and what
// stands there: nothing, a regular file or something else.
struct OutputTarget {
  // The name at the end of the links. The new file is renamed to this one, so a link given by the
  // user stays a link.
  std::string path;
  // While this is false, st does not describe a file to be replaced and its mode and owner must
  // not be used.
  bool exists = false;
  struct stat st {};
};

// Walks the links itself with lstat, which looks at the link and not at what it points to. That
// way the final name is known, and a link whose end is missing leads to a new file at that end.
OutputTarget FindTarget(const std::string& given) {
  OutputTarget t;
  t.path = given;
  for (int hops = 0;; ++hops) {
    if (lstat(t.path.c_str(), &t.st) != 0) {
      // Returns with exists still false, so the caller creates the file with the mode of a new
      // one.
      if (errno == ENOENT) return t;  // a new file, or the missing end of a link
      Fail(Shown(given) + ": cannot be written (" + SystemError(errno) + ")");
    }
    if (!S_ISLNK(t.st.st_mode)) break;
    // Links that point at each other would keep the loop going for ever; after 40 of them the
    // error is the one the system itself gives for too many.
    if (hops == 40) Fail(Shown(given) + ": cannot be written (" + SystemError(ELOOP) + ")");
    std::string link(4096, '\0');
    const ssize_t n = readlink(t.path.c_str(), link.data(), link.size());
    if (n < 0) Fail(Shown(given) + ": cannot be written (" + SystemError(errno) + ")");
    // readlink cuts a long target silently. A buffer filled to its last byte may hold only a part
    // of the name, so it counts as too long.
    if (static_cast<std::size_t>(n) >= link.size())
      Fail(Shown(given) + ": cannot be written (" + SystemError(ENAMETOOLONG) + ")");
    link.resize(static_cast<std::size_t>(n));
    // A relative link counts from the folder that holds it: "/data/a" pointing to "old/b" stands
    // for "/data/old/b", wherever the program was started.
    t.path = link[0] == '/' ? link : ParentOf(t.path) + "/" + link;
  }
  if (!S_ISREG(t.st.st_mode)) {
    const char* what = S_ISDIR(t.st.st_mode)                              ? "a folder"
                       : S_ISFIFO(t.st.st_mode)                           ? "a FIFO"
                       : S_ISSOCK(t.st.st_mode)                           ? "a socket"
                       : (S_ISCHR(t.st.st_mode) || S_ISBLK(t.st.st_mode)) ? "a device"
                                                                          : "not a file";
    // Names the path as the user gave it, not the one reached through links.
    Fail(Shown(given) + ": is " + std::string(what) + ", not a regular file; nothing written");
  }
  t.exists = true;
  return t;
}

// The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
// 077 the result is 0644 & ~077 = 0600.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0644 & ~mask;
}

// The steps stand in a strict order: fill a private file beside the target, give it its owner and
// mode, sync and close it, then rename it. Up to the rename the old file is untouched. The new
// file has to be in the same folder, since a rename works only within one file system.
void WriteFileWhole(const std::string& path, const std::string& bytes) {
  if (path == kStandard) return WriteStandardOutput(bytes, /*binary=*/true);
  const OutputTarget target = FindTarget(path);
  const std::string folder = ParentOf(target.path);
  // A replaced file passes on all its permission bits; a new one gets what the user's mask allows.
  const mode_t mode = target.exists ? (target.st.st_mode & 07777) : NewFileMode();

  // Made anew (never an existing file or a link) and private until it is
  // complete: the directory may hold passwords.
  std::string temp;
  int fd = -1;
  std::random_device random;
  for (int attempt = 0; fd < 0; ++attempt) {
    // For a name without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole name
    // is used. The leading dot keeps the unfinished file out of ordinary listings.
    temp = folder + "/." + target.path.substr(target.path.rfind('/') + 1) + ".fontool" +
           std::to_string(random() % 1000000);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A name that is taken already is tried again with another number, up to a limit. Any other
    // error, such as a folder without write permission, ends the run at once.
    if (fd < 0 && (errno != EEXIST || attempt == 100))
      Fail(Shown(path) + ": cannot be written (" + SystemError(errno) + ")");
  }
  // Used from here until the rename has succeeded: it removes the unfinished file before it
  // reports the step that failed. It sees fd by reference, so it closes the file only while fd
  // still holds a descriptor.
  auto fail = [&](const char* step, int err) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    Fail(Shown(path) + ": cannot be written (" + std::string(step) + ": " + SystemError(err) + ")");
  };
  // One write may take fewer bytes than offered, so the loop goes on from the first byte not yet
  // taken.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing and gives no error would repeat for ever; it is treated as a full
    // disk.
    if (n <= 0) fail("write", n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  // The owner of a file written for someone else stays that someone (as far
  // as this user may say so); the mode is the old file's.
  if (target.exists && (target.st.st_uid != geteuid() || target.st.st_gid != getegid()))
    (void)!fchown(fd, target.st.st_uid, target.st.st_gid);
  // Comes after the change of owner, since that can clear some mode bits. It also widens the 0600
  // from the creation only now that the content is complete.
  if (fchmod(fd, mode) != 0) fail("chmod", errno);
  // The data must be on the disk before the name points to it. Otherwise a crash just after the
  // rename could leave an empty or partial file under the old name.
  if (fsync(fd) != 0) fail("fsync", errno);
  const int closed = close(fd);
  // Cleared before the result is looked at, so that fail does not close the descriptor a second
  // time.
  fd = -1;
  if (closed != 0) fail("close", errno);
  if (rename(temp.c_str(), target.path.c_str()) != 0) fail("rename", errno);

  // The rename is an entry in the folder, and it lasts through a crash only once the folder itself
  // is synced.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // EINVAL is let pass, since some file systems cannot sync a folder. Other errors are reported,
  // but by now the new file is in place, so the message says that it was written.
  if (dir < 0 || (fsync(dir) != 0 && errno != EINVAL)) {
    const int err = errno;
    if (dir >= 0) close(dir);
    Fail(Shown(path) + ": written, but its folder could not be synced (" + SystemError(err) + ")");
  }
  close(dir);
}

// ---- text fields ---------------------------------------------------------

std::string EncodeText(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // Tab and newline would break the row apart, and a bare backslash would read as the start of
    // an escape. The other control bytes become visible glyphs through the table, so a carriage
    // return in a name cannot be taken for a line end.
    switch (c) {
      case '\0': out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      default: AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    }
  }
  return out;
}

std::string HexByte(std::uint8_t b) {
  // Four characters, such as "0x0A", and the closing NUL.
  char text[5];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

// "field: " before a message about it; nothing for a value of no field.
std::string Label(const char* field) { return *field ? std::string(field) + ": " : std::string(); }

// The code page 437 bytes a text field stands for; a mistake names the
// character at fault and where it stands in the field.
std::string DecodeText(std::string_view text, const char* field) {
  std::string out;
  int character = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Counts characters from 1 and not bytes. An escape counts as one, and so does a glyph that
    // takes several bytes in UTF-8, so the number matches what the user sees.
    ++character;
    const std::string at = Label(field) + "character " + std::to_string(character) + ", ";
    if (text[i] == '\\') {
      // A backslash at the very end has no next character; the NUL put in its place matches none
      // of the cases and is reported as an unknown escape.
      const char next = i + 1 < text.size() ? text[i + 1] : '\0';
      switch (next) {
        case '0': out += '\0'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case '\\': out += '\\'; break;
        default:
          Fail(at + Quoted(text.substr(i, 2)) +
               ", is an unknown escape (the escapes are \\0 \\t \\n \\\\)");
      }
      i += 2;
      continue;
    }
    const auto decoded = DecodeUtf8(text, i);
    const char32_t ch = decoded ? decoded->first : 0;
    const int length = decoded ? static_cast<int>(decoded->second) : 0;
    // A length of 0 stands for bytes that do not decode. There is no character to show then, so
    // the message gives the first bad byte in hex.
    if (length == 0)
      Fail(at + "the byte " + HexByte(static_cast<std::uint8_t>(text[i])) + ", is not UTF-8");
    const auto byte = UnicodeToCp437(ch);
    // Valid UTF-8 that the code page has no place for. The message shows both the character and
    // its code, since many characters look alike.
    if (!byte) {
      char code[12];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
      Fail(at + Quoted(text.substr(i, static_cast<std::size_t>(length))) + " (" + code +
           "), is not in code page 437");
    }
    out += static_cast<char>(*byte);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// A setting's text in code page 437; a mistake names the character.
std::string DecodeCharacters(std::string_view text) { return DecodeText(text, ""); }

// Takes digits with an optional minus sign and nothing else: no plus, no blanks, no empty text.
// Leading zeros are allowed, so "007" is 7. The callers check the range that fits their field.
std::optional<long long> ParseInteger(std::string_view s) {
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  // The sign is gone by now, so this counts digits. Twelve of them stay far below the limit of
  // long long, and the loop cannot overflow.
  if (s.empty() || s.size() > 12) return std::nullopt;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

int HexDigit(char c) {
  return (c >= '0' && c <= '9')   ? c - '0'
         : (c >= 'a' && c <= 'f') ? c - 'a' + 10
         : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                  : -1;
}

// Bytes from pairs of hex digits; a mistake names the digit at fault.
std::string ParseHex(std::string_view hex, const std::string& what) {
  // Each character is checked before the length, so a stray letter is named as such and not
  // reported as an odd count.
  for (std::size_t i = 0; i < hex.size(); ++i)
    if (HexDigit(hex[i]) < 0)
      Fail(what + ": " + Quoted(hex.substr(i, 1)) + " (character " + std::to_string(i + 1) +
           ") is not a hex digit");
  if (hex.size() % 2 != 0)
    Fail(what + ": " + std::to_string(hex.size()) + " hex digits, not an even number");
  std::string bytes;
  // Two digits make a byte, the high one first: "1f" gives 1 * 16 + 15 = 31.
  for (std::size_t i = 0; i < hex.size(); i += 2)
    bytes += static_cast<char>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1]));
  return bytes;
}

// Two lower-case digits for each byte, with a leading zero where needed, so that ParseHex can pair
// them again.
void AppendHex(std::string& out, std::uint8_t b) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", b);
  out += hex;
}

// Writes a text with its length in front: "AB" puts 2 at `at` and the letters in the two bytes
// after it. Bytes past the text keep what the record had there. A text that is too long is refused
// and not cut.
void PutString(FonRecord& r, int at, int capacity, std::string_view text, const char* field) {
  // The size counts decoded bytes, one for each character, so the first character too many is
  // number capacity + 1. It is encoded again for the message.
  if (text.size() > static_cast<std::size_t>(capacity))
    Fail(std::string(field) + ": " + std::to_string(text.size()) + " characters, at most " +
         std::to_string(capacity) + " (character " + std::to_string(capacity + 1) + " is " +
         Quoted(EncodeText(text.substr(static_cast<std::size_t>(capacity), 1))) + ")");
  r.bytes[at] = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    r.bytes[at + 1 + i] = static_cast<std::uint8_t>(text[i]);
}

// ---- entries -------------------------------------------------------------

// The mistakes found in an input, each told with its place, all of them:
// one round of fixes in the spreadsheet is then enough.
class Mistakes {
 public:
  // Runs one check; a failure is noted and the next check still runs.
  template <class Check>
  bool Try(Check&& check) {
    // Catches only Failure. Another exception, such as running out of memory, passes on to main
    // and ends the run.
    try {
      check();
      return true;
    } catch (const Failure& f) {
      found_.push_back(f.message);
      return false;
    }
  }
  // The failures noted since `from`, each put after `place`.
  void Place(std::size_t from, const std::string& place) {
    // The checks do not know which line they work on. The caller remembers Count() before a row
    // and names the place for all that came after.
    for (std::size_t i = from; i < found_.size(); ++i) found_[i] = place + found_[i];
  }
  void Note(std::string mistake) { found_.push_back(std::move(mistake)); }
  std::size_t Count() const { return found_.size(); }
  // Stops the run with every mistake, one a line.
  void FailIfAny() const {
    if (found_.empty()) return;
    std::string all;
    // main writes the program's name once, before the first message, so each further line gets its
    // own here.
    for (const std::string& m : found_) all += (all.empty() ? "" : "\nfontool: ") + m;
    Fail(all);
  }

 private:
  std::vector<std::string> found_;
};

using Fields = std::vector<std::string_view>;

// Keeps empty fields: n tabs give n + 1 fields, and even an empty line gives one, so the first may
// be read without a check. The views point into the caller's line and are good only as long as
// that text lives.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// Counts after decoding, so the two characters of an escape such as \t pass as one byte. An empty
// text fails, so callers handle an optional field before they come here.
std::uint8_t OneCharacter(std::string_view text, const char* field) {
  const std::string bytes = DecodeText(text, field);
  if (bytes.size() != 1) Fail(std::string(field) + ": " + Quoted(text) + " is not one character");
  return static_cast<std::uint8_t>(bytes[0]);
}

// Tells three forms apart: empty for no date, #N for a stored number taken as it is, and a date.
// The #N form keeps a number that DumpLine could not write as a date.
DayNumber ParseLastCall(std::string_view text) {
  if (text.empty()) return kNoDate;
  if (text[0] == '#') {
    const auto v = ParseInteger(text.substr(1));
    // The day number is stored in 16 bits, so 65535 is the largest that fits. A "#" with nothing
    // after it fails here too.
    if (!v || *v < 0 || *v > 65535)
      Fail("lastcall: " + Quoted(text) + ": #N needs N from 0 to 65535");
    return static_cast<DayNumber>(*v);
  }
  // The length and the two dashes are checked first, so the pieces cut out below lie where they
  // are expected and "2024-1-5" is refused.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-')
    Fail("lastcall: " + Quoted(text) + " is not a date written yyyy-mm-dd");
  const auto y = ParseInteger(text.substr(0, 4)), m = ParseInteger(text.substr(5, 2)),
             d = ParseInteger(text.substr(8));
  if (!y || !m || !d) Fail("lastcall: " + Quoted(text) + " is not a date written yyyy-mm-dd");
  const DayNumber day =
      ToDayNumber(static_cast<int>(*d), static_cast<int>(*m), static_cast<int>(*y));
  // A day that does not exist comes back as kNoDate. It must be an error here, or a mistyped date
  // would silently turn into no date.
  if (*y < 1900 || day == kNoDate)
    Fail("lastcall: " + Quoted(text) + " is no date from 1900-01-01 to 2078-12-31");
  return day;
}

// The record that an entry's fields before "raw" describe: the empty entry
// with each field given written over it. Each field that cannot be taken
// is noted in `mistakes`.
FonRecord ParseFields(const Fields& f, Mistakes& mistakes) {
  // A field the row does not have reads as empty. Together with the empty record below, this is
  // what lets trailing fields be left out.
  auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string_view(); };
  FonRecord r = EmptyFonRecord();
  // Decoding and storing are one check, so a name with a bad character gives one message and the
  // next field is still read.
  auto text = [&](int at, int capacity, std::size_t i, const char* name) {
    mistakes.Try([&] { PutString(r, at, capacity, DecodeText(field(i), name), name); });
  };
  text(rec::kName, rec::kNameCap, 1, "name");
  text(rec::kNumber, rec::kNumberCap, 2, "number");

  mistakes.Try([&] {
    if (field(3).empty()) return;
    const auto v = ParseInteger(field(3));
    // A speed is accepted when rounding leaves it as it is: 2400 stays 2400, while 2401 is refused
    // since it would be shown as another speed. The upper limit is tested before the rounding.
    if (!v || *v > kBaudRates.back() || RoundBaud(*v) != *v)
      Fail("baud: " + Quoted(field(3)) +
           " is not one of 110 300 1200 2400 4800 9600 19200 38400 57600 115200");
    StoreI32(&r.bytes[rec::kBaud], static_cast<std::int32_t>(*v));
  });

  // Starts from the value of the empty entry, so an empty field keeps it and the check of the pair
  // below still has both numbers.
  int dataBits = LoadI16(&r.bytes[rec::kDataBits]);
  // Also true for an empty field: it says that the number can be relied on, not that the row gave
  // one.
  const bool dataBitsTaken = mistakes.Try([&] {
    if (field(4).empty()) return;
    if (field(4) != "7" && field(4) != "8")
      Fail("databits: " + Quoted(field(4)) + " is not 7 or 8");
    dataBits = field(4)[0] - '0';
  });
  mistakes.Try([&] {
    if (field(5).empty()) return;
    const std::uint8_t parity = OneCharacter(field(5), "parity");
    if (std::string_view("EMNOS").find(static_cast<char>(parity)) == std::string_view::npos)
      Fail("parity: " + Quoted(field(5)) + " is not E, M, N, O or S");
    r.bytes[rec::kParity] = parity;
  });
  int stopBits = LoadI16(&r.bytes[rec::kStopBits]);
  const bool stopBitsTaken = mistakes.Try([&] {
    if (field(6).empty()) return;
    if (field(6) != "1" && field(6) != "2")
      Fail("stopbits: " + Quoted(field(6)) + " is not 1 or 2");
    stopBits = field(6)[0] - '0';
  });
  // The pair is judged only when both numbers are good; otherwise one mistyped field would bring a
  // second, misleading message. An empty databits field counts as 8, so 2 stop bits with it are
  // refused.
  if (dataBitsTaken && stopBitsTaken)
    mistakes.Try([&] {
      if (dataBits == 8 && stopBits == 2) Fail("stopbits: 2 stop bits need 7 data bits, not 8");
    });
  StoreU16(&r.bytes[rec::kDataBits], static_cast<std::uint16_t>(dataBits));
  StoreU16(&r.bytes[rec::kStopBits], static_cast<std::uint16_t>(stopBits));

  text(rec::kScript, rec::kScriptCap, 7, "script");
  text(rec::kPassword, rec::kPasswordCap, 8, "password");
  mistakes.Try([&] { StoreU16(&r.bytes[rec::kLastCall], ParseLastCall(field(9))); });

  mistakes.Try([&] {
    if (field(10).empty()) return;
    const auto v = ParseInteger(field(10));
    // A narrower range than the 32 bits of the record. A stored total that the fields do not show
    // exactly is left to the raw column.
    if (!v || *v < -9999 || *v > 99999)
      Fail("totalcalls: " + Quoted(field(10)) + " is not a number from -9999 to 99999");
    StoreI32(&r.bytes[rec::kTotalCalls], static_cast<std::int32_t>(*v));
  });

  mistakes.Try([&] {
    // Any single character will do here, unlike the field after it, which takes only F or H. Empty
    // leaves the byte 0 of the empty entry.
    if (!field(11).empty()) r.bytes[rec::kP] = OneCharacter(field(11), "p");
  });
  mistakes.Try([&] {
    if (field(12).empty()) return;
    const std::uint8_t d = OneCharacter(field(12), "d");
    if (d != 'F' && d != 'H') Fail("d: " + Quoted(field(12)) + " is not F or H");
    r.bytes[rec::kD] = d;
  });

  mistakes.Try([&] {
    const std::string_view extra = field(13);
    if (extra.empty()) return;
    const std::string bytes = ParseHex(extra, "extra");
    // The hex is known to be of even length here, so a wrong count of bytes can be told to the
    // user in digits.
    if (bytes.size() != kExtraBytes.size())
      Fail("extra: " + std::to_string(extra.size()) + " hex digits, not 36");
    for (std::size_t i = 0; i < kExtraBytes.size(); ++i)
      r.bytes[kExtraBytes[i]] = static_cast<std::uint8_t>(bytes[i]);
    // Tested in the record, after the bytes have been spread to their offsets, so the message can
    // name the offset. The record is changed already at that point, but the mistake noted keeps
    // Build from writing it.
    for (int at : kFlagBytes)
      if (r.bytes[at] > 1)
        Fail("extra: byte " + std::to_string(at) + " is " + HexByte(r.bytes[at]) +
             ", not 0 or 1 (a stored value beyond 1 goes in raw)");
  });
  return r;
}

// The parts of a record that DRX reads as one field each: a raw run is
// written back into one only while that field still reads as the text
// shows it. Data and stop bits are one part, since DRX reads the stop bits
// by the data bits.
struct Part {
  // Offsets in the record, with both ends included.
  int first, last;
};
// The parts follow one another from byte 0 to byte 117 without gap or overlap. A byte left out
// here would never take its raw value, and DumpLine would then refuse a record that needs one
// there.
constexpr Part kParts[] = {
    {0, 27},    {28, 29},   {30, 49},   {50, 51},   {52, 55},   {56, 56},   {57, 69},   {70, 71},
    {72, 78},   {79, 82},   {83, 84},   {85, 85},   {86, 86},   {87, 101},  {102, 103}, {104, 104},
    {105, 105}, {106, 106}, {107, 108}, {109, 109}, {110, 110}, {111, 114}, {115, 117},
};

// What DRX shows of a record once loaded.
EntryLine Reading(const FonRecord& r) { return RecordToEntryLine(r, 1, kPicture); }

using RawBytes = std::array<std::optional<std::uint8_t>, kFonRecordSize>;

// Reads runs such as "0:41 72:0a0b", which sets bytes 0, 72 and 73 and leaves the others unset.
// Unset is not the same as 0: WithRaw changes only the bytes that are given.
RawBytes ParseRaw(std::string_view raw) {
  RawBytes bytes;
  while (!raw.empty()) {
    const std::size_t blank = raw.find(' ');
    const std::string_view run = raw.substr(0, blank);
    raw.remove_prefix(blank == std::string_view::npos ? raw.size() : blank + 1);
    // Several blanks in a row give empty runs, which mean nothing.
    if (run.empty()) continue;
    const std::size_t colon = run.find(':');
    const auto offset =
        colon == std::string_view::npos ? std::nullopt : ParseInteger(run.substr(0, colon));
    if (!offset || *offset < 0) Fail("raw: " + Quoted(run) + " is not OFFSET:HEX");
    const std::string value = ParseHex(run.substr(colon + 1), "raw: " + Quoted(run));
    if (value.empty()) Fail("raw: " + Quoted(run) + " holds no bytes");
    // Tested before the offset is used as an index. "117:01" ends at 118 and fits; "117:0102"
    // would end at 119. The sum is made in long long, so a huge offset cannot wrap round.
    if (*offset + static_cast<long long>(value.size()) > kFonRecordSize)
      Fail("raw: " + Quoted(run) + " runs past the record's last byte, 117");
    for (std::size_t i = 0; i < value.size(); ++i) {
      auto& b = bytes[static_cast<std::size_t>(*offset) + i];
      // Overlapping runs leave open which value is meant, so they are an error even when both give
      // the same byte.
      if (b)
        Fail("raw: byte " + std::to_string(*offset + static_cast<long long>(i)) +
             " is given twice");
      b = static_cast<std::uint8_t>(value[i]);
    }
  }
  return bytes;
}

// The record: the fields' bytes, and over them each part's raw bytes while
// they leave that part reading as the fields say.
FonRecord WithRaw(FonRecord r, const RawBytes& raw) {
  for (const Part& part : kParts) {
    // Starts from the record built so far, so the parts accepted before stay in the comparison.
    FonRecord candidate = r;
    bool given = false;
    for (int i = part.first; i <= part.last; ++i) {
      if (!raw[i]) continue;
      candidate.bytes[i] = *raw[i];
      given = true;
    }
    // A part's bytes are taken together or not at all. A stored speed of 2401 beside the field
    // 2400 still reads as 2400, so it is kept; bytes that would make the record read otherwise
    // than its fields are dropped.
    if (given && Reading(candidate).bytes == Reading(r).bytes) r = candidate;
  }
  return r;
}

FonRecord ParseEntry(const Fields& f, Mistakes& mistakes) {
  FonRecord r = ParseFields(f, mistakes);
  RawBytes raw;
  // Field 14 counts from 0 and is the last one. When it has a mistake nothing is assigned, raw
  // stays empty, and the row's other mistakes have been noted already.
  if (f.size() > 14) mistakes.Try([&] { raw = ParseRaw(f[14]); });
  return WithRaw(r, raw);
}

// The flags choose the ends. DumpLine takes blanks off the back of names and off the front of
// numbers, and leaves those at the other end, which belong to the text.
std::string_view TrimBlanks(std::string_view s, bool front, bool back) {
  while (front && !s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (back && !s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One line of a dump: the fields as DRX shows the record, and in raw the
// bytes they do not show.
std::string DumpLine(int n, const FonRecord& r) {
  const EntryLine line = RecordToEntryLine(r, n, kPicture);
  // Cuts a column out of the line as shown, takes off its padding and encodes what is left.
  // Encoding comes last, so that only plain blanks are trimmed.
  auto shown = [&](int at, int length, bool front, bool back) {
    return EncodeText(TrimBlanks(line.View(at, length), front, back));
  };
  auto character = [](std::uint8_t b) {
    return b == 0 ? std::string() : EncodeText(std::string(1, static_cast<char>(b)));
  };
  std::string lastCall;
  // Read from the record and not from the line, because the line holds the date under one picture
  // and the text needs the full year.
  const DayNumber day = LoadU16(&r.bytes[rec::kLastCall]);
  if (day != kNoDate) {
    const CalendarDate d = FromDayNumber(day);
    // Written as a date only if that date leads back to the same number. Otherwise the number
    // itself goes out as #N, which ParseLastCall takes without changing it.
    if (ToDayNumber(d.day, d.month, d.year) == day) {
      char text[11];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
      lastCall = text;
    } else {
      lastCall = "#" + std::to_string(day);
    }
  }
  // The bytes DRX carries, as its save writes them back.
  const FonRecord saved = EntryLineToRecord(line, kPicture, 2000);
  std::string extra;
  // The order of kExtraBytes is part of the text format; ParseFields puts the bytes back by the
  // same list.
  for (int at : kExtraBytes) AppendHex(extra, saved.bytes[at]);
  // In the order of kHeader, with the raw column still missing, because it depends on what these
  // fields leave unsaid.
  std::vector<std::string> fields = {
      std::to_string(n),
      shown(el::kName, el::kNameLen, false, true),
      shown(el::kNumber, el::kNumberLen, true, false),
      std::to_string(RoundBaud(LoadI32(&r.bytes[rec::kBaud]))),
      std::string(1, static_cast<char>(line[el::kDataBits])),
      std::string(1, static_cast<char>(line[el::kParity])),
      std::string(1, static_cast<char>(line[el::kStopBits])),
      shown(el::kScript, el::kScriptLen, false, true),
      shown(el::kPassword, el::kPasswordLen, false, true),
      lastCall,
      std::string(TrimBlanks(line.View(el::kTotal, el::kTotalLen), true, true)),
      character(r.bytes[rec::kP]),
      r.bytes[rec::kD] == 0 ? std::string() : std::string(1, static_cast<char>(line[el::kD])),
      extra,
  };

  // Whatever the fields leave out, byte for byte.
  Mistakes none;
  // Reads the fields with the parser that Build uses. What this gives is what the text says
  // without a raw column, so any byte that differs from the record must be added there. The views
  // passed in are used up before the vector grows below.
  const FonRecord base = ParseFields(Fields(fields.begin(), fields.end()), none);
  std::string raw;
  // Neighbouring bytes that differ share one run: with 72, 73 and 80 different the column reads
  // like "72:0102 80:05". A record that the fields give exactly leaves it empty.
  for (int i = 0; i < kFonRecordSize;) {
    if (r.bytes[i] == base.bytes[i]) {
      ++i;
      continue;
    }
    if (!raw.empty()) raw += ' ';
    raw += std::to_string(i) + ":";
    for (; i < kFonRecordSize && r.bytes[i] != base.bytes[i]; ++i) AppendHex(raw, r.bytes[i]);
  }
  fields.push_back(raw);
  // The text must give the record back; a dump that could not is no dump.
  Mistakes found;
  // The finished row is read back through the same path as in Build and compared with the record.
  // This also proves that the runs were not dropped by WithRaw.
  if (none.Count() != 0 ||
      ParseEntry(Fields(fields.begin(), fields.end()), found).bytes != r.bytes ||
      found.Count() != 0)
    Fail("entry " + std::to_string(n) + " cannot be written as text that gives it back");

  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) text += (i == 0 ? "" : "\t") + fields[i];
  return text + '\n';
}

int Dump(const std::string& path) {
  const std::string image = ReadInput(path);
  // The loop below indexes the image without further checks, so the exact size must be settled
  // here.
  if (image.size() != static_cast<std::size_t>(kFonFileSize))
    Fail(InputName(path) + ": not a .FON file (" + std::to_string(image.size()) + " bytes, not " +
         std::to_string(kFonFileSize) + ")");
  std::string out = std::string(kHeader) + '\n';
  for (int n = 1; n <= kEntries; ++n) {
    FonRecord r;
    for (int i = 0; i < kFonRecordSize; ++i)
      r.bytes[i] = static_cast<std::uint8_t>(image[(n - 1) * kFonRecordSize + i]);
    // The whole text is gathered before anything is written. An entry that fails stops the run
    // with standard output still empty.
    out += DumpLine(n, r);
  }
  WriteStandardOutput(out, /*binary=*/false);
  return 0;
}

// The bytes a text's lines begin after: a byte order mark, which some
// spreadsheets put before UTF-8, is no part of the first line.
std::string_view WithoutByteOrderMark(std::string_view text) {
  // The first line is compared with "entry" and "#", and would match neither with these three
  // bytes in front.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// Reads all rows and collects all mistakes before it writes, so the output file is touched only
// for a text without any. Entries are kept by number, which lets the rows stand in any order.
int Build(const std::string& textPath, const std::string& outPath, bool renumber) {
  const std::string text = ReadInput(textPath);
  std::array<std::optional<FonRecord>, kEntries + 1> entries;
  // The line on which each entry was listed, for the message about a repeated one. Lines count
  // from 1, so 0 means not listed yet; element 0 is unused in both arrays.
  std::array<std::size_t, kEntries + 1> listedAt{};
  int rows = 0;
  std::size_t firstRowTooMany = 0;

  Mistakes mistakes;
  std::size_t lineNumber = 0;
  std::string_view rest = WithoutByteOrderMark(text);
  while (!rest.empty()) {
    // Counts skipped lines too, so the number agrees with what an editor shows.
    ++lineNumber;
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const Fields fields = SplitTabs(line);
    // Any line with this first field is passed over, so a header that a sort has moved down among
    // the rows does no harm.
    if (fields[0] == "entry") continue;
    ++rows;
    // The mistakes from here on belong to this row and get its place at the end of the loop.
    const std::size_t before = mistakes.Count();
    if (fields.size() > kFields)
      mistakes.Note(std::to_string(fields.size()) + " fields, at most " + std::to_string(kFields) +
                    " (field " + std::to_string(kFields + 1) + " is " + Quoted(fields[kFields]) +
                    ")");
    int n = 0;
    if (renumber) {
      // Rows past the last entry keep n at 0. They are still parsed for mistakes but stored
      // nowhere, and one message after the loop speaks for all of them.
      if (rows <= kEntries) {
        n = rows;
      } else if (firstRowTooMany == 0) {
        firstRowTooMany = lineNumber;
      }
    } else {
      const std::optional<long long> number = ParseInteger(fields[0]);
      // 0 marks a row without a valid place. A number that is missing, malformed or out of range
      // ends up there alike.
      n = number && *number >= 1 && *number <= kEntries ? static_cast<int>(*number) : 0;
      if (n == 0) {
        mistakes.Note("entry: " + Quoted(fields[0]) + " is not a number from 1 to 200");
      } else if (listedAt[n]) {
        mistakes.Note("entry: " + std::to_string(n) + " is listed on line " +
                      std::to_string(listedAt[n]) + " too");
      } else {
        listedAt[n] = lineNumber;
      }
    }
    // Parsed whether or not the row has a place, so a bad entry number does not hide mistakes in
    // its other fields.
    const FonRecord r = ParseEntry(fields, mistakes);
    if (n != 0 && !entries[n]) entries[n] = r;
    mistakes.Place(before, InputName(textPath) + ":" + std::to_string(lineNumber) + ": ");
  }
  // Told after the loop because it gives the total number of rows. It brings its own place, since
  // the row it names is not the one read last.
  if (firstRowTooMany != 0)
    mistakes.Note(InputName(textPath) + ":" + std::to_string(firstRowTooMany) + ": row " +
                  std::to_string(kEntries + 1) + " of " + std::to_string(rows) +
                  ": a directory holds 200 entries");
  // The last point at which the run can stop without having touched the output.
  mistakes.FailIfAny();

  // An entry the text leaves out is the empty entry DRX makes.
  const FonRecord empty = EmptyFonRecord();
  // The file is the records one after the other without a header: entry n starts at (n - 1) * 118,
  // the same rule by which Dump reads it.
  std::string image;
  image.reserve(kFonFileSize);
  for (int n = 1; n <= kEntries; ++n) {
    const FonRecord& r = entries[n] ? *entries[n] : empty;
    image.append(reinterpret_cast<const char*>(r.bytes.data()), kFonRecordSize);
  }
  WriteFileWhole(outPath, image);
  return 0;
}

// ---- cnf -----------------------------------------------------------------

// The colour table DRX uses without a KOLTER.CNF: the start-up colour,
// light grey on black.
ColourTable DefaultColours() {
  ColourTable colours;
  SetColours(colours, 0x07, 0x00);
  return colours;
}

// The place in the list is the colour's number, so the order must not change. Capitals are
// accepted, and "gray" is taken as "grey" in the two names that have it.
std::optional<int> ColourNumber(std::string_view name) {
  static const char* const kNames[16] = {"black",    "blue",         "green",      "cyan",
                                         "red",      "magenta",      "brown",      "lightgrey",
                                         "darkgrey", "lightblue",    "lightgreen", "lightcyan",
                                         "lightred", "lightmagenta", "yellow",     "white"};
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (lower == "lightgray") lower = "lightgrey";
  if (lower == "darkgray") lower = "darkgrey";
  for (int i = 0; i < 16; ++i)
    if (lower == kNames[i]) return i;
  return std::nullopt;
}

// "0x1F" and "31" both give 31. A bare "0x" is not taken as hex and then fails as a decimal
// number.
std::optional<unsigned> ByteNumber(std::string_view v) {
  unsigned value = 0;
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    // At most two hex digits, so the value cannot pass 255 and needs no check at the end.
    if (v.size() > 4) return std::nullopt;
    for (char c : v.substr(2)) {
      const int digit = (c >= '0' && c <= '9')   ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
  }
  const auto n = ParseInteger(v);
  if (!n || *n < 0 || *n > 255) return std::nullopt;
  return static_cast<unsigned>(*n);
}

// A number is tried first, then the two names. "yellow on blue" is 14 on 1: the background goes to
// the upper four bits, 1 * 16 + 14 = 0x1E.
std::uint8_t ParseColour(std::string_view v) {
  if (const auto n = ByteNumber(v)) return static_cast<std::uint8_t>(*n);
  const std::size_t on = v.find(" on ");
  if (on != std::string_view::npos) {
    // More than one blank around "on" is allowed; what is left over on the inner sides is trimmed
    // here, and the outer ends were trimmed with the line.
    std::string_view fg = v.substr(0, on), bg = v.substr(on + 4);
    while (!fg.empty() && fg.back() == ' ') fg.remove_suffix(1);
    while (!bg.empty() && bg.front() == ' ') bg.remove_prefix(1);
    const auto f = ColourNumber(fg), b = ColourNumber(bg);
    if (f && b) return static_cast<std::uint8_t>(*b << 4 | *f);
  }
  Fail(Quoted(v) + " is not a colour (a number 0-255, or \"FG on BG\" with colour names)");
}

// Only the full form with four characters counts as a number. A single "7" is therefore the
// character 7 and not the byte with value 7.
std::uint8_t ParseCharacter(std::string_view v) {
  if (v.size() == 4 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X'))
    if (const auto n = ByteNumber(v)) return static_cast<std::uint8_t>(*n);
  // Something like "0xZZ" also arrives here and fails because it is four characters long.
  if (const std::string bytes = DecodeCharacters(v); bytes.size() == 1)
    return static_cast<std::uint8_t>(bytes[0]);
  Fail(Quoted(v) + " is not one character, nor 0xNN");
}

bool ParseSwitch(std::string_view v) {
  if (v == "on" || v == "yes") return true;
  if (v == "off" || v == "no") return false;
  Fail(Quoted(v) + " is not on or off");
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Also takes off a carriage return, so files with CR LF line ends need no handling of their own.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The keys that are not colours. Each needs its branch in Cnf: a key listed here without one would
// be accepted and have no effect.
const std::set<std::string> kSettingKeys = {"parity",     "databits",  "stopbits", "baud",
                                            "dateformat", "separator", "markchar", "bottomfill",
                                            "sound",      "retrace",   "explode",  "version"};

// Stores the length at `at` and the text after it. The replacement puts in as many bytes as it
// takes out, so the image keeps its size and later offsets hold. Readers must go by the length,
// since a shorter text leaves the end of an earlier one behind it.
void PutShortString(std::string& cnf, int at, std::string_view text, std::size_t capacity) {
  const std::string bytes = DecodeCharacters(text);
  if (bytes.size() > capacity)
    Fail(Quoted(text) + " is longer than " + std::to_string(capacity) + " characters");
  cnf[at] = static_cast<char>(bytes.size());
  cnf.replace(at + 1, bytes.size(), bytes);
}

// Fills an image with the default values first and then lets each line write over its own place. A
// key that is left out thus needs no handling, and the file is written only if no line had a
// mistake.
int Cnf(const std::string& settingsPath, const std::string& outPath) {
  const std::string text = ReadInput(settingsPath);
  std::string cnf(kCnfSize, '\0');
  // Low byte first: 7 is stored as 07 00. put32 follows the same order, so 2400, which is 0x960,
  // becomes 60 09 00 00.
  auto put16 = [&](int at, int v) {
    cnf[at] = static_cast<char>(v & 0xFF);
    cnf[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](int at, std::int64_t v) {
    for (int i = 0; i < 4; ++i) cnf[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };

  // The values DRX takes when it reads no file.
  const ConfigSettings defaults;
  const ColourTable colours = DefaultColours();
  // From the key to its place in the file. The table after it leads from that place to the slot of
  // the colour table, so a new colour needs a line in both.
  const std::map<std::string, int> colourKeys = {
      {"backdrop", cnf::kBackdrop}, {"border", cnf::kBorder}, {"prompt", cnf::kPrompt},
      {"normal", cnf::kNormal},     {"bar", cnf::kBar},       {"bottomline", cnf::kBottomLine},
      {"help", cnf::kHelp},         {"frame", cnf::kFrame},   {"slot1", cnf::kSlot1},
      {"slot2", cnf::kSlot2},       {"slot3", cnf::kSlot3},   {"slot4", cnf::kSlot4},
      {"slot5", cnf::kSlot5},       {"slot12", cnf::kSlot12}};
  // clang-format off
  const std::map<int, int> slotOf = {
      {cnf::kBackdrop, BackdropColour}, {cnf::kBorder, BorderColour},
      {cnf::kPrompt, PromptColour},     {cnf::kNormal, NormalColour},
      {cnf::kBar, BarColour},           {cnf::kBottomLine, BottomLineColour},
      {cnf::kHelp, HelpColour},         {cnf::kFrame, FrameColour},
      {cnf::kSlot1, 1},                 {cnf::kSlot2, 2},
      {cnf::kSlot3, 3},                 {cnf::kSlot4, 4},
      {cnf::kSlot5, 5},                 {cnf::kSlot12, 12}};
  // clang-format on
  for (const auto& [offset, slot] : slotOf) cnf[offset] = static_cast<char>(colours[slot]);
  cnf[cnf::kParity] = static_cast<char>(defaults.defaultParity);
  put16(cnf::kStopBits, defaults.defaultStopBits);
  put16(cnf::kDataBits, defaults.defaultDataBits);
  put32(cnf::kBaud, defaults.defaultBaud);
  // Sound and retrace are stored as the letters Y and N, exploding as the number 1 or 0. The
  // branches below must keep to the same forms.
  cnf[cnf::kSound] = 'Y';
  cnf[cnf::kRetrace] = 'Y';
  cnf[cnf::kExplode] = 0;
  cnf[cnf::kDateSeparator] = static_cast<char>(defaults.dateSeparator);
  cnf[cnf::kBottomFill] = static_cast<char>(defaults.bottomLineFill);
  cnf[cnf::kMarkChar] = static_cast<char>(defaults.markChar);
  // The length byte comes first and the text after it, the layout PutShortString writes too.
  cnf[cnf::kDatePicture] = static_cast<char>(defaults.dateFormat.len);
  cnf.replace(cnf::kDatePicture + 1, defaults.dateFormat.len, defaults.dateFormat.View());
  PutShortString(cnf, cnf::kVersion, "4.2", 4);

  // The line on which each key was first met. A key counts as met even if its value turns out to
  // be wrong, so setting it again is still reported.
  std::map<std::string, std::size_t> seen;
  Mistakes mistakes;
  std::size_t lineNumber = 0;
  std::string_view rest = WithoutByteOrderMark(text);
  while (!rest.empty()) {
    ++lineNumber;
    const std::size_t end = rest.find('\n');
    const std::string_view line = Trim(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty() || line[0] == '#') continue;
    // Two layers of handlers build the message from the inside out: the inner one puts the key
    // before it, the outer one the file and line. Reading then goes on with the next line.
    try {
      // The first equals sign divides the line, so the value itself may contain more of them.
      const std::size_t eq = line.find('=');
      if (eq == std::string_view::npos) Fail(Quoted(line) + " is not a \"key = value\" line");
      const std::string key(Trim(line.substr(0, eq)));
      std::string_view value = Trim(line.substr(eq + 1));
      // The blanks outside the quotes are gone already, and those inside are kept, which is how
      // bottomfill gets a blank. A lone quote is too short to be a pair and stands for itself.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      if (seen.count(key)) Fail(Shown(key) + ": set on line " + std::to_string(seen[key]) + " too");
      seen[key] = lineNumber;
      const auto colour = colourKeys.find(key);
      if (colour == colourKeys.end() && !kSettingKeys.count(key))
        Fail("unknown key " + Quoted(key));
      try {
        if (colour != colourKeys.end()) {
          cnf[colour->second] = static_cast<char>(ParseColour(value));
        } else if (key == "parity") {
          const std::uint8_t p = ParseCharacter(value);
          if (std::string_view("EMNOS").find(static_cast<char>(p)) == std::string_view::npos)
            Fail(Quoted(value) + " is not E, M, N, O or S");
          cnf[cnf::kParity] = static_cast<char>(p);
        } else if (key == "databits") {
          if (value != "7" && value != "8") Fail(Quoted(value) + " is not 7 or 8");
          put16(cnf::kDataBits, value[0] - '0');
        } else if (key == "stopbits") {
          if (value != "1" && value != "2") Fail(Quoted(value) + " is not 1 or 2");
          put16(cnf::kStopBits, value[0] - '0');
        } else if (key == "baud") {
          const auto v = ParseInteger(value);
          // The largest number a signed 32-bit field holds; put32 would drop anything above its
          // four bytes without notice.
          if (!v || *v < 1 || *v > 2147483647)
            Fail(Quoted(value) + " is not a number from 1 to 2147483647");
          put32(cnf::kBaud, *v);
        } else if (key == "dateformat") {
          // The key is added by the handler below, so the user reads "dateformat: must not be
          // empty".
          if (value.empty()) Fail("must not be empty");
          PutShortString(cnf, cnf::kDatePicture, value, 10);
        } else if (key == "separator") {
          cnf[cnf::kDateSeparator] = static_cast<char>(ParseCharacter(value));
        } else if (key == "markchar") {
          cnf[cnf::kMarkChar] = static_cast<char>(ParseCharacter(value));
        } else if (key == "bottomfill") {
          cnf[cnf::kBottomFill] = static_cast<char>(ParseCharacter(value));
        } else if (key == "sound") {
          cnf[cnf::kSound] = ParseSwitch(value) ? 'Y' : 'N';
        } else if (key == "retrace") {
          cnf[cnf::kRetrace] = ParseSwitch(value) ? 'Y' : 'N';
        } else if (key == "explode") {
          cnf[cnf::kExplode] = ParseSwitch(value) ? 1 : 0;
        } else if (key == "version") {
          PutShortString(cnf, cnf::kVersion, value, 4);
        }
      } catch (const Failure& f) {
        Fail(key + ": " + f.message);
      }
    } catch (const Failure& f) {
      mistakes.Note(InputName(settingsPath) + ":" + std::to_string(lineNumber) + ": " + f.message);
    }
  }
  mistakes.FailIfAny();
  WriteFileWhole(outPath, cnf);
  return 0;
}

// ---- the command line ------------------------------------------------------

struct Command {
  const char* name;
  const char* usage;    // the arguments after the name
  const char* summary;  // what --help says before the formats
  const char* format;   // the format the command reads or writes
  std::size_t names;    // how many file names it takes
};
// RunCommand and the help are driven by this table, and CommandList names the commands in this
// order.
constexpr Command kCommands[] = {
    {"dump", "FILE.FON", kDumpSummary, kDirectoryText, 1},
    {"build", "[--renumber] TEXT OUT.FON", kBuildSummary, kDirectoryText, 2},
    {"cnf", "SETTINGS OUT.CNF", kCnfSummary, kSettingsText, 2},
};

// Points to the help of the command at hand, or to the general one when no command is known yet.
[[noreturn]] void UsageError(const std::string& message, const std::string& helpCommand) {
  Fail(message + "; try '" + helpCommand + " --help'");
}

// Reads all arguments first and judges them afterwards, so options may stand before, between or
// after the file names. An unknown option is reported even when help was asked for, and help is
// given whatever the number of names.
int RunCommand(const Command& command, const std::vector<std::string>& args) {
  const std::string self = std::string("fontool ") + command.name;
  std::vector<std::string> names;
  bool renumber = false, help = false, optionsEnded = false;
  std::string unknown;
  for (const std::string& arg : args) {
    // A single "-" is a name, since it stands for a standard stream. After "--" everything is a
    // name, also one that begins with a dash.
    if (optionsEnded || arg == kStandard || arg.empty() || arg[0] != '-') {
      names.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--renumber" && command.name == std::string_view("build")) {
      renumber = true;
    } else if (unknown.empty()) {
      // Only the first unknown option is kept, as the message speaks of one.
      unknown = arg;
    }
  }
  if (!unknown.empty())
    UsageError(command.name + std::string(": unknown option ") + Quoted(unknown), self);
  if (help) {
    WriteStandardOutput("Usage: " + self + " " + command.usage + "\n" + command.summary + "\n" +
                            kCommon + "\n" + command.format + "\nMore in fontool(1).\n",
                        /*binary=*/false);
    return 0;
  }
  // From here on the names can be indexed without a check; the table's count is what the calls
  // below rely on.
  if (names.size() != command.names)
    UsageError(command.name + std::string(": ") + std::to_string(names.size()) +
                   (names.size() == 1 ? " name" : " names") + " given, it takes " +
                   std::to_string(command.names) + " (" + command.usage + ")",
               self);
  if (command.name == std::string_view("dump")) return Dump(names[0]);
  if (command.name == std::string_view("build")) return Build(names[0], names[1], renumber);
  // What is neither dump nor build ends here, so a command added to the table needs its own line
  // above this one.
  return Cnf(names[0], names[1]);
}

std::string CommandList() {
  std::string list;
  // Gives "dump, build and cnf": nothing before the first name, "and" before the last, a comma
  // before those between.
  for (std::size_t i = 0; i < std::size(kCommands); ++i)
    list += (i == 0                          ? ""
             : i + 1 == std::size(kCommands) ? " and "
                                             : ", ") +
            std::string(kCommands[i].name);
  return list;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) UsageError("no command; the commands are " + CommandList(), "fontool");
  const std::string& first = args[0];
  if (first == "--help" || first == "-h") {
    WriteStandardOutput(TopHelp(), /*binary=*/false);
    return 0;
  }
  if (first == "--version" || first == "-V") {
    WriteStandardOutput(kVersionText, /*binary=*/false);
    return 0;
  }
  for (const Command& command : kCommands)
    if (first == command.name)
      return RunCommand(command, std::vector<std::string>(args.begin() + 1, args.end()));
  // A lone "-" is too short to be an option and is reported as an unknown command.
  if (first.size() > 1 && first[0] == '-') UsageError("unknown option " + Quoted(first), "fontool");
  UsageError("unknown command " + Quoted(first) + "; the commands are " + CommandList(), "fontool");
}

}  // namespace

int main(int argc, char** argv) {
  // Set before anything can fail, because the messages are escaped according to it.
  g_utf8 = LocaleIsUtf8();
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Failure& f) {
    // May be several lines, when FailIfAny has joined the mistakes of a whole input.
    std::cerr << "fontool: " << f.message << '\n';
    return 2;
  } catch (const std::exception& e) {
    // Errors of the library, such as a lack of memory, end with the same exit code as the
    // program's own.
    std::cerr << "fontool: " << e.what() << '\n';
    return 2;
  }
}
