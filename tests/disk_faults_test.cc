// The data file and the text files on disk when they cannot be read as files: each such run
// ends with the fatal error report of its message.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "support/child_process.h"
#include "support/every_kind_image.h"
#include "support/session_harness.h"
#include "support/taken_for_device.h"
#include "support/temp_directory.h"
#include "support/unix_socket.h"

namespace qm::test {
namespace {

// Runs the program in-process against real files in a temporary directory and checks how it ends
// when the data file or a text file is missing, special, locked or a bad link. RunOnDisk gives a
// run an empty keyboard and captures its output and status. Most tests describe their runs as Case
// rows, whose prepare step fills a fresh directory before ExpectEndings starts the program there
// and compares the end of the output. The file_status argument replaces fstat where a plain file
// has to pass for a device.
RunResult RunOnDisk(const std::string& qslmap, const std::string& arguments,
                    const FileStatus& file_status = fstat) {
  DiskFileSystem files(file_status);
  MemoryOutput output;
  MemoryInput keyboard("");
  Console console(output, keyboard);
  int status = RunProgram(console, files, qslmap, arguments);
  return {output.text(), status};
}

// Printed before the text file is opened, so it precedes the error in the "?" runs that fail on
// QMHELP.TXT; runs that fail on the data file end without it.
const char* kTitle = "        ***** QMHELP.TXT *****\r\n";

using Prepare = std::function<void(const TempDirectory&)>;

struct Case {
  const char* name;
  Prepare prepare;
  std::string subdirectory;  // appended to the directory to form QSLMAP
  const char* arguments;
  std::string ending;  // the end of the output
  // The file of the directory that the run takes for a device of this type (0: none).
  std::string device{};
  // At 0 the run keeps the real fstat and device is ignored, even where a row names a file there.
  mode_t device_type = 0;
};

void ExpectEndings(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    TempDirectory directory;
    c.prepare(directory);
    FileStatus status = fstat;
    if (c.device_type != 0) status = TakenForDevice(directory.prefix() + c.device, c.device_type);
    RunResult run = RunOnDisk(directory.prefix() + c.subdirectory, c.arguments, status);
    // Only the tail is compared, so a row states its error and not what the program wrote before
    // it; the whole output is printed on a mismatch.
    EXPECT_TRUE(run.output.ends_with(c.ending)) << c.name << "\n" << run.output;
    EXPECT_EQ(run.status, 1) << c.name;
  }
}

const std::vector<uint8_t>& Image() {
  // Built on the first call and shared by later ones; the vector is deliberately never deleted, so
  // no destructor runs at exit and references to it stay valid.
  static const auto* image = new std::vector<uint8_t>(EveryKindImage().Bytes());
  return *image;
}

void WriteImage(const TempDirectory& d) { d.Write("QM170.OVL", Image()); }

TEST(DiskFaultTest, FilesThatAreNoFilesEndTheProgram) {
  // The first two rows fail at the directory itself: "missing/" does not exist, and "plain/" uses
  // a regular file as a directory. The third has a good data file, so the run gets as far as the
  // absent text file.
  ExpectEndings({
      {"data directory missing", [](const TempDirectory&) {}, "missing/", "k1abc",
       "\r\nPath not found\r\n"},
      {"data directory is a file", [](const TempDirectory& d) { d.Write("plain", "x"); }, "plain/",
       "k1abc", "\r\nPath not found\r\n"},
      {"text file missing", WriteImage, "", "?", std::string(kTitle) + "\r\nFile not found\r\n"},
  });
}

// Ways for a name to stand for something that is not a regular file. The devices are plain
// files that the run takes for devices (all but /dev/null, the one device a test may name).
struct SpecialFile {
  const char* kind;
  std::function<void(const std::filesystem::path&)> make;
  // Stays 0 where make creates the special file itself; otherwise make writes a plain file and the
  // run is told this type.
  mode_t taken_for = 0;
};

const std::vector<SpecialFile>& NoRegularFiles() {
  // A file that would be read without a fault if it were not taken for a device.
  auto readable = [](const std::filesystem::path& p) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the program opens it.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(Image().data()),
               static_cast<std::streamsize>(Image().size()));
  };
  // Opening a FIFO for reading normally blocks until a writer comes, so a run that did not refuse
  // it could hang. /dev/null reads as empty, which must still give the access error and not pass
  // for an empty file.
  static const auto* files = new std::vector<SpecialFile>{
      {"directory", [](const auto& p) { std::filesystem::create_directory(p); }},
      {"FIFO without a writer", [](const auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"character device (empty)",
       [](const auto& p) { std::filesystem::create_symlink("/dev/null", p); }},
      {"character device", readable, S_IFCHR},
      {"block device", readable, S_IFBLK},
      {"socket", MakeSocket},
  };
  return *files;
}

