#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "datafile/memory_file_system.h"
#include "lookup/search.h"
#include "support/process_harness.h"
#include "support/raw_image.h"
#include "support/session_harness.h"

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

// Writes the full index to `path`.
void WriteFullIndex(const std::filesystem::path& path) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(FullIndex().data()),
             static_cast<std::streamsize>(FullIndex().size()));
}

// Searches as queries do, each from a fresh state, for keys spread over the index (half of
// them absent).
void RunSearches(benchmark::State& state, FileSystem& files, const std::string& path) {
  IssueState issue;
  issue.DataFilePath = path;
  issue.Bias = 32;
  int n = 0;
  for (auto _ : state) {
    IndexCursor cursor;
    char key[16];
    std::snprintf(key, sizeof key, "K%05d", (n++ * 7919) % 40718);
    SearchIndex(RouteData{files, issue}, key, cursor);
    benchmark::DoNotOptimize(cursor.CurrentRecord);
  }
}

void BM_SearchIndexInMemory(benchmark::State& state) {
  MemoryFileSystem files;
  files.Add("QM170.OVL", FullIndex());
  RunSearches(state, files, "QM170.OVL");
}
BENCHMARK(BM_SearchIndexInMemory);

// On disk, with the open / read / close of every access.
void BM_SearchIndexOnDisk(benchmark::State& state) {
  std::filesystem::path path = std::filesystem::temp_directory_path() / "qm170-bench.OVL";
  WriteFullIndex(path);
  DiskFileSystem files;
  RunSearches(state, files, path.string());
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

// What a DX cluster pays per query: spawning `binary` for one lookup.
void RunOneShotProcess(benchmark::State& state, const std::string& binary) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qm170-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  WriteFullIndex(dir / "QM170.OVL");
  for (auto _ : state) {
    test::ProcessResult run =
        test::RunProcess(binary, {"SH/QSL/NOPAGE", "K10000"}, "", dir.string() + "/", dir.string());
    if (run.status != 0) state.SkipWithError("qm170 failed");
  }
  std::filesystem::remove_all(dir);
}

void BM_OneShotProcess(benchmark::State& state) { RunOneShotProcess(state, QM170_BINARY); }
BENCHMARK(BM_OneShotProcess)->Unit(benchmark::kMicrosecond);

// QM170_BASELINE names another qm170 binary (say, one built from the main branch) to measure
// the same way in the same run, so that a change is compared side by side.
const bool kBaselineRegistered = [] {
  const char* baseline = std::getenv("QM170_BASELINE");
  if (baseline == nullptr || *baseline == '\0') return false;
  benchmark::RegisterBenchmark("BM_OneShotProcess/baseline", [binary = std::string(baseline)](
                                                                 benchmark::State& state) {
    RunOneShotProcess(state, binary);
  })->Unit(benchmark::kMicrosecond);
  return true;
}();

// The floor for BM_OneShotProcess: a static program that prints one line, run the same way.
void BM_FloorProcess(benchmark::State& state) {
  for (auto _ : state) {
    test::ProcessResult run = test::RunProcess(QM_FLOOR_BINARY, {}, "", std::nullopt, "/");
    if (run.status != 0) state.SkipWithError("the floor program failed");
  }
}
BENCHMARK(BM_FloorProcess)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm
