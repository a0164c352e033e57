// Shell icons: without a desktop the fixed generic set, so indices can be
// asserted by kind; a backend that names other icons gets indices of
// their own.
#include "wizard/controls/shell_file_info.h"

#include "platform/backend/headless/session.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(ShellFileInfo, IndicesByKindStableForAName)
{
    const int folder = CShellFileInfo::GetFolderIconIndex();
    const int jpg = CShellFileInfo::GetFileIconIndex(L"holiday.jpg", TRUE);
    const int txt = CShellFileInfo::GetFileIconIndex(L"notes.txt", TRUE);
    EXPECT_EQ(folder, ui::kIconFolder);
    EXPECT_EQ(jpg, ui::kIconImage);
    EXPECT_EQ(txt, ui::kIconText);
    EXPECT_EQ(CShellFileInfo::GetFolderIconIndex(), folder);
    const struct {
        const wchar_t* name;
        int index;
    } names[] = {
        {L"holiday.jpg", jpg}, {L"OTHER.JPG", jpg}, {L"dir.v2/notes.txt", txt},
        {L"no extension", ui::kIconUnknown}, {L"archive.tar.gz", ui::kIconArchive}, {L"dd", ui::kIconUnknown},
        // A dot only before the last slash, or at the very end, gives no type.
        {L"photos.jpg/readme", ui::kIconUnknown}, {L"photos.jpg\\readme", ui::kIconUnknown},
        {L"trailing.", ui::kIconUnknown}, {L".jpg", jpg},
    };
    for (const auto& n : names) {
        EXPECT_EQ(CShellFileInfo::GetFileIconIndex(n.name, TRUE), n.index) << n.name;
        EXPECT_EQ(CShellFileInfo::SmallFileIconIndex(n.name), n.index) << n.name;
    }
    // Names of one type after another and of alternating types, long
    // extensions among them: each answer is its own name's.
    for (int round = 0; round < 3; ++round) {
        for (const auto& n : names)
            EXPECT_EQ(CShellFileInfo::SmallFileIconIndex(n.name), n.index) << n.name;
        EXPECT_EQ(CShellFileInfo::SmallFileIconIndex(L"a.verylongextensionname"), ui::kIconUnknown);
        EXPECT_EQ(CShellFileInfo::SmallFileIconIndex(L"b.HTML"), ui::kIconWebPage);
    }

    HIMAGELIST list = CShellFileInfo::GetSystemImageList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(CShellFileInfo::GetSystemImageList(), list);
    ui::ImageListImage image;
    ASSERT_TRUE(ui::GetImageListImage(list, folder, image));
    EXPECT_EQ(image.iconName, L"folder");
    ASSERT_TRUE(ui::GetImageListImage(list, jpg, image));
    EXPECT_EQ(image.iconName, L"image-x-generic");
}

class ThemedBackend : public headless::HeadlessBackend {
public:
    explicit ThemedBackend(std::wstring jpegIcon = L"image-jpeg")
        : HeadlessBackend(Mode::Unattended, nullptr), m_jpegIcon(std::move(jpegIcon))
    {
    }
    std::wstring ShellIconName(const std::wstring& fileName, bool folder) override
    {
        ++asked;
        return folder ? L"folder" : fileName.ends_with(L".jpg") ? m_jpegIcon : L"text-plain";
    }
    int asked = 0;

private:
    std::wstring m_jpegIcon;
};

// Runs `backend`'s model on a thread of its own while `work` runs here.
template <typename Work>
void withModel(ThemedBackend& backend, Work work)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> ready{false};
    std::thread uiThread([&] {
        ui::Initialize(backend);
        ready = true;
        ui::RunModalLoop([&] { return stop.load(); });
        ui::Shutdown();
    });
    while (!ready)
        std::this_thread::yield();
    work();
    stop = true;
    PostMessageW(nullptr, WM_NULL, 0, 0);
    uiThread.join();
}

int iconOnOtherThread(const wchar_t* name)
{
    int index = -1;
    std::thread([&] { index = CShellFileInfo::GetFileIconIndex(name, TRUE); }).join();
    return index;
}

TEST(ShellFileInfo, AnotherBackendIsAskedAnewWhateverAThreadAskedBefore)
{
    ThemedBackend first(L"image-first");
    ThemedBackend second(L"image-second");
    int firstIndex = -1;
    withModel(first, [&] { firstIndex = CShellFileInfo::GetFileIconIndex(L"a.jpg", TRUE); });
    EXPECT_EQ(first.asked, 1);
    // This thread asks nothing while the second backend answers.
    int secondIndex = -1;
    withModel(second, [&] { secondIndex = iconOnOtherThread(L"b.jpg"); });
    EXPECT_EQ(second.asked, 1);
    EXPECT_NE(secondIndex, firstIndex);
    // Back to the first: asked again, as every answer of the second is
    // forgotten, and this thread's own earlier answer is not taken.
    withModel(first, [&] { EXPECT_EQ(CShellFileInfo::GetFileIconIndex(L"c.jpg", TRUE), firstIndex); });
    EXPECT_EQ(first.asked, 2);
    ui::ImageListImage image;
    ASSERT_TRUE(ui::GetImageListImage(CShellFileInfo::GetSystemImageList(), secondIndex, image));
    EXPECT_EQ(image.iconName, L"image-second");
}

TEST(ShellFileInfo, TheBackendNamesTheIconsOncePerExtension)
{
    ThemedBackend backend;
    std::atomic<bool> stop{false};
    std::atomic<bool> ready{false};
    std::thread uiThread([&] {
        ui::Initialize(backend);
        ready = true;
        ui::RunModalLoop([&] { return stop.load(); });
        ui::Shutdown();
    });
    while (!ready)
        std::this_thread::yield();
    // Asked from this thread, answered on the user-interface thread.
    const int jpeg = CShellFileInfo::GetFileIconIndex(L"a.jpg", TRUE);
    EXPECT_EQ(CShellFileInfo::GetFileIconIndex(L"b.jpg", TRUE), jpeg);
    const int text = CShellFileInfo::GetFileIconIndex(L"c.txt", TRUE);
    EXPECT_NE(jpeg, text);
    EXPECT_EQ(CShellFileInfo::GetFolderIconIndex(), ui::kIconFolder);
    ui::ImageListImage image;
    ASSERT_TRUE(ui::GetImageListImage(CShellFileInfo::GetSystemImageList(), jpeg, image));
    EXPECT_EQ(image.iconName, L"image-jpeg");
    ui::RunOnUiThread([&] { EXPECT_EQ(backend.asked, 3); });
    stop = true;
    PostMessageW(nullptr, WM_NULL, 0, 0);
    uiThread.join();
}

} // namespace
