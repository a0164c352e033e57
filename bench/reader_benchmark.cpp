// Google Benchmark: Read throughput of each reader on an image given in
// the environment variable READER_BENCH_IMAGE (the fixtures' small disk by
// default), in the 1 MiB and 10 MiB units the scans and parsers use.
#include "image_open.h"

#include "imaging/app_shared_state.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string benchImage()
{
    const char* image = std::getenv("READER_BENCH_IMAGE");
    return image != nullptr ? image : RECOVERY_FIXTURE_DIR "/disk6g.vhdx";
}

void BM_WholeDiskRead(benchmark::State& state)
{
    auto reader = tools::OpenImage(benchImage());
    if (!reader) {
        state.SkipWithError("image not found: run the tests once to build the fixtures");
        return;
    }
    const auto chunk = static_cast<std::uint32_t>(state.range(0));
    const unsigned long long total = AppState().g_diskSectorCount * 512ULL;
    std::vector<unsigned char> buffer(chunk);
    for (auto _ : state) {
        reader->Seek(0, 0);
        for (unsigned long long at = 0; at + chunk <= total; at += chunk)
            benchmark::DoNotOptimize(reader->Read(buffer.data(), chunk));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

BENCHMARK(BM_WholeDiskRead)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