TEST(DiskFaultTest, OnlyRegularFilesAreRead) {
  std::vector<Case> cases;
  for (const SpecialFile& special : NoRegularFiles()) {
    // The lambda keeps a reference to special, which is sound because the vector behind
    // NoRegularFiles lives until the program exits.
    cases.push_back(
        {special.kind, [&special](const TempDirectory& d) { special.make(d.path() / "QM170.OVL"); },
         "", "k1abc", "\r\nPath/File access error\r\n", "QM170.OVL", special.taken_for});
    cases.push_back({special.kind,
                     [&special](const TempDirectory& d) {
                       // The data file has to be good here, or the run would end on it before
                       // reaching QMHELP.TXT.
                       WriteImage(d);
                       special.make(d.path() / "QMHELP.TXT");
                     },
                     "", "?", std::string(kTitle) + "\r\nPath/File access error\r\n", "QMHELP.TXT",
                     special.taken_for});
  }
  ExpectEndings(cases);
}

TEST(DiskFaultTest, SymbolicLinksThatLeadNowhere) {
  auto link = [](const char* name, const char* target) {
    // Captures by value, since the returned lambda runs after link has returned; the copied
    // pointers refer to string literals.
    return [=](const TempDirectory& d) {
      WriteImage(d);
      std::filesystem::create_symlink(target, d.path() / name);
    };
  };
  auto data_link = [](const char* target) {
    return [=](const TempDirectory& d) {
      std::filesystem::create_symlink(target, d.path() / "QM170.OVL");
    };
  };
  // A relative target is resolved from the link's own directory, so QM170.OVL pointing to
  // "QM170.OVL" is a loop, reported as a path error. A dangling link counts as an absent file
  // instead.
  ExpectEndings({
      {"data file links to itself", data_link("QM170.OVL"), "", "k1abc", "\r\nPath not found\r\n"},
      {"data file is a dangling link", data_link("/nonexistent"), "", "k1abc",
       "QM170.OVL missing or corrupt. Program terminated.\r\n"},
      {"text file links to itself", link("QMHELP.TXT", "QMHELP.TXT"), "", "?",
       std::string(kTitle) + "\r\nPath not found\r\n"},
      {"text file is a dangling link", link("QMHELP.TXT", "/nonexistent"), "", "?",
       std::string(kTitle) + "\r\nFile not found\r\n"},
      {"text file in another case is a dangling link", link("qmhelp.txt", "/nonexistent"), "", "?",
       std::string(kTitle) + "\r\nFile not found\r\n"},
  });
}

TEST(DiskFaultTest, UnreadableFilesArePermissionDenied) {
  using std::filesystem::perms;
  auto locked = [](const char* name) {
    return [=](const TempDirectory& d) {
      WriteImage(d);
      d.Write("QMHELP.TXT", "help\r\n");
      // Whatever the umask, everything is open to everyone but the one file that refuses.
      for (const char* file : {"QM170.OVL", "QMHELP.TXT"}) {
        std::filesystem::permissions(d.path() / file,
                                     perms::owner_read | perms::owner_write | perms::others_read);
      }
      // Must follow the loop above, which would otherwise open the chosen file again.
      std::filesystem::permissions(d.path() / name, perms::none);
      // Others need the execute bit to reach names inside the directory; without it the refusal
      // would come from the directory and not from the locked file.
      std::filesystem::permissions(
          d.path(), perms::owner_all | perms::group_exec | perms::others_exec | perms::others_read);
    };
  };
  struct LockedCase {
    const char* name;
    const char* arguments;
    std::string ending;
  } cases[] = {
      {"QM170.OVL", "k1abc", "\r\nPermission denied\r\n"},
      {"QMHELP.TXT", "?", std::string(kTitle) + "\r\nPermission denied\r\n"},
  };
  for (const LockedCase& c : cases) {
    TempDirectory directory;
    locked(c.name)(directory);
    // Root may read files whatever their mode, so the run has to drop its privileges for the
    // refusal to occur. The callback returns one string, so the status travels as a "status 1"
    // suffix.
    std::string output = RunUnprivileged([&] {
      RunResult run = RunOnDisk(directory.prefix(), c.arguments);
      return run.output + "status " + std::to_string(run.status);
    });
    EXPECT_TRUE(output.ends_with(c.ending + "status 1")) << c.name << "\n" << output;
  }
}

TEST(DiskFaultTest, MissingDataFileIsMissingOrCorrupt) {
  TempDirectory directory;
  RunResult run = RunOnDisk(directory.prefix(), "k1abc");
  // Compares the whole output, which shows that nothing precedes the message and that it names the
  // file with its directory prefix.
  EXPECT_EQ(run.output,
            directory.prefix() + "QM170.OVL missing or corrupt. Program terminated.\r\n");
  EXPECT_EQ(run.status, 1);
  // The failed run must not leave a file behind, such as an empty data file.
  EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

}  // namespace
}  // namespace qm::test
