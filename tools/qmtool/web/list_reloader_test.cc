#include "web/list_reloader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "common/atomic_file.h"
#include "list/builder.h"
#include "support/temp_directory.h"
#include "web/list_digest.h"

namespace qm::tool {
namespace {

using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// The date line is put before the routes of each list, so callers give just the routes; the bytes
// become a string because that is what the file writer and the broken cases take.
std::string DataFile(const std::string& list) {
  std::vector<uint8_t> bytes = BuildDataFile(ParseRouteList("date 170 = 15 DEC 26\n" + list, "l"));
  return std::string(bytes.begin(), bytes.end());
}

// A list in service over a directory of its own, with the lines it logged.
struct Service {
  Service() { WriteFileAtomically(sample, DataFile("S1ABC    via W2XYZ\n")); }

  // Without a settle time unless given one, so that a look takes what it finds at once.
  ListInService& Start(bool with_sample,
                       std::chrono::milliseconds settle = std::chrono::milliseconds(0)) {
    return list.emplace(
        ListPlaces{installed, with_sample ? sample : ""},
        [this](const std::string& line) { logged.push_back(line); }, settle);
  }

  std::string TakeLog() {
    std::string text;
    for (const std::string& line : logged) text += line + "\n";
    logged.clear();
    return text;
  }

