#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lookup/search.h"
#include "process.h"
#include "raw_image.h"
#include "session_harness.h"

namespace qm {
namespace {

// A full index of distinct keys K00000, K00002, ...
const std::vector<uint8_t>& FullIndex() {
  static const std::vector<uint8_t> bytes = [] {
    test::RawImage image;
    for (int n = 0; image.index.size() < static_cast<size_t>(IndexRecordCount); n += 2) {
      char key[16];
      std::snprintf(key, sizeof key, "K%05d", n);
      image.Entry(std::string(key) + "=W1AW");
    }
    return image.Bytes();
  }();
  return bytes;
}

// The search as one query makes it: a fresh state, at most 17 records read.
void BM_SearchIndexInMemory(benchmark::State& state) {
  MemoryFileSystem files;
  files.Add("QM170.OVL", FullIndex());
  IssueState issue;
  issue.DataFilePath = "QM170.OVL";
  issue.Bias = 32;
  int n = 0;
  for (auto _ : state) {
    LookupState lookup;
    char key[16];
    std::snprintf(key, sizeof key, "K%05d", (n++ * 7919) % 40718);
    SearchIndex(RouteData{files, issue}, key, lookup);
    benchmark::DoNotOptimize(lookup.CurrentRecord);
  }
}
BENCHMARK(BM_SearchIndexInMemory);

// The same on disk, with the open / read / close of every access.
void BM_SearchIndexOnDisk(benchmark::State& state) {
  std::filesystem::path path = std::filesystem::temp_directory_path() / "qm170-bench.OVL";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(FullIndex().data()),
             static_cast<std::streamsize>(FullIndex().size()));
  DiskFileSystem files;
  IssueState issue;
  issue.DataFilePath = path.string();
  issue.Bias = 32;
  int n = 0;
  for (auto _ : state) {
    LookupState lookup;
    char key[16];
    std::snprintf(key, sizeof key, "K%05d", (n++ * 7919) % 40718);
    SearchIndex(RouteData{files, issue}, key, lookup);
    benchmark::DoNotOptimize(lookup.CurrentRecord);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_SearchIndexOnDisk);

// A whole one-shot session in-process: start-up, banner, one lookup.
void BM_OneShotSessionInProcess(benchmark::State& state) {
  for (auto _ : state) {
    test::RunResult run = test::RunInMemory(FullIndex(), "K10000", "");
    benchmark::DoNotOptimize(run.output.data());
  }
}
BENCHMARK(BM_OneShotSessionInProcess);

// What a DX cluster pays per query: spawning the binary for one lookup.
void BM_OneShotProcess(benchmark::State& state) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qm170-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "QM170.OVL", std::ios::binary)
      .write(reinterpret_cast<const char*>(FullIndex().data()),
             static_cast<std::streamsize>(FullIndex().size()));
  for (auto _ : state) {
    test::ProcessResult run =
        test::RunProcess(QM170_BINARY, {"SH/QSL/NOPAGE", "K10000"}, "", dir.string() + "/", dir);
    if (run.status != 0) state.SkipWithError("qm170 failed");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OneShotProcess)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm
