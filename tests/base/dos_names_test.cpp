/*
 * Checks the splitting of DOS names and the swapping of extensions, where the new letters copy the
 * old ones' case.
 */
#include "base/dos_names.h"

#include <gtest/gtest.h>

namespace drx {
namespace {

TEST(NameHelpers, DirectoryPartAndExtension) {
  EXPECT_EQ(DirectoryPartLength("KOLTER.FON"), 0u);
  EXPECT_EQ(DirectoryPartLength("C:KOLTER.FON"), 2u);
  EXPECT_EQ(DirectoryPartLength("C:\\A.B\\FOO"), 7u);
  EXPECT_EQ(DirectoryPartLength("dir/sub\\x"), 8u);
  EXPECT_TRUE(IsSeparator('/') && IsSeparator('\\') && !IsSeparator(':'));

  struct Row {
    const char* name;
    const char* ext;
    const char* want;
  } rows[] = {
      {"kolter.fon", "BAQ", "kolter.baq"},
      {"KOLTER.FON", "DRX", "KOLTER.DRX"},
      {"Kolter.Fon", "BAQ", "Kolter.Baq"},
      {"x.f", "BAQ", "x.baq"},  // past the old end, the last letter's case
      {"x.1", "BAQ", "x.BAQ"},  // no letter to follow
      {"KOLTER", "BAQ", "KOLTER.BAQ"},
      {"kolter", "baq", "kolter.BAQ"},
      {"KOLTER.", "BAQ", "KOLTER.BAQ"},
      {"C:\\A.B\\FOO", "BAQ", "C:\\A.B\\FOO.BAQ"},
      {"dir.d/list.fon", "DRX", "dir.d/list.drx"},
  };
  // Case is taken place by place: for Fon, B follows F, a follows o, q follows n. With no old
  // extension the result is upper case.
  for (const auto& r : rows) EXPECT_EQ(ReplaceExtension(r.name, r.ext), r.want) << r.name;
}

}  // namespace
}  // namespace drx
