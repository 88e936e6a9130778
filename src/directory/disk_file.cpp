/*
 * Tells whether the file a directory was loaded from has changed on disk, holds the advisory lock
 * on it, and words a notice about what a save cut short has left behind. A stamp pairs the
 * identity, size and times a probe gives with an optional SHA-256 digest of the bytes.
 * ContentsChange goes by the digest when the earlier stamp has one, and falls back on
 * CompareStamps when it has none or the file will not open. Digests of memory and of disk files
 * come from the same Sha256 class, so the two can be compared.
 */
#include "directory/disk_file.h"

#include <algorithm>
#include <cstring>

#include "base/display_escape.h"
#include "base/dos_names.h"
#include "directory/fon_record.h"

namespace drx {

namespace {

// SHA-256 (FIPS 180-4), fed in pieces.
class Sha256 {
 public:
  // Takes pieces of any length. A full block is compressed at once, so fill_ is 0 to 63 whenever
  // this returns, and Finish relies on that for its padding.
  void Add(std::span<const std::uint8_t> data) {
    for (const std::uint8_t b : data) {
      block_[fill_++] = b;
      if (fill_ == 64) {
        Compress();
        fill_ = 0;
      }
    }
    length_ += data.size();
  }
  // Pads the last block and reads out the digest. To be called once, after the last Add, since it
  // mixes the padding into h_ and does not reset the object.
  ContentDigest Finish() {
    const std::uint64_t bits = length_ * 8;
    block_[fill_++] = 0x80;
    // The last 8 bytes of the final block hold the length. With 3 bytes waiting, fill_ is 4 after
    // the marker and one block is enough; with 56 waiting it is 57, so this block is closed with
    // zeros and a second one takes the length.
    if (fill_ > 56) {
      std::memset(block_ + fill_, 0, 64 - fill_);
      Compress();
      fill_ = 0;
    }
    std::memset(block_ + fill_, 0, 56 - fill_);
    for (int i = 0; i < 8; ++i) block_[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    Compress();
    ContentDigest d;
    for (int i = 0; i < 32; ++i)
      d.bytes[i] = static_cast<std::uint8_t>(h_[i / 4] >> (24 - 8 * (i % 4)));
    return d;
  }

 private:
  // n must be 1 to 31, as a shift by 32 would be undefined; the calls here use 2 to 25.
  static std::uint32_t Rot(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
  void Compress() {
    static constexpr std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::uint32_t w[64];
    // Words are read high byte first, whatever the machine's byte order. The top byte is widened
    // before its shift so that it cannot run into the sign bit of an int.
    for (int i = 0; i < 16; ++i)
      w[i] = static_cast<std::uint32_t>(block_[4 * i]) << 24 | block_[4 * i + 1] << 16 |
             block_[4 * i + 2] << 8 | block_[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = Rot(w[i - 15], 7) ^ Rot(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = Rot(w[i - 2], 17) ^ Rot(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t v[8];
    std::memcpy(v, h_, sizeof v);
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t s1 = Rot(v[4], 6) ^ Rot(v[4], 11) ^ Rot(v[4], 25);
      const std::uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
      const std::uint32_t t1 = v[7] + s1 + ch + k[i] + w[i];
      const std::uint32_t s0 = Rot(v[0], 2) ^ Rot(v[0], 13) ^ Rot(v[0], 22);
      const std::uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
      // Each word moves up one index, and the old v[7] drops out after t1 has used it. v[4] then
      // holds the old v[3], the word t1 must be added to, so the sums above have to come before
      // this move. The ranges overlap, hence memmove.
      std::memmove(v + 1, v, 7 * sizeof v[0]);
      v[4] += t1;
      v[0] = t1 + s0 + maj;
    }
    for (int i = 0; i < 8; ++i) h_[i] += v[i];
  }
  std::uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::uint8_t block_[64] = {};
  // Bytes waiting in block_, while length_ counts all bytes added, compressed or not.
  std::size_t fill_ = 0;
  std::uint64_t length_ = 0;
};

// How reading a file for its digest went: read whole, refused at the open,
// or failed once open.
enum class DigestRead { Read, NotOpened, Failed };

// The digest of what the file at the name holds, read to one byte past a
// directory's size (so that a longer file never passes for a directory).
DigestRead ReadDigest(DosFiles& files, std::string_view name, ContentDigest& digest) {
  FileHandle h = -1;
  if (files.Open(name, FileMode::ReadOnly, &h) != 0) return DigestRead::NotOpened;
  Sha256 sha;
  std::uint8_t chunk[4096];
  std::size_t total = 0;
  bool ok = true;
  // Runs until a read gives nothing or the one byte past the size has been taken in. As want
  // shrinks to what is left, total ends at kFonFileSize + 1 at the highest. A short read just
  // leads to another round.
  while (total <= static_cast<std::size_t>(kFonFileSize)) {
    std::size_t done = 0;
    const std::size_t want = std::min(sizeof chunk, kFonFileSize + 1 - total);
    if (files.Read(h, chunk, want, &done) != 0) {
      ok = false;
      break;
    }
    if (done == 0) break;
    sha.Add({chunk, done});
    total += done;
  }
  files.Close(h);
  // The caller's digest is written only after a read without errors; with the other results it
  // stays as it was.
  if (ok) digest = sha.Finish();
  return ok ? DigestRead::Read : DigestRead::Failed;
}

// The contents are not looked at. Two default stamps are equal, so nothing there before and
// nothing there now counts as the same.
bool SameFileAndTimes(const FileStamp& a, const FileStamp& b) {
  return a.present == b.present && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modifiedSec == b.modifiedSec && a.modifiedNsec == b.modifiedNsec;
}

// The nanoseconds decide only when the seconds are equal. With equal times neither file is newer.
bool Newer(const FileInfo& a, const FileInfo& b) {
  return a.modifiedSec != b.modifiedSec ? a.modifiedSec > b.modifiedSec
                                        : a.modifiedNsec > b.modifiedNsec;
}

// The texts of what a cut-short save left, whole, with {F}, {D}, {B} and
// {K} for the .FON's, the .DRX's, the .BAQ's and a free name's.
constexpr const char* kNewerDrx =
    "drx: {D}, a whole directory newer than {F}, was left by a save cut short; DRX's next save "
    "of {F} replaces it: to keep it, rename it first (mv {D} {K} loads beside {F})\n";
constexpr const char* kBothDrxNewer =
    "drx: {F} is not there; a save cut short left {D} (the directory as saved, whole) and {B} "
    "(the directory before it); {D} is the newer\ndrx: to go on with the save that was cut "
    "short: mv {D} {F}; to go back to the directory before it: cp {B} {F}\n";
constexpr const char* kBothBaqNewer =
    "drx: {F} is not there; a save cut short left {D} (the directory as saved, whole) and {B} "
    "(the directory before it); {B} is the newer\ndrx: to go on with the save that was cut "
    "short: mv {D} {F}; to go back to the directory before it: cp {B} {F}\n";
constexpr const char* kDrxOnly =
    "drx: {F} is not there; a save cut short left {D} (the directory as saved, whole)\ndrx: to "
    "go on with the save that was cut short: mv {D} {F}\n";
constexpr const char* kBaqOnly =
    "drx: {F} is not there, but its backup {B} is\ndrx: to use it: cp {B} {F}\n";

// Names ready for display; LeftoverNotice fills them by position, so the order of the fields
// matters.
struct Names {
  std::string fon, drx, baq, kept;
};

// Goes through the text once and does not scan the names it puts in, so a name that itself
// contains {F} is shown as it is. Braces around any other letter stay in the text.
std::string Fill(std::string_view text, const Names& names) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string* name = nullptr;
    if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}') {
      switch (text[i + 1]) {
        case 'F': name = &names.fon; break;
        case 'D': name = &names.drx; break;
        case 'B': name = &names.baq; break;
        case 'K': name = &names.kept; break;
        default: break;
      }
    }
    if (name) {
      out += *name;
      // With the loop's own step this passes the three characters of the placeholder.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

ContentDigest DigestOf(std::span<const std::uint8_t> data) {
  Sha256 sha;
  sha.Add(data);
  return sha.Finish();
}

FileStamp StampOf(const FileInfo& info) {
  FileStamp stamp;
  stamp.present = true;
  stamp.device = info.device;
  stamp.inode = info.inode;
  stamp.size = info.size;
  stamp.modifiedSec = info.modifiedSec;
  stamp.modifiedNsec = info.modifiedNsec;
  return stamp;
}

FileStamp StampOf(const FileInfo& info, std::span<const std::uint8_t> contents) {
  FileStamp stamp = StampOf(info);
  stamp.contentsKnown = true;
  stamp.contents = DigestOf(contents);
  return stamp;
}

FileStamp StampAt(DosFiles& files, std::string_view name) {
  FileInfo info;
  if (files.Probe(name, &info) != 0) return {};
  return StampOf(info);
}

FileStamp StampWithContentsAt(DosFiles& files, std::string_view name) {
  FileInfo info;
  if (files.Probe(name, &info) != 0) return {};
  FileStamp stamp = StampOf(info);
  ContentDigest digest;
  // Only a regular file is opened. If it cannot be read, the stamp still has its identity and
  // times, and contentsKnown stays false so that ContentsChange goes by those.
  if (info.regular && ReadDigest(files, name, digest) == DigestRead::Read) {
    stamp.contents = digest;
    stamp.contentsKnown = true;
  }
  return stamp;
}

// A file seen before and gone now is Removed, one that turned up where none was seen is Changed,
// and none at either time is None.
DiskChange CompareStamps(const FileStamp& seen, const FileStamp& now) {
  if (SameFileAndTimes(seen, now)) return DiskChange::None;
  return now.present ? DiskChange::Changed : DiskChange::Removed;
}

DiskChange ContentsChange(DosFiles& files, std::string_view name, const FileStamp& seen) {
  FileInfo info;
  if (files.Probe(name, &info) != 0) return seen.present ? DiskChange::Removed : DiskChange::None;
  // Something that is no regular file, or that stands where DRX saw nothing, is a change without
  // being read.
  if (!info.regular || !seen.present) return DiskChange::Changed;
  if (!seen.contentsKnown) return CompareStamps(seen, StampOf(info));
  ContentDigest now;
  switch (ReadDigest(files, name, now)) {
    // A file DRX may no longer open (its mode changed) is still the one DRX
    // saw while nothing else about it changed.
    case DigestRead::NotOpened: return CompareStamps(seen, StampOf(info));
    // One that opens but cannot be read may hold anything, whatever its
    // times say: the user is asked.
    case DigestRead::Failed: return DiskChange::Changed;
    case DigestRead::Read: break;
  }
  return now == seen.contents ? DiskChange::None : DiskChange::Changed;
}

bool RelockFile(DosFiles& files, FileHandle& lock, std::string_view name) {
  ReleaseFileLock(files, lock);
  bool heldElsewhere = false;
  // A file that cannot be locked (gone, not readable, a file system without
  // locks) is loaded and saved all the same: the lock only ever warns.
  files.Lock(name, &lock, &heldElsewhere);
  return heldElsewhere;
}

// A negative handle means that no lock is held. Setting it to -1 makes a second call do nothing,
// and RelockFile can call this whether or not there was a lock.
void ReleaseFileLock(DosFiles& files, FileHandle& lock) {
  if (lock >= 0) files.Unlock(lock);
  lock = -1;
}

std::string LeftoverNotice(DosFiles& files, std::string_view fonName) {
  const std::string drx = ReplaceExtension(fonName, "DRX");
  const std::string baq = ReplaceExtension(fonName, "BAQ");
  FileInfo fonInfo, drxInfo, baqInfo;
  const bool fon = files.Probe(fonName, &fonInfo) == 0;
  // Only a .DRX of exactly a directory's size counts as whole. One cut off in the middle of
  // writing is passed over, so the user is not told to move it into place.
  const bool wholeDrx = files.Probe(drx, &drxInfo) == 0 && drxInfo.regular &&
                        drxInfo.size == static_cast<std::int64_t>(kFonFileSize);
  const bool backup = files.Probe(baq, &baqInfo) == 0 && baqInfo.regular;
  // Its own name, in the .FON's spelling: loaded with drx as any .FON is.
  const std::size_t dot = fonName.rfind('.');
  // A dot in the directory part is no extension: C:\A.B\FOO gives C:\A.B\FOO-DRX.FON, while my.fon
  // gives my-DRX.fon.
  const bool hasExtension = dot != std::string_view::npos && dot >= DirectoryPartLength(fonName);
  const std::string kept = std::string(fonName.substr(0, hasExtension ? dot : fonName.size())) +
                           "-DRX" + std::string(hasExtension ? fonName.substr(dot) : ".FON");
  const Names names{EscapeForDisplay(fonName), EscapeForDisplay(drx), EscapeForDisplay(baq),
                    EscapeForDisplay(kept)};
  // While the .FON is there the .BAQ is not mentioned, and a .DRX that is older or of the same
  // time gives an empty notice.
  if (fon) return wholeDrx && Newer(drxInfo, fonInfo) ? Fill(kNewerDrx, names) : std::string();
  if (wholeDrx && backup)
    return Fill(Newer(drxInfo, baqInfo) ? kBothDrxNewer : kBothBaqNewer, names);
  if (wholeDrx) return Fill(kDrxOnly, names);
  if (backup) return Fill(kBaqOnly, names);
  return {};
}

}  // namespace drx
