// fontool: dialing directories and KOLTER.CNF as readable text.
//
//   fontool dump FILE.FON         the 200 entries as text, on standard output
//   fontool build TEXT OUT.FON    a .FON from that text
//   fontool cnf SETTINGS OUT.CNF  a 3,072-byte KOLTER.CNF from key=value lines
//
// The formats are told in kHelp below, which --help prints, so that the
// installed tool says all there is to know about them.
//
// Every mistake in the input gives a line on standard error naming the file,
// the line and the field, and exit code 2; a file that cannot be read or
// written gives one naming the file and the system's reason. The output
// file is written whole or not at all, as drx saves (see WriteFileWhole).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "directory/date_text.h"
#include "directory/directory.h"
#include "files/configuration.h"

namespace {

using namespace drx;

// What --help prints: everything there is to know about the formats.
constexpr const char* kHelp = R"HELP(usage: fontool dump FILE.FON
       fontool build TEXT OUT.FON
       fontool cnf SETTINGS OUT.CNF
       fontool --help | --version
Kolter dialing directories (.FON) and KOLTER.CNF as readable text.

  dump    writes the 200 entries of FILE.FON as tab-separated text on
          standard output
  build   turns such a text back into OUT.FON
  cnf     writes a 3,072-byte OUT.CNF from "key = value" lines

An input named "-" is standard input, an output named "-" standard output
(unless that is a terminal). build and cnf report every mistake with its
line and field, and then write nothing; an output is written whole or not
at all. Any error: a line on standard error naming the file and why, and
exit code 2.

Directory text (dump writes it, build reads it)

  One line per entry, fields separated by tabs, in this order:
    entry name number baud databits parity stopbits script password
    lastcall totalcalls p d extra
  dump writes a header line naming the fields, then all 200 entries. build
  skips a line whose first field is "entry", empty lines and lines that
  begin with "#"; it accepts LF or CR LF line ends.

  entry       1 to 200, each at most once; entries not listed are empty
              entries of the default settings (2400 baud, 8N1).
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
  p, d        one character each (written like the texts); d is F or H
  extra       the 18 bytes DRX carries without showing them, as 36 hex
              digits: record bytes 28-29, 50-51, 83-84, 102-110 and
              115-117, in that order (104, 106, 109 and 110 are 0 or 1)

  In build, trailing fields may be left out, and an empty field takes the
  value of an empty entry: the default line settings, no date, 0 calls,
  p the byte 0, d F, extra all zero.

  The values are those DRX shows after loading the file, and build writes
  each entry exactly as DRX's save converts it, so building a dump gives
  the bytes DRX would save for the directory, and dumping that gives the
  same text again.

Settings text (cnf reads it)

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

Examples
  fontool dump KOLTER.FON > kolter.tsv   the directory as a table: edit it
  fontool build kolter.tsv KOLTER.FON    in a spreadsheet (every column as
                                         text, tab-separated, no quotes) or
                                         in VisiData, then build it back
  fontool build /dev/null NEW.FON        a new directory, all 200 entries
                                         empty

More in fontool(1).
)HELP";

// What a wrong command line gets, on standard error.
constexpr const char* kUsage =
    "usage: fontool dump FILE.FON\n"
    "       fontool build TEXT OUT.FON\n"
    "       fontool cnf SETTINGS OUT.CNF\n"
    "       fontool --help | --version\n"
    "try 'fontool --help'\n";

constexpr const char* kHeader =
    "entry\tname\tnumber\tbaud\tdatabits\tparity\tstopbits\tscript\tpassword\tlastcall\t"
    "totalcalls\tp\td\textra";

// The conversions run under one picture both ways; the stored day number
// makes the choice of picture invisible.
constexpr std::string_view kPicture = "mm-dd-yy";

// The record bytes behind the "extra" field.
constexpr std::array<int, 18> kExtraBytes = {28,  29,  50,  51,  83,  84,  102, 103, 104,
                                             105, 106, 107, 108, 109, 110, 115, 116, 117};
