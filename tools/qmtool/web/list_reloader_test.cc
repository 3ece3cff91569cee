/*
 * Drives ListInService against real files in a temporary directory. The first test takes one
 * object through a sequence of replacements, bad files, a removal and a return, so each step
 * depends on the list that the step before left in service. The second covers the constructor,
 * which has no older list to fall back on.
 */
#include "web/list_reloader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/atomic_file.h"
#include "list/builder.h"
#include "support/temp_directory.h"

namespace qm::tool {
namespace {

// The date line is put before the routes of each list, so callers give just the routes; the bytes
// become a string because that is what the file writer and the broken cases take.
std::string DataFile(const std::string& list) {
  std::vector<uint8_t> bytes = BuildDataFile(ParseRouteList("date 170 = 15 DEC 26\n" + list, "l"));
  return std::string(bytes.begin(), bytes.end());
}

TEST(ListInServiceTest, ANewVersionReplacesTheListAndOneThatDoesNotLoadIsLogged) {
  qm::test::TempDirectory directory;
  const std::string path = directory.prefix() + "QM170.OVL";
  WriteFileAtomically(path, DataFile("K1ABC    via W2XYZ\n"));
  ListInService list(path);
  std::vector<std::string> logged;
  auto log = [&logged](const std::string& line) { logged.push_back(line); };

  EXPECT_FALSE(list.ReloadIfChanged(log)) << "the same version is not loaded again";
  // Held across the replacement below, as a request in progress would hold it.
  std::shared_ptr<const ServedList> first = list.Current();
  EXPECT_EQ(first->Keys(), 1);

  WriteFileAtomically(path, DataFile("K1ABC    via W2XYZ\nK2ABC    via W2XYZ\n"));
  EXPECT_TRUE(list.ReloadIfChanged(log));
  EXPECT_EQ(list.Current()->Keys(), 2);
  EXPECT_NE(list.Current()->ETag(), first->ETag());
  EXPECT_EQ(first->Keys(), 1) << "a request that holds the old version still reads it";

  struct Broken {
    const char* name;
    std::string bytes;
  };
  // Each case runs while the list with two keys is in service, so a count of 2 afterwards shows
  // that the bad file changed nothing.
  for (const Broken& broken :
       std::vector<Broken>{{"not a data file", "just some text"},
                           {"a truncated file", DataFile("K3ABC    via W2XYZ\n").substr(0, 4096)},
                           {"an empty file", ""}}) {
    SCOPED_TRACE(broken.name);
    logged.clear();
    WriteFileAtomically(path, broken.bytes);
    EXPECT_FALSE(list.ReloadIfChanged(log));
    EXPECT_EQ(list.Current()->Keys(), 2);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("stays in service"), std::string::npos) << logged[0];
    // The second look finds the version already remembered from the failed load and returns before
    // it can log.
    EXPECT_FALSE(list.ReloadIfChanged(log));
    EXPECT_EQ(logged.size(), 1u) << "a version that does not load is reported once";
  }

  // A missing file has no version, which differs from the one last seen: one line is logged and
  // the list stays.
  logged.clear();
  std::filesystem::remove(path);
  EXPECT_FALSE(list.ReloadIfChanged(log));
  EXPECT_EQ(logged.size(), 1u);
  EXPECT_EQ(list.Current()->Keys(), 2);

  // Any version differs from the missing one remembered above, so the file is loaded as soon as it
  // is back.
  WriteFileAtomically(path, DataFile("K4ABC    via W2XYZ\n"));
  EXPECT_TRUE(list.ReloadIfChanged(log));
  EXPECT_EQ(list.Current()->Keys(), 1);
}

TEST(ListInServiceTest, AFileThatDoesNotLoadAtTheStartIsAnError) {
  qm::test::TempDirectory directory;
  // At first no file is there at all; then the same path holds text that is not a data file.
  EXPECT_THROW(ListInService(directory.prefix() + "QM170.OVL"), std::runtime_error);
  directory.Write("QM170.OVL", std::string("no data file"));
  EXPECT_THROW(ListInService(directory.prefix() + "QM170.OVL"), std::runtime_error);
}

}  // namespace
}  // namespace qm::tool
