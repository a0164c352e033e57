// Naming the files of one save: a folder whose entries all bear one name
// (a deleted file written over and over, a broken directory repeating one
// entry), and one whose names differ only in case. Each name after the
// first is numbered; the time per name should not grow with the count.
#include "filesystems/common/safe_output_name.h"

#include <benchmark/benchmark.h>

#include <cwctype>
#include <string>
#include <vector>

namespace {

// The 2^letters spellings of "samename.t" that differ only in case.
std::vector<std::wstring> caseVariants(int letters)
{
    const std::wstring base = L"samename.t";
    std::vector<std::wstring> names;
    for (unsigned mask = 0; mask < (1u << letters); ++mask) {
        std::wstring name = base;
        for (int bit = 0; bit < letters; ++bit) {
            if (mask & (1u << bit))
                name[static_cast<std::size_t>(bit)] = static_cast<wchar_t>(std::towupper(name[static_cast<std::size_t>(bit)]));
        }
        names.push_back(name);
    }
    return names;
}

void claimAll(benchmark::State& state, const std::vector<std::wstring>& names)
{
    const CString folder(L"/out/folder");
    std::wstring last;
    for (auto _ : state) {
        OutputNameRegistry registry;
        registry.BeginSave(L"/out");
        for (const std::wstring& name : names)
            benchmark::DoNotOptimize(registry.Claim(folder, CString(name)));
        last = registry.Claim(folder, CString(names.front())).str();
        registry.EndSave();
    }
    // The extra claim after N equal names is number N.
    if (last != L"samename (" + std::to_wstring(names.size()) + L").t")
        state.SkipWithError("the names were not numbered in turn");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}

void BM_EqualNames(benchmark::State& state)
{
    claimAll(state, std::vector<std::wstring>(static_cast<std::size_t>(state.range(0)), L"samename.t"));
}
BENCHMARK(BM_EqualNames)->Arg(1024)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NamesEqualButForCase(benchmark::State& state)
{
    claimAll(state, caseVariants(static_cast<int>(state.range(0))));
}
// 2^13 = 8,192 spellings.
BENCHMARK(BM_NamesEqualButForCase)->Arg(10)->Arg(13)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