constexpr std::array<int, 4> kFlagBytes = {104, 106, 109, 110};

struct Failure {
  std::string message;
};

[[noreturn]] void Fail(std::string message) { throw Failure{std::move(message)}; }

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (const std::tm* t = std::localtime(&now)) tm = *t;
  return tm.tm_year + 1900;
}

std::string SystemError(int err) { return std::strerror(err); }

// "-" is standard input or output; messages call it so.
constexpr std::string_view kStandard = "-";
std::string InputName(const std::string& path) {
  return path == kStandard ? "standard input" : path;
}

// The whole of a file, or of standard input for "-".
std::string ReadInput(const std::string& path) {
  const bool standard = path == kStandard;
  const int fd = standard ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  auto fail = [&](int err) {
    if (fd >= 0 && !standard) close(fd);
    Fail(InputName(path) + ": cannot be read (" + SystemError(err) + ")");
  };
  if (fd < 0) fail(errno);
  std::string data;
  char block[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);  // a folder gives EISDIR here
    if (n == 0) break;
    data.append(block, static_cast<std::size_t>(n));
  }
  if (!standard) close(fd);
  return data;
}

// Written whole to standard output; a .FON or KOLTER.CNF is not sent to a
// terminal, where its bytes would only garble the screen.
void WriteStandardOutput(const std::string& bytes, bool binary) {
  if (binary && isatty(STDOUT_FILENO))
    Fail("standard output: is a terminal; nothing written (redirect it to a file or a pipe)");
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      Fail("standard output: cannot be written (" + SystemError(n < 0 ? errno : ENOSPC) + ")");
    done += static_cast<std::size_t>(n);
  }
}

// The output is written as drx saves a directory: a regular file, or a
// link followed to one, is replaced whole, by a new file made beside the
// file it stands for and renamed over it; anything else is refused, since
// writing there (a FIFO, a device) is not writing a file. A failure at any
// step leaves the output as it was.

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a name stands for, following links (as open() would), and what
// stands there: nothing, a regular file or something else.
struct OutputTarget {
  std::string path;
  bool exists = false;
  struct stat st {};
};

OutputTarget FindTarget(const std::string& given) {
  OutputTarget t;
  t.path = given;
  for (int hops = 0;; ++hops) {
    if (lstat(t.path.c_str(), &t.st) != 0) {
      if (errno == ENOENT) return t;  // a new file, or the missing end of a link
      Fail(given + ": cannot be written (" + SystemError(errno) + ")");
    }
    if (!S_ISLNK(t.st.st_mode)) break;
    if (hops == 40) Fail(given + ": cannot be written (" + SystemError(ELOOP) + ")");
    std::string link(4096, '\0');
    const ssize_t n = readlink(t.path.c_str(), link.data(), link.size());
    if (n < 0) Fail(given + ": cannot be written (" + SystemError(errno) + ")");
    if (static_cast<std::size_t>(n) >= link.size())
      Fail(given + ": cannot be written (" + SystemError(ENAMETOOLONG) + ")");
    link.resize(static_cast<std::size_t>(n));
    t.path = link[0] == '/' ? link : ParentOf(t.path) + "/" + link;
  }
  if (!S_ISREG(t.st.st_mode)) {
    const char* what = S_ISDIR(t.st.st_mode)                              ? "a folder"
                       : S_ISFIFO(t.st.st_mode)                           ? "a FIFO"
                       : S_ISSOCK(t.st.st_mode)                           ? "a socket"
                       : (S_ISCHR(t.st.st_mode) || S_ISBLK(t.st.st_mode)) ? "a device"
                                                                          : "not a file";
    Fail(given + ": is " + std::string(what) + ", not a regular file; nothing written");
  }
  t.exists = true;
  return t;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0644 & ~mask;
}

