// Interning and finding in a soup of PPD-sized vocabulary.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/str_soup.h"

namespace {

using Soup = CStrSoupTmplt<LessSensitive>;

std::vector<std::u16string> Vocabulary(size_t count) {
  std::vector<std::u16string> words;
  words.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // Each index gives a distinct word. For example, i = 27 gives 27 % 26 = 1 for 'B', (27 / 26) %
    // 26 = 1 for 'b', and 27 / 676 = 0 for '0', making "*ZQFeatureKeywordBb0".
    words.push_back(u"*ZQFeatureKeyword" + std::u16string(1, u'A' + i % 26) +
                    std::u16string(1, u'a' + (i / 26) % 26) + std::u16string(1, u'0' + i / 676));
  }
  return words;
}

void BM_InternNew(benchmark::State& state) {
  const auto words = Vocabulary(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // A new soup per iteration makes every Intern add a word; building the empty soup is timed
    // too.
    Soup soup;
    for (const auto& word : words) benchmark::DoNotOptimize(soup.Intern(word.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InternNew)->Arg(256)->Arg(4096);

void BM_InternPresent(benchmark::State& state) {
  const auto words = Vocabulary(static_cast<size_t>(state.range(0)));
  Soup soup;
  // The soup is filled before timing, so every timed Intern meets a word already present.
  for (const auto& word : words) soup.Intern(word.c_str());
  for (auto _ : state) {
    for (const auto& word : words) benchmark::DoNotOptimize(soup.Intern(word.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InternPresent)->Arg(256)->Arg(4096);

void BM_Find(benchmark::State& state) {
  const auto words = Vocabulary(static_cast<size_t>(state.range(0)));
  Soup soup;
  for (const auto& word : words) soup.Intern(word.c_str());
  for (auto _ : state) {
    for (const auto& word : words) benchmark::DoNotOptimize(soup.Find(word.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Find)->Arg(256)->Arg(4096);

void BM_PropertySlot(benchmark::State& state) {
  Soup soup;
  for (auto _ : state) {
    // Ids 5000 to 5150 inclusive make 151 calls, the count given to SetItemsProcessed.
    for (int32_t id = 5000; id <= 5150; ++id) {
      benchmark::DoNotOptimize(soup.GetPropertySlot(id, true));
    }
  }
  state.SetItemsProcessed(state.iterations() * 151);
}
BENCHMARK(BM_PropertySlot);

void BM_SaveLoad(benchmark::State& state) {
  const auto words = Vocabulary(static_cast<size_t>(state.range(0)));
  Soup soup;
  for (const auto& word : words) soup.Intern(word.c_str());
  // Save with a null buffer and size 0 returns the size needed. Each iteration then saves into
  // that block and loads it back, and the block's size is counted as the bytes per iteration.
  std::vector<uint8_t> block(soup.Save(nullptr, 0));
  Soup loaded;
  for (auto _ : state) {
    soup.Save(block.data(), static_cast<uint32_t>(block.size()));
    benchmark::DoNotOptimize(loaded.Load(block.data(), static_cast<uint32_t>(block.size())));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_SaveLoad)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
