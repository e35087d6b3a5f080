// Feature code of the settings a print path emits per job: the size query and the fill of
// a note (escaped into its template), a range and an option.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "features/feature_context.h"
#include "features/key_note_setting.h"
#include "features/key_opt_setting.h"
#include "features/key_range_setting.h"
#include "model/forests.h"
#include "model/str_soup.h"

namespace {

// Size query, then the fill, as every caller does.
uint32_t Emit(const CKeyBaseSetting& setting, FeatureContext& context, std::string& buffer) {
  // The first call, with a null buffer and size 0, returns the size needed. The buffer is resized
  // to that size, and the second call fills it. Because the same string is reused across
  // iterations, its allocation is normally made only once.
  const uint32_t size = setting.GetFeatureCodeA(&context, nullptr, 0);
  buffer.resize(size);
  return setting.GetFeatureCodeA(&context, buffer.data(), size);
}

// context holds pointers into this same object's soup and forest, so a Job is used where it was
// built and not copied.
struct Job {
  CStrSoupTmplt<LessSensitive> soup;
  KeyOptionForest forest;
  FeatureContext context;
  Job() {
    context.soup = &soup;
    context.forest = &forest;
    context.codePage = 1252;
  }
};

void BM_NoteFeatureCode(benchmark::State& state) {
  Job job;
  const SoupSlotID key = job.soup.Intern(u"*ZQJobName");
  CKeyNoteSetting valued(key, u"", SoupSlotID(), job.soup.Intern(u"(<*ZQJobName>) setjobname"),
                         SoupSlotID(), 4096);
  std::u16string text;
  // Every seventh character, at i = 0, 7, 14 and so on, is '('; the others are letters, for
  // example i = 1 gives 'b'. This gives the escaping of the note real work.
  for (int64_t i = 0; i < state.range(0); ++i) text.push_back(i % 7 == 0 ? u'(' : u'a' + i % 26);
  valued.SetFromText(&job.soup, nullptr, nullptr, text.c_str());
  std::string buffer;
  for (auto _ : state) benchmark::DoNotOptimize(Emit(valued, job.context, buffer));
  // The bytes counted are the note text's length (16, 256 or 4096 per call), not the size of the
  // emitted code.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NoteFeatureCode)->Arg(16)->Arg(256)->Arg(4096);

void BM_RangeFeatureCode(benchmark::State& state) {
  Job job;
  const CKeyRangeSetting range(job.soup.Intern(u"*ZQBookSpine"),
                               job.soup.Intern(u"<</Spine <*ZQBookSpine>>> setpagedevice"),
                               kUnitMillimetres, 36.0, 0, 1000);
  std::string buffer;
  for (auto _ : state) benchmark::DoNotOptimize(Emit(range, job.context, buffer));
}
BENCHMARK(BM_RangeFeatureCode);

void BM_OptionFeatureCode(benchmark::State& state) {
  Job job;
  const SoupSlotID key = job.soup.Intern(u"*PageSize");
  const SoupSlotID a4 = job.soup.Intern(u"A4");
  const CKeyOptSetting option(key, a4);
  // The option's code is found through the forest, which the context reaches as job.forest;
  // without this child the option would have no code to emit.
  job.forest.AddChild(
      key, COptData(&option, a4, job.soup.Intern(u"<</PageSize [595 842]>> setpagedevice"),
                    SoupSlotID()));
  std::string buffer;
  for (auto _ : state) benchmark::DoNotOptimize(Emit(option, job.context, buffer));
}
BENCHMARK(BM_OptionFeatureCode);

}  // namespace

BENCHMARK_MAIN();