void WriteFileWhole(const std::string& path, const std::string& bytes) {
  if (path == kStandard) return WriteStandardOutput(bytes, /*binary=*/true);
  const OutputTarget target = FindTarget(path);
  const std::string folder = ParentOf(target.path);
  const mode_t mode = target.exists ? (target.st.st_mode & 07777) : NewFileMode();

  // Made anew (never an existing file or a link) and private until it is
  // complete: the directory may hold passwords.
  std::string temp;
  int fd = -1;
  std::random_device random;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = folder + "/." + target.path.substr(target.path.rfind('/') + 1) + ".fontool" +
           std::to_string(random() % 1000000);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && (errno != EEXIST || attempt == 100))
      Fail(path + ": cannot be written (" + SystemError(errno) + ")");
  }
  auto fail = [&](const char* step, int err) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    Fail(path + ": cannot be written (" + std::string(step) + ": " + SystemError(err) + ")");
  };
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("write", n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  // The owner of a file written for someone else stays that someone (as far
  // as this user may say so); the mode is the old file's.
  if (target.exists && (target.st.st_uid != geteuid() || target.st.st_gid != getegid()))
    (void)!fchown(fd, target.st.st_uid, target.st.st_gid);
  if (fchmod(fd, mode) != 0) fail("chmod", errno);
  if (fsync(fd) != 0) fail("fsync", errno);
  const int closed = close(fd);
  fd = -1;
  if (closed != 0) fail("close", errno);
  if (rename(temp.c_str(), target.path.c_str()) != 0) fail("rename", errno);

  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || (fsync(dir) != 0 && errno != EINVAL)) {
    const int err = errno;
    if (dir >= 0) close(dir);
    Fail(path + ": written, but its folder could not be synced (" + SystemError(err) + ")");
  }
  close(dir);
}

// ---- text fields ---------------------------------------------------------

