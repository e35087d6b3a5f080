// Parsing and grouping the real PPD corpus, in bytes per second: once from disk as a
// compile reads it, once from memory to show the parser alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "ppd/ppd_settings.h"
#include "tests/ppd/memory_plugin.h"

namespace {

struct CorpusFile {
  std::u16string path;
  std::string bytes;
};

// The corpus is read once, on the first call, keeping each path as UTF-16 and its bytes. A missing
// directory only sets `error`, leaving the list empty, so the benchmarks skip instead of throwing.
const std::vector<CorpusFile>& Corpus() {
  static const std::vector<CorpusFile> files = [] {
    std::vector<CorpusFile> loaded;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(CORPUS_DIR, error)) {
      if (item.path().extension() != ".ppd") continue;
      std::ifstream in(item.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      loaded.push_back({platform::Utf8ToWide(item.path().string()), bytes.str()});
    }
    return loaded;
  }();
  return files;
}

// The sum is recomputed on each call, once at the end of each benchmark.
int64_t CorpusBytes() {
  int64_t total = 0;
  for (const auto& file : Corpus()) total += static_cast<int64_t>(file.bytes.size());
  return total;
}

void BM_ParseAndGroupCorpusFiles(benchmark::State& state) {
  if (Corpus().empty()) {
    state.SkipWithError("no corpus at " CORPUS_DIR);
    return;
  }
  for (auto _ : state) {
    for (const auto& file : Corpus()) {
      // A fresh settings object per file makes every iteration parse from scratch. DoNotOptimize
      // on buckets keeps the grouping from being discarded.
      PPDParser::CPPDSettings settings;
      // Without a plug-in, the source is read from disk on each pass.
      settings.LoadSource(file.path);
      settings.Group();
      benchmark::DoNotOptimize(settings.buckets.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * CorpusBytes());
}
BENCHMARK(BM_ParseAndGroupCorpusFiles)->Unit(benchmark::kMillisecond);

void BM_ParseAndGroupCorpusInMemory(benchmark::State& state) {
  if (Corpus().empty()) {
    state.SkipWithError("no corpus at " CORPUS_DIR);
    return;
  }
  auto sources = std::make_shared<ppd_test::MemoryPlugIn::Sources>();
  // The sources are keyed by the same UTF-16 paths that LoadSource receives, and they are filled
  // before timing so that copying is not measured.
  for (const auto& file : Corpus()) (*sources)[file.path] = file.bytes;
  const ppd_test::MemoryPlugIn plugIn(sources);
  for (auto _ : state) {
    for (const auto& file : Corpus()) {
      PPDParser::CPPDSettings settings(&plugIn);
      settings.LoadSource(file.path);
      settings.Group();
      benchmark::DoNotOptimize(settings.buckets.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * CorpusBytes());
}
BENCHMARK(BM_ParseAndGroupCorpusInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
