// Filling the check-box tree as a parser does: 1,000 folders of 100 files
// each with their shell icons, then checking the root, which reaches all
// 100,001 items. Once on the user-interface thread itself and once from a
// worker, whose every call is a round trip to that thread.
#include "wizard/app_globals.h"
#include "wizard/controls/check_tree_ctrl.h"
#include "wizard/controls/shell_file_info.h"

#include "platform/backend/headless/headless_backend.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;
// The root, then each folder and its files: 1 + 1000 × (1 + 100) = 101,001 items, the count report
// expects from GetCount.
constexpr int kItems = 1 + kFolders * (1 + kFilesPerFolder);

// The user-interface thread is the benchmark's own thread.
struct Model {
    // The backend is the first member, so it is built before the body hands it to ui::Initialize.
    Model() : backend(headless::HeadlessBackend::Mode::Unattended, nullptr)
    {
        RegisterCheckTreeMessages();
        LoadThemeLibrary();
        ui::Initialize(backend);
        window = CreateWindowExW(0, L"SysTreeView32", L"", WS_POPUP | TVS_HASBUTTONS | TVS_HASLINES | TVS_CHECKBOXES, 0,
                                 0, 300, 400, nullptr, nullptr, nullptr, nullptr);
        // The tree control takes over the window created just above before it is set up; with
        // checkPropagation set, checking the root reaches the items below it.
        tree.SubclassWindow(window);
        tree.Initialize();
        tree.checkPropagation = TRUE;
        tree.toolTips = FALSE;
    }

    headless::HeadlessBackend backend;
    HWND window = nullptr;
    CCheckTreeCtrl tree;
};

Model& model()
{
    // Built once, on the first call, by the benchmark's own thread; both benchmarks then reuse
    // this one tree.
    static Model instance;
    return instance;
}

// The names of one folder's files: a mix of kinds, as on a real volume.
const std::vector<std::wstring>& fileNames()
{
    // Computed once; i % 6 picks the extension, e.g. file7 gets .jpg (7 % 6 = 1) and file5 gets
    // none.
    static const std::vector<std::wstring> names = [] {
        const wchar_t* extensions[] = {L".txt", L".jpg", L".docx", L".dll", L".mp3", L""};
        std::vector<std::wstring> result;
        for (int i = 0; i < kFilesPerFolder; ++i)
            result.push_back(L"file" + std::to_wstring(i) + extensions[i % 6]);
        return result;
    }();
    return names;
}

void fillAndCheck(CCheckTreeCtrl& tree)
{
    const int folder = CShellFileInfo::GetFolderIconIndex();
    HTREEITEM root = tree.InsertItem(L"ROOT", folder, folder, TVI_ROOT);
    for (int f = 0; f < kFolders; ++f) {
        HTREEITEM dir = tree.InsertItem((L"folder" + std::to_wstring(f)).c_str(), folder, folder, root);
        for (const std::wstring& name : fileNames()) {
            // The icon is looked up for every file inserted, so 100,000 lookups are part of each
            // timed fill.
            const int icon = CShellFileInfo::GetFileIconIndex(name, TRUE);
            tree.InsertItem(name.c_str(), icon, icon, dir);
        }
    }
    // The tree is filled in full before the root is expanded and then checked.
    tree.Expand(root, TVE_EXPAND);
    tree.SetCheck(root, TRUE);
}

void report(benchmark::State& state, CCheckTreeCtrl& tree)
{
    // A tree whose count or root check is off marks the run as an error rather than reporting a
    // time for work not done.
    if (static_cast<int>(tree.GetCount()) != kItems || tree.GetCheck(tree.GetRootItem()) == FALSE)
        state.SkipWithError("the tree was not filled and checked");
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_TreeFillAndCheckOnUiThread(benchmark::State& state)
{
    CCheckTreeCtrl& tree = model().tree;
    for (auto _ : state) {
        // Clearing runs outside the timing, so each timed pass starts from an empty tree.
        state.PauseTiming();
        tree.DeleteAllItems();
        state.ResumeTiming();
        fillAndCheck(tree);
    }
    report(state, tree);
}
// Wall-clock time, so the time spent pumping messages and waiting is counted too.
BENCHMARK(BM_TreeFillAndCheckOnUiThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TreeFillAndCheckFromWorker(benchmark::State& state)
{
    CCheckTreeCtrl& tree = model().tree;
    for (auto _ : state) {
        state.PauseTiming();
        tree.DeleteAllItems();
        state.ResumeTiming();
        // The worker fills the tree while this thread runs the modal loop to serve its calls; the
        // loop returns once done reads true, and join waits for the worker to end.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            fillAndCheck(tree);
            done = true;
            PostMessageW(nullptr, WM_NULL, 0, 0);
        });
        ui::RunModalLoop([&] { return done.load(); });
        worker.join();
    }
    report(state, tree);
}
BENCHMARK(BM_TreeFillAndCheckFromWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