std::string EncodeText(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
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

std::string DecodeText(std::string_view text, const char* field) {
  std::string out;
  std::size_t start = 0;
  auto flush = [&](std::size_t end) {
    auto bytes = Utf8ToCp437(text.substr(start, end - start));
    if (!bytes) Fail(std::string(field) + ": not UTF-8, or a character code page 437 lacks");
    out += *bytes;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') continue;
    flush(i);
    const char next = i + 1 < text.size() ? text[i + 1] : ' ';
    switch (next) {
      case '0': out += '\0'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case '\\': out += '\\'; break;
      default: Fail(std::string(field) + ": unknown escape (use \\0 \\t \\n \\\\)");
    }
    ++i;
    start = i + 1;
  }
  flush(text.size());
  return out;
}

std::optional<long long> ParseInteger(std::string_view s) {
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  if (s.empty() || s.size() > 12) return std::nullopt;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

std::string StringField(const FonRecord& r, int at) {
  return std::string(reinterpret_cast<const char*>(&r.bytes[at + 1]), r.bytes[at]);
}

void PutString(FonRecord& r, int at, int capacity, std::string_view text, const char* field) {
  if (text.size() > static_cast<std::size_t>(capacity))
    Fail(std::string(field) + ": longer than " + std::to_string(capacity) + " characters");
  r.bytes[at] = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    r.bytes[at + 1 + i] = static_cast<std::uint8_t>(text[i]);
}

// ---- dump ----------------------------------------------------------------

std::string DumpLine(int n, const FonRecord& r) {
  char hex[3];
  std::string extra;
  for (int at : kExtraBytes) {
    std::snprintf(hex, sizeof hex, "%02x", r.bytes[at]);
    extra += hex;
  }
  std::string lastCall;
  const DayNumber day = LoadU16(&r.bytes[rec::kLastCall]);
  if (day != kNoDate) {
    const CalendarDate d = FromDayNumber(day);
    if (ToDayNumber(d.day, d.month, d.year) == day) {
      char text[11];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
      lastCall = text;
    } else {
      lastCall = "#" + std::to_string(day);
    }
  }
  const std::string fields[] = {
      std::to_string(n),
      EncodeText(StringField(r, rec::kName)),
      EncodeText(StringField(r, rec::kNumber)),
      std::to_string(LoadI32(&r.bytes[rec::kBaud])),
      std::to_string(LoadI16(&r.bytes[rec::kDataBits])),
      EncodeText(std::string(1, static_cast<char>(r.bytes[rec::kParity]))),
      std::to_string(LoadI16(&r.bytes[rec::kStopBits])),
      EncodeText(StringField(r, rec::kScript)),
      EncodeText(StringField(r, rec::kPassword)),
      lastCall,
      std::to_string(LoadI32(&r.bytes[rec::kTotalCalls])),
      EncodeText(std::string(1, static_cast<char>(r.bytes[rec::kP]))),
      EncodeText(std::string(1, static_cast<char>(r.bytes[rec::kD]))),
      extra,
  };
  std::string line;
  for (const std::string& f : fields) {
    if (!line.empty()) line += '\t';
    line += f;
  }
  return line + '\n';
}

int Dump(const std::string& path) {
  const std::string image = ReadInput(path);
  if (image.size() != static_cast<std::size_t>(kFonFileSize))
    Fail(InputName(path) + ": not a .FON file (" + std::to_string(image.size()) + " bytes, not " +
         std::to_string(kFonFileSize) + ")");
  const int year = CurrentYear();
  std::string out = std::string(kHeader) + '\n';
  for (int n = 1; n <= kEntries; ++n) {
    FonRecord r;
    for (int i = 0; i < kFonRecordSize; ++i)
      r.bytes[i] = static_cast<std::uint8_t>(image[(n - 1) * kFonRecordSize + i]);
    // What DRX shows after loading is what its save would write.
    out += DumpLine(n, EntryLineToRecord(RecordToEntryLine(r, n, kPicture), kPicture, year));
  }
  WriteStandardOutput(out, /*binary=*/false);
  return 0;
}

// ---- build ---------------------------------------------------------------

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

std::uint8_t OneCharacter(std::string_view text, const char* field) {
  const std::string bytes = DecodeText(text, field);
  if (bytes.size() != 1) Fail(std::string(field) + ": must be one character");
  return static_cast<std::uint8_t>(bytes[0]);
}

DayNumber ParseLastCall(std::string_view text) {
  if (text.empty()) return kNoDate;
  if (text[0] == '#') {
    const auto v = ParseInteger(text.substr(1));
    if (!v || *v < 0 || *v > 65535) Fail("lastcall: #N needs N from 0 to 65535");
    return static_cast<DayNumber>(*v);
  }
  if (text.size() != 10 || text[4] != '-' || text[7] != '-')
    Fail("lastcall: not a date written yyyy-mm-dd");
  const auto y = ParseInteger(text.substr(0, 4)), m = ParseInteger(text.substr(5, 2)),
             d = ParseInteger(text.substr(8));
  if (!y || !m || !d) Fail("lastcall: not a date written yyyy-mm-dd");
  const DayNumber day =
      ToDayNumber(static_cast<int>(*d), static_cast<int>(*m), static_cast<int>(*y));
  if (*y < 1900 || day == kNoDate) Fail("lastcall: no date from 1900-01-01 to 2078-12-31");
  return day;
}

// The mistakes found in an input, each told with its place, all of them:
// one round of fixes in the spreadsheet is then enough.
class Mistakes {
 public:
  // Runs one check; a failure is noted and the next check still runs.
  template <class Check>
  bool Try(Check&& check) {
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
    for (std::size_t i = from; i < found_.size(); ++i) found_[i] = place + found_[i];
  }
  void Note(std::string mistake) { found_.push_back(std::move(mistake)); }
  std::size_t Count() const { return found_.size(); }
  // Stops the run with every mistake, one a line.
  void FailIfAny() const {
    if (found_.empty()) return;
    std::string all;
    for (const std::string& m : found_) all += (all.empty() ? "" : "\nfontool: ") + m;
    Fail(all);
  }

 private:
  std::vector<std::string> found_;
};

// The record an entry's text describes, before DRX's load and save; each
// field that cannot be taken is noted in `mistakes`.
FonRecord ParseEntry(const std::vector<std::string_view>& f, const ConfigSettings& defaults,
                     Mistakes& mistakes) {
  auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string_view(); };
  FonRecord r;
  auto text = [&](int at, int capacity, std::size_t i, const char* name) {
    mistakes.Try([&] { PutString(r, at, capacity, DecodeText(field(i), name), name); });
  };
  text(rec::kName, rec::kNameCap, 1, "name");
  text(rec::kNumber, rec::kNumberCap, 2, "number");

  mistakes.Try([&] {
    std::int32_t baud = static_cast<std::int32_t>(defaults.defaultBaud);
    if (!field(3).empty()) {
      const auto v = ParseInteger(field(3));
      if (!v || *v > kBaudRates.back() || RoundBaud(*v) != *v)
        Fail("baud: not one of 110 300 1200 2400 4800 9600 19200 38400 57600 115200");
      baud = static_cast<std::int32_t>(*v);
    }
    StoreI32(&r.bytes[rec::kBaud], baud);
  });

  int dataBits = defaults.defaultDataBits;
  const bool dataBitsTaken = mistakes.Try([&] {
    if (field(4).empty()) return;
    if (field(4) != "7" && field(4) != "8") Fail("databits: must be 7 or 8");
    dataBits = field(4)[0] - '0';
  });
  std::uint8_t parity = defaults.defaultParity;
  mistakes.Try([&] {
    if (field(5).empty()) return;
    parity = OneCharacter(field(5), "parity");
    if (std::string_view("EMNOS").find(static_cast<char>(parity)) == std::string_view::npos)
      Fail("parity: must be E, M, N, O or S");
  });
  int stopBits = defaults.defaultStopBits;
  const bool stopBitsTaken = mistakes.Try([&] {
    if (field(6).empty()) return;
    if (field(6) != "1" && field(6) != "2") Fail("stopbits: must be 1 or 2");
    stopBits = field(6)[0] - '0';
  });
  if (dataBitsTaken && stopBitsTaken)
    mistakes.Try([&] {
      if (dataBits == 8 && stopBits == 2) Fail("stopbits: 2 stop bits need 7 data bits");
    });
  StoreU16(&r.bytes[rec::kDataBits], static_cast<std::uint16_t>(dataBits));
  r.bytes[rec::kParity] = parity;
  StoreU16(&r.bytes[rec::kStopBits], static_cast<std::uint16_t>(stopBits));

  text(rec::kScript, rec::kScriptCap, 7, "script");
  text(rec::kPassword, rec::kPasswordCap, 8, "password");
  mistakes.Try([&] { StoreU16(&r.bytes[rec::kLastCall], ParseLastCall(field(9))); });

  mistakes.Try([&] {
    std::int32_t total = 0;
    if (!field(10).empty()) {
      const auto v = ParseInteger(field(10));
      if (!v || *v < -9999 || *v > 99999) Fail("totalcalls: must be a number from -9999 to 99999");
      total = static_cast<std::int32_t>(*v);
    }
    StoreI32(&r.bytes[rec::kTotalCalls], total);
  });

  mistakes.Try([&] { r.bytes[rec::kP] = field(11).empty() ? 0 : OneCharacter(field(11), "p"); });
  mistakes.Try([&] {
    r.bytes[rec::kD] = 'F';
    if (field(12).empty()) return;
    r.bytes[rec::kD] = OneCharacter(field(12), "d");
    if (r.bytes[rec::kD] != 'F' && r.bytes[rec::kD] != 'H') Fail("d: must be F or H");
  });

  mistakes.Try([&] {
    const std::string_view extra = field(13);
    if (extra.empty()) return;
    if (extra.size() != 2 * kExtraBytes.size()) Fail("extra: must be 36 hex digits");
    for (std::size_t i = 0; i < kExtraBytes.size(); ++i) {
      unsigned value = 0;
      for (char c : extra.substr(2 * i, 2)) {
        const int digit = (c >= '0' && c <= '9')   ? c - '0'
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
        if (digit < 0) Fail("extra: must be 36 hex digits");
        value = value * 16 + static_cast<unsigned>(digit);
      }
      r.bytes[kExtraBytes[i]] = static_cast<std::uint8_t>(value);
    }
    for (int at : kFlagBytes)
      if (r.bytes[at] > 1) Fail("extra: the bytes 104, 106, 109 and 110 must be 0 or 1");
  });
  return r;
}

// The bytes a text's lines begin after: a byte order mark, which some
// spreadsheets put before UTF-8, is no part of the first line.
std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

int Build(const std::string& textPath, const std::string& outPath) {
  const std::string text = ReadInput(textPath);
  const ConfigSettings defaults;
  const int year = CurrentYear();
  std::array<std::optional<FonRecord>, kEntries + 1> entries;
  std::array<std::size_t, kEntries + 1> listedAt{};

  Mistakes mistakes;
  std::size_t lineNumber = 0;
  std::string_view rest = WithoutByteOrderMark(text);
  while (!rest.empty()) {
    ++lineNumber;
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const auto fields = SplitTabs(line);
    if (fields[0] == "entry") continue;
    const std::size_t before = mistakes.Count();
    if (fields.size() > 14)
      mistakes.Note(std::to_string(fields.size()) + " fields, not at most 14");
    const std::optional<long long> number = ParseInteger(fields[0]);
    const int n = number && *number >= 1 && *number <= kEntries ? static_cast<int>(*number) : 0;
    if (n == 0) {
      mistakes.Note("entry: must be a number from 1 to 200");
    } else if (listedAt[n]) {
      mistakes.Note("entry: " + std::to_string(n) + " is listed on line " +
                    std::to_string(listedAt[n]) + " too");
    } else {
      listedAt[n] = lineNumber;
    }
    const FonRecord r = ParseEntry(fields, defaults, mistakes);
    if (n != 0 && !entries[n]) entries[n] = r;
    mistakes.Place(before, InputName(textPath) + ":" + std::to_string(lineNumber) + ": ");
  }
  mistakes.FailIfAny();

  const EntryLine blank = MakeBlankLine(defaults);
  std::string image;
  image.reserve(kFonFileSize);
  for (int n = 1; n <= kEntries; ++n) {
    const EntryLine line = entries[n] ? RecordToEntryLine(*entries[n], n, kPicture) : blank;
    const FonRecord r = EntryLineToRecord(line, kPicture, year);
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

std::optional<unsigned> ByteNumber(std::string_view v) {
  unsigned value = 0;
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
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

std::uint8_t ParseColour(std::string_view v) {
  if (const auto n = ByteNumber(v)) return static_cast<std::uint8_t>(*n);
  const std::size_t on = v.find(" on ");
  if (on != std::string_view::npos) {
    std::string_view fg = v.substr(0, on), bg = v.substr(on + 4);
    while (!fg.empty() && fg.back() == ' ') fg.remove_suffix(1);
    while (!bg.empty() && bg.front() == ' ') bg.remove_prefix(1);
    const auto f = ColourNumber(fg), b = ColourNumber(bg);
    if (f && b) return static_cast<std::uint8_t>(*b << 4 | *f);
  }
  Fail("not a colour (a number 0-255, or \"FG on BG\" with colour names)");
}

std::uint8_t ParseCharacter(std::string_view v) {
  if (const auto bytes = Utf8ToCp437(v); bytes && bytes->size() == 1)
    return static_cast<std::uint8_t>((*bytes)[0]);
  if (v.size() == 4 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X'))
    if (const auto n = ByteNumber(v)) return static_cast<std::uint8_t>(*n);
  Fail("must be one character, or 0xNN");
}

bool ParseSwitch(std::string_view v) {
  if (v == "on" || v == "yes") return true;
  if (v == "off" || v == "no") return false;
  Fail("must be on or off");
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

const std::set<std::string> kSettingKeys = {"parity",     "databits",  "stopbits", "baud",
                                            "dateformat", "separator", "markchar", "bottomfill",
                                            "sound",      "retrace",   "explode",  "version"};

void PutShortString(std::string& cnf, int at, std::string_view text, std::size_t capacity) {
  const auto bytes = Utf8ToCp437(text);
  if (!bytes) Fail("not UTF-8, or a character code page 437 lacks");
  if (bytes->size() > capacity) Fail("longer than " + std::to_string(capacity) + " characters");
  cnf[at] = static_cast<char>(bytes->size());
  cnf.replace(at + 1, bytes->size(), *bytes);
}

int Cnf(const std::string& settingsPath, const std::string& outPath) {
  const std::string text = ReadInput(settingsPath);
  std::string cnf(kCnfSize, '\0');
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
  cnf[cnf::kSound] = 'Y';
  cnf[cnf::kRetrace] = 'Y';
  cnf[cnf::kExplode] = 0;
  cnf[cnf::kDateSeparator] = static_cast<char>(defaults.dateSeparator);
  cnf[cnf::kBottomFill] = static_cast<char>(defaults.bottomLineFill);
  cnf[cnf::kMarkChar] = static_cast<char>(defaults.markChar);
  cnf[cnf::kDatePicture] = static_cast<char>(defaults.dateFormat.len);
  cnf.replace(cnf::kDatePicture + 1, defaults.dateFormat.len, defaults.dateFormat.View());
  PutShortString(cnf, cnf::kVersion, "4.2", 4);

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
    try {
      const std::size_t eq = line.find('=');
      if (eq == std::string_view::npos) Fail("not a \"key = value\" line");
      const std::string key(Trim(line.substr(0, eq)));
      std::string_view value = Trim(line.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      if (seen.count(key)) Fail(key + ": set on line " + std::to_string(seen[key]) + " too");
      seen[key] = lineNumber;
      const auto colour = colourKeys.find(key);
      if (colour == colourKeys.end() && !kSettingKeys.count(key))
        Fail("unknown key \"" + key + "\"");
      try {
        if (colour != colourKeys.end()) {
          cnf[colour->second] = static_cast<char>(ParseColour(value));
        } else if (key == "parity") {
          const std::uint8_t p = ParseCharacter(value);
          if (std::string_view("EMNOS").find(static_cast<char>(p)) == std::string_view::npos)
            Fail("must be E, M, N, O or S");
          cnf[cnf::kParity] = static_cast<char>(p);
        } else if (key == "databits") {
          if (value != "7" && value != "8") Fail("must be 7 or 8");
          put16(cnf::kDataBits, value[0] - '0');
        } else if (key == "stopbits") {
          if (value != "1" && value != "2") Fail("must be 1 or 2");
          put16(cnf::kStopBits, value[0] - '0');
        } else if (key == "baud") {
          const auto v = ParseInteger(value);
          if (!v || *v < 1 || *v > 2147483647) Fail("must be a number from 1 to 2147483647");
          put32(cnf::kBaud, *v);
        } else if (key == "dateformat") {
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

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
    if (args.size() == 3 && args[0] == "build") return Build(args[1], args[2]);
    if (args.size() == 3 && args[0] == "cnf") return Cnf(args[1], args[2]);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
      WriteStandardOutput(kHelp, /*binary=*/false);
      return 0;
    }
    if (args.size() == 1 && (args[0] == "--version" || args[0] == "-V")) {
      WriteStandardOutput(std::string("fontool (drx) ") + DRX_PACKAGE_VERSION + "\n",
                          /*binary=*/false);
      return 0;
    }
    std::cerr << kUsage;
    return 2;
  } catch (const Failure& f) {
    std::cerr << "fontool: " << f.message << '\n';
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "fontool: " << e.what() << '\n';
    return 2;
  }
}