  qm::test::TempDirectory directory;
  std::string sample = directory.prefix() + "sample.OVL";
  std::string installed = directory.prefix() + "QM170.OVL";
  std::vector<std::string> logged;
  std::optional<ListInService> list;
};

void SetModified(const std::string& path, time_t seconds) {
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ListInServiceTest, ANewVersionReplacesTheListAndOneThatDoesNotLoadIsLoggedOnce) {
  Service service;
  EXPECT_THROW(service.Start(false), std::runtime_error) << "no list and no sample";
  WriteFileAtomically(service.installed, "no data file");
  EXPECT_THROW(service.Start(false), std::runtime_error) << "no data file and no sample";
  WriteFileAtomically(service.installed, DataFile("K1ABC    via W2XYZ\n"));
  ListInService& list = service.Start(false);
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(list.Look(start)) << "the same version is not loaded again";
  std::shared_ptr<const ServedList> first = list.Current();
  EXPECT_EQ(first->Keys(), 1);
  EXPECT_EQ(first->Source(), ListSource::kInstalled);

  WriteFileAtomically(service.installed, DataFile("K1ABC    via W2XYZ\nK2ABC    via W2XYZ\n"));
  service.TakeLog();
  EXPECT_TRUE(list.Look(start));
  EXPECT_EQ(list.Current()->Keys(), 2);
  EXPECT_NE(list.Current()->ETag(), first->ETag());
  EXPECT_TRUE(list.Current()->InServiceSince() > first->InServiceSince() ||
              list.Current()->MayShareItsSecond())
      << "a version put in service within the same second is never taken for the one before";
  EXPECT_LE(list.Current()->InServiceSince(), std::time(nullptr)) << "never ahead of the clock";
  EXPECT_EQ(first->Keys(), 1) << "a request that holds the old version still reads it";
  EXPECT_NE(service.TakeLog().find("QM170.OVL: issue 170, 2 keys in service, a new version"),
            std::string::npos);

  struct Broken {
    const char* name;
    std::string bytes;
  };
  for (const Broken& broken :
       std::vector<Broken>{{"not a data file", "just some text"},
                           {"a truncated file", DataFile("K3ABC    via W2XYZ\n").substr(0, 4096)},
                           {"an empty file", ""}}) {
    SCOPED_TRACE(broken.name);
    WriteFileAtomically(service.installed, broken.bytes);
    EXPECT_FALSE(list.Look(start));
    EXPECT_EQ(list.Current()->Keys(), 2);
    ASSERT_EQ(service.logged.size(), 1u);
    EXPECT_NE(service.logged[0].find("issue 170, 2 keys) stays in service"), std::string::npos)
        << service.logged[0];
    EXPECT_FALSE(list.Look(start + seconds(1)));
    EXPECT_FALSE(list.Look(start + ListInService::kRetryInterval));
    EXPECT_EQ(service.logged.size(), 1u) << "a version that does not load is reported once";
    service.TakeLog();
  }

  std::filesystem::remove(service.installed);
  EXPECT_FALSE(list.Look(start));
  EXPECT_FALSE(list.Look(start));
  EXPECT_EQ(service.TakeLog(), service.installed + " is not there; " + service.installed +
                                   " (issue 170, 2 keys) stays in service\n");
  EXPECT_EQ(list.Current()->Keys(), 2);

  WriteFileAtomically(service.installed, DataFile("K4ABC    via W2XYZ\n"));
  EXPECT_TRUE(list.Look(start));
  EXPECT_EQ(list.Current()->Keys(), 1);
}

// Until a list is installed the sample is served, and the log and the list say so.
TEST(ListInServiceTest, TheSampleStandsInUntilTheInstalledListLoads) {
  Service service;
  ListInService& list = service.Start(true);
  EXPECT_EQ(list.Current()->Source(), ListSource::kSample);
  EXPECT_EQ(service.TakeLog(), service.sample + ": issue 170, 1 keys in service, the sample: " +
                                   "there is no list at " + service.installed + " yet\n");
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(list.Look(start));
  EXPECT_EQ(service.TakeLog(), "") << "the missing list was already reported";

  WriteFileAtomically(service.installed, "no data file");
  EXPECT_FALSE(list.Look(start));
  EXPECT_NE(service.TakeLog().find(service.sample + " (issue 170, 1 keys) stays in service"),
            std::string::npos);

  WriteFileAtomically(service.installed, DataFile("K1ABC    via W2XYZ\nK2ABC    via W2XYZ\n"));
  EXPECT_TRUE(list.Look(start));
  EXPECT_EQ(list.Current()->Source(), ListSource::kInstalled);
  EXPECT_EQ(list.Current()->Keys(), 2);

  // The installed list going away leaves it in service: the sample never comes back.
  std::filesystem::remove(service.installed);
  EXPECT_FALSE(list.Look(start));
  EXPECT_EQ(list.Current()->Source(), ListSource::kInstalled);

  // An installed list that does not load at the start leaves the sample in service.
  Service failing;
  WriteFileAtomically(failing.installed, "no data file");
  failing.Start(true);
  EXPECT_EQ(failing.list->Current()->Source(), ListSource::kSample);
  EXPECT_NE(
      failing.TakeLog().find("the sample: the list at " + failing.installed + " does not load"),
      std::string::npos);
}

// What a failed version needs to be tried again: a change of any kind, or the time passing.
TEST(ListInServiceTest, AFailedVersionIsTriedAgainWhenItChangesOrAfterAWhile) {
  Service service;
  ListInService& list = service.Start(true);
  const std::string long_line(40000, 'x');
  service.directory.Write("KIP.TXT", long_line + "\r\n");
  WriteFileAtomically(service.installed, DataFile("K1ABC    via W2XYZ\nKIP      file KIP.TXT\n"));
  const Clock::time_point start = Clock::now();
  service.TakeLog();
  EXPECT_FALSE(list.Look(start)) << "a text file with a line too long fails the check";
  EXPECT_NE(service.TakeLog().find("whose line 1 has 40000 characters"), std::string::npos);

  // Mended beside the unchanged data file: loaded on the next try, not before.
  service.directory.Write("KIP.TXT", "short\r\n");
  EXPECT_FALSE(list.Look(start + seconds(1)));
  EXPECT_TRUE(list.Look(start + ListInService::kRetryInterval));
  EXPECT_NE(service.TakeLog().find("2 keys in service, which loads now"), std::string::npos);

  // A change of mode alone (as chmod 644 after a file built under umask 077) is a change.
  service.directory.Write("KIP.TXT", long_line);
  WriteFileAtomically(service.installed, DataFile("K1ABC    via W3XYZ\nKIP      file KIP.TXT\n"));
  EXPECT_FALSE(list.Look(start));
  service.directory.Write("KIP.TXT", "short\r\n");
  ASSERT_EQ(chmod(service.installed.c_str(), 0640), 0);
  EXPECT_TRUE(list.Look(start + seconds(1)));
}

// A replacement with an older modification time (a restore), or within the same second, is
// later in service or marked as sharing its second, and its answers are told apart by ETag.
TEST(ListInServiceTest, AnOlderOrSameSecondReplacementIsStillANewVersion) {
  Service service;
  WriteFileAtomically(service.installed, DataFile("K1ABC    via W2XYZ\n"));
  SetModified(service.installed, 1'700'000'000);
  ListInService& list = service.Start(false);
  for (time_t modified : {time_t{1'700'000'000}, time_t{1'600'000'000}}) {
    std::shared_ptr<const ServedList> before = list.Current();
    std::string next =
        before->Keys() == 1 ? "K1ABC    via W2XYZ\nK2ABC    via W2XYZ\n" : "K1ABC    via W2XYZ\n";
    std::string temporary = service.directory.prefix() + "new";
    service.directory.Write("new", DataFile(next));
    SetModified(temporary, modified);
    std::filesystem::rename(temporary, service.installed);
    ASSERT_TRUE(list.Look(Clock::now())) << modified;
    EXPECT_NE(list.Current()->ETag(), before->ETag());
    EXPECT_TRUE(list.Current()->InServiceSince() > before->InServiceSince() ||
                list.Current()->MayShareItsSecond());
    EXPECT_LE(list.Current()->InServiceSince(), std::time(nullptr));
  }
}

// /healthz's state at each step a sysop takes: the sample, a new file settling, taken, a newer
// version refused, a text file changed beside the list, a writer still at work.
TEST(ListInServiceTest, HealthSaysWhetherTheNewestFilesAreInService) {
  using std::chrono::milliseconds;
  Service service;
  ListInService& list = service.Start(true, ListInService::kSettleTime);
  EXPECT_EQ(list.Health().State, ServiceState::kSample);
  Clock::time_point now = Clock::now();
  auto settled = [&] { return now += ListInService::kSettleTime; };

  WriteFileAtomically(service.installed, DataFile("HELP     file HELP.TXT\nK1ABC    via W2XYZ\n"));
  EXPECT_FALSE(list.Look(now));
  EXPECT_EQ(list.Health().State, ServiceState::kSettling);
  EXPECT_EQ(list.SettlesAt(), now + ListInService::kSettleTime);
  EXPECT_FALSE(list.Look(now + milliseconds(500))) << "not taken within the settle time";
  EXPECT_EQ(list.Health().State, ServiceState::kSettling);
  EXPECT_TRUE(list.Look(settled()));
  EXPECT_EQ(list.Health().State, ServiceState::kOk);
  EXPECT_EQ(list.Health().Reason, "");
  EXPECT_EQ(list.SettlesAt(), std::nullopt);

  WriteFileAtomically(service.installed, "no data file");
  EXPECT_FALSE(list.Look(now));
  EXPECT_FALSE(list.Look(settled()));
  ServiceHealth refused = list.Health();
  EXPECT_EQ(refused.State, ServiceState::kStale);
  EXPECT_EQ(refused.Reason.find("QM170.OVL: "), 0u) << refused.Reason;
  EXPECT_EQ(refused.Reason.find(service.directory.prefix()), std::string::npos)
      << "no server path for anyone who asks";
  EXPECT_EQ(list.Current()->Keys(), 2) << "the version before stays in service";
  EXPECT_EQ(list.Versions().Taken, 2u);
  EXPECT_EQ(list.Versions().Refused, 1u);

  // A text file written beside the list in service is taken without SIGHUP.
  WriteFileAtomically(service.installed, DataFile("HELP     file HELP.TXT\nK1ABC    via W2XYZ\n"));
  list.Look(now);
  ASSERT_TRUE(list.Look(settled()));
  EXPECT_FALSE(list.Current()->TextFileOf("HELP")->Available);
  service.directory.Write("HELP.TXT", "help\r\n");
  EXPECT_FALSE(list.Look(now));
  EXPECT_EQ(list.Health().State, ServiceState::kSettling);
  EXPECT_TRUE(list.Look(settled()));
  EXPECT_TRUE(list.Current()->TextFileOf("HELP")->Available);
  EXPECT_EQ(list.Health().State, ServiceState::kOk);

  // A text file that fails the check is a newer version refused.
  service.directory.Write("HELP.TXT", std::string(40000, 'x'));
  list.Look(now);
  EXPECT_FALSE(list.Look(settled()));
  EXPECT_EQ(list.Health().State, ServiceState::kStale);
  EXPECT_NE(list.Health().Reason.find("40000 characters"), std::string::npos);

  // However long it stays the same, a file open for writing is not taken.
  service.directory.Write("HELP.TXT", "help again\r\n");
  list.Look(now, false, true);
  EXPECT_FALSE(list.Look(now + std::chrono::hours(1), false, true));
  EXPECT_EQ(list.Health().State, ServiceState::kSettling);
  EXPECT_TRUE(list.Look(now + std::chrono::hours(1)));
  EXPECT_EQ(nlohmann::json::parse(list.Current()->TextFileOf("HELP")->Answer)["text"],
            "help again\n");
  EXPECT_EQ(list.Versions().Refused, 2u);
}

// With a digest published beside it, a version is taken only when its bytes match; a digest
// published, mended or removed is a change like the list's own.
TEST(ListInServiceTest, APublishedDigestDecidesWhichVersionIsTaken) {
  ASSERT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  Service service;
  const std::string first = DataFile("K1ABC    via W2XYZ\n");
  const std::string second = DataFile("K1ABC    via W3XYZ\n");
  WriteFileAtomically(service.installed, first);
  service.directory.Write("QM170.OVL.sha256", Sha256Hex(first) + "  QM170.OVL\n");
  ListInService& list = service.Start(false);
  const Clock::time_point start = Clock::now();
  const std::string etag = list.Current()->ETag();

  struct Case {
    const char* name;
    std::string list;
    std::string digest;  // empty: no digest file
    bool taken;
  };
  for (const Case& row : std::vector<Case>{
           {"the digest of another version", second, Sha256Hex(first) + "  QM170.OVL\n", false},
           {"half of the new version", second.substr(0, second.size() / 2),
            Sha256Hex(second) + "  QM170.OVL\n", false},
           {"a digest of another file", second, Sha256Hex(second) + "  OTHER.OVL\n", false},
           {"no digest line", second, "just text\n", false},
           {"the new version, its digest in binary mode with a path", second,
            Sha256Hex(first) + "  OTHER.OVL\n" + Sha256Hex(second) + " */srv/QM170.OVL\n", true},
           {"the first again, no digest", first, "", true},
       }) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(service.directory.prefix() + "QM170.OVL.sha256");
    WriteFileAtomically(service.installed, row.list);
    if (!row.digest.empty()) service.directory.Write("QM170.OVL.sha256", row.digest);
    std::string before = list.Current()->ETag();
    EXPECT_EQ(list.Look(start), row.taken);
    EXPECT_EQ(list.Health().State, row.taken ? ServiceState::kOk : ServiceState::kStale);
    if (row.taken) {
      EXPECT_NE(list.Current()->ETag(), before);
    } else {
      EXPECT_EQ(list.Current()->ETag(), before);
      EXPECT_NE(list.Health().Reason.find("QM170.OVL.sha256"), std::string::npos)
          << list.Health().Reason;
    }
  }
  EXPECT_EQ(list.Current()->ETag(), etag) << "the first version again";
  // The digest mended beside the unchanged list.
  WriteFileAtomically(service.installed, second);
  service.directory.Write("QM170.OVL.sha256", Sha256Hex(first) + "  QM170.OVL\n");
  EXPECT_FALSE(list.Look(start));
  service.directory.Write("QM170.OVL.sha256", Sha256Hex(second) + "  QM170.OVL\n");
  EXPECT_TRUE(list.Look(start));
}

// SIGHUP's look reads the version in service again, for a text file put beside it.
TEST(ListWatchTest, LookNowReadsTheListAgainAtOnce) {
  Service service;
  WriteFileAtomically(service.installed, DataFile("HELP     file HELP.TXT\nK1ABC    via W2XYZ\n"));
  ListInService& list = service.Start(false);
  ASSERT_NE(list.Current()->TextFileOf("HELP"), nullptr);
  EXPECT_FALSE(list.Current()->TextFileOf("HELP")->Available);
  service.directory.Write("HELP.TXT", "help\r\n");
  ListWatch watch(list, std::chrono::hours(1));
  watch.LookNow();
  const Clock::time_point deadline = Clock::now() + seconds(10);
  while (!list.Current()->TextFileOf("HELP")->Available && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(nlohmann::json::parse(list.Current()->TextFileOf("HELP")->Answer)["text"], "help\n");
}

}  // namespace
}  // namespace qm::tool
