// Loading the settings of the real PPD corpus three ways, side by side: a compile (parse to
// written cache file), a load from a current cache file (soup and default settings), and
// the CUPS PPD library opening the same files. Each reports the median time per file (the
// median over the files of each file's median time) and bytes of PPD per second; the
// ratios between them follow the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "compiler/cfg_settings.h"
#include "compiler/cfg_settings_manager.h"
#include "platform/codepage.h"

#ifdef BIDI_BENCH_CUPS
#include <cups/ppd.h>
#endif

namespace {

namespace fs = std::filesystem;

// Copies of the corpus in a scratch directory, so that the cache files are written there.
class CorpusCopy {
 public:
  CorpusCopy() {
    std::random_device random;
    directory_ = fs::temp_directory_path() / ("compile_bench_" + std::to_string(random()));
    fs::create_directories(directory_);
    std::error_code error;
    for (const auto& item : fs::directory_iterator(CORPUS_DIR, error)) {
      if (item.path().extension() != ".ppd") continue;
      const fs::path copy = directory_ / item.path().filename();
      fs::copy_file(item.path(), copy);
      files_.push_back(copy.string());
      bytes_ += static_cast<int64_t>(fs::file_size(copy));
    }
    std::sort(files_.begin(), files_.end());
  }
  ~CorpusCopy() {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }
  CorpusCopy(const CorpusCopy&) = delete;
  CorpusCopy& operator=(const CorpusCopy&) = delete;

  const std::vector<std::string>& Files() const { return files_; }
  int64_t Bytes() const { return bytes_; }

 private:
  fs::path directory_;
  std::vector<std::string> files_;
  int64_t bytes_ = 0;
};

const CorpusCopy& Corpus() {
  static const CorpusCopy corpus;
  return corpus;
}

struct Summary {
  double medianMicroseconds;
  double bytesPerSecond;
};
std::map<std::string, Summary>& Summaries() {
  static std::map<std::string, Summary> summaries;
  return summaries;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs `load(path)` over every corpus file per iteration, timing each file.
template <typename Load>
void RunOverCorpus(benchmark::State& state, const std::string& name, Load load) {
  const CorpusCopy& corpus = Corpus();
  if (corpus.Files().empty()) {
    state.SkipWithError("no corpus at " CORPUS_DIR);
    return;
  }
  std::vector<std::vector<double>> samples(corpus.Files().size());
  for (auto _ : state) {
    for (size_t i = 0; i < corpus.Files().size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (!load(corpus.Files()[i])) {
        state.SkipWithError(("cannot load " + corpus.Files()[i]).c_str());
        return;
      }
      samples[i].push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count());
    }
  }
  std::vector<double> perFile;
  double total = 0;
  for (const auto& file : samples) {
    perFile.push_back(Median(file));
    for (const double sample : file) total += sample;
  }
  const double median = Median(perFile);
  const double bytesPerSecond =
      static_cast<double>(corpus.Bytes()) * static_cast<double>(state.iterations()) / (total / 1e6);
  state.counters["median_per_file_us"] = median;
  state.SetBytesProcessed(state.iterations() * corpus.Bytes());
  Summaries()[name] = {median, bytesPerSecond};
}

// The settings of `path` from a manager of their own, as a fresh process has them.
template <typename Use>
bool WithFreshSettings(const std::string& path, Use use) {
  CfgSettingsManager manager;
  const std::u16string ppd = platform::Utf8ToWide(path);
  CfgSettings* settings = manager.AcquireWithModule(ppd.c_str());
  const bool done = settings && use(*settings);
  manager.Release(ppd.c_str());
  return done;
}

bool Compile(const std::string& path) {
  return WithFreshSettings(
      path, [](CfgSettings& settings) { return settings.Compile() && settings.WriteCache(); });
}

void BM_Compile(benchmark::State& state) { RunOverCorpus(state, "compile", Compile); }
BENCHMARK(BM_Compile)->Unit(benchmark::kMillisecond);

void BM_LoadFromCacheFile(benchmark::State& state) {
  for (const std::string& file : Corpus().Files()) {
    if (!Compile(file)) {
      state.SkipWithError(("cannot compile " + file).c_str());
      return;
    }
  }
  RunOverCorpus(state, "cache load", [](const std::string& path) {
    return WithFreshSettings(path, [](CfgSettings& settings) {
      // A compile would build the constraint sections; a load never reads them.
      return settings.GetSoup() && settings.GetCache() && !settings.sections[11].IsPresent();
    });
  });
}
BENCHMARK(BM_LoadFromCacheFile)->Unit(benchmark::kMillisecond);

#ifdef BIDI_BENCH_CUPS
void BM_CupsPpdOpenFile(benchmark::State& state) {
  RunOverCorpus(state, "CUPS ppdOpenFile", [](const std::string& path) {
    ppd_file_t* ppd = ppdOpenFile(path.c_str());
    if (!ppd) return false;
    ppdClose(ppd);
    return true;
  });
}
BENCHMARK(BM_CupsPpdOpenFile)->Unit(benchmark::kMillisecond);
#endif

void PrintSummary() {
  const auto& summaries = Summaries();
  if (summaries.empty()) return;
  std::printf("\n%-18s %18s %14s\n", "per corpus file", "median (us)", "MB/s");
  for (const auto& [name, summary] : summaries) {
    std::printf("%-18s %18.1f %14.1f\n", name.c_str(), summary.medianMicroseconds,
                summary.bytesPerSecond / 1e6);
  }
  // How `a` compares with `b`: the share of b's median time it takes per file, and how
  // many times b's bytes per second it reaches.
  const auto compare = [&](const char* a, const char* b) {
    const auto first = summaries.find(a);
    const auto second = summaries.find(b);
    if (first == summaries.end() || second == summaries.end()) return;
    std::printf("%s vs %s: %.2fx the median time per file, %.2fx the bytes per second\n", a, b,
                first->second.medianMicroseconds / second->second.medianMicroseconds,
                first->second.bytesPerSecond / second->second.bytesPerSecond);
  };
  std::printf("\n");
  compare("compile", "CUPS ppdOpenFile");
  compare("cache load", "CUPS ppdOpenFile");
  compare("cache load", "compile");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  benchmark::Shutdown();
  return 0;
}
