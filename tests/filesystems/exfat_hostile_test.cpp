// Crafted exFAT volumes: entry sets that claim more than the directory
// holds, chains that loop or leave the heap, clusters past the heap,
// deleted chains, bad times. The parse never crashes or hangs, each
// entry is read as far as the volume holds it, and a save that could not
// be whole says so.
#include "exfat_image_builder.h"
#include "exfat_test_volume.h"
#include "support/memory_disk_reader.h"
#include "support/printers.h"

#include "filesystems/common/size_text.h"
#include "filesystems/dispatch/folder_save.h"
#include "imaging/app_shared_state.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <sys/stat.h>

namespace {

using namespace exfat_test;
using Bytes = std::vector<std::uint8_t>;

// A parsed crafted volume, its listing, and saving one of its files.
struct Crafted {
    explicit Crafted(Bytes image) : bytes(std::move(image)), reader(bytes), volume(reader, 0, L"1") {}

    const parse_tool::ListedItem* Item(const std::string& path)
    {
        if (listing.empty())
            listing = volume.Listing();
        const auto found = listing.find(path);
        return found != listing.end() ? &found->second : nullptr;
    }
    std::size_t Listed()
    {
        Item("");
        return listing.size();
    }
    // The saved bytes of the file at `path`, and whether the save was whole.
    Bytes Save(const std::string& path, bool& whole, std::string* savedAt = nullptr)
    {
        const parse_tool::ListedItem* item = Item(path);
        whole = false;
        if (item == nullptr) {
            ADD_FAILURE() << "not listed: " << path;
            return {};
        }
        CString target;
        whole = volume.adaptor.SaveFile(item->data, CString(Utf8ToWide(out.path())), &target);
        if (savedAt != nullptr)
            *savedAt = WideToUtf8(target.str());
        return fixtures::ReadFileBytes(WideToUtf8(target.str()));
    }

    Bytes bytes;
    MemoryDiskReader reader;
    ParsedVolume volume;
    std::map<std::string, parse_tool::ListedItem> listing;
    fixtures::TempDir out{"exfat-hostile"};
};

struct HostileCase {
    const char* what;
    // Builds the volume from a builder whose root is cluster 2.
    std::function<void(ExFatImageBuilder&, Bytes& root)> build;
    std::function<void(Crafted&)> check;
};

SetSpec file(const char16_t* name, std::uint32_t first, std::uint64_t size, std::uint8_t flags = 0x03)
{
    SetSpec spec;
    spec.name = name;
    spec.firstCluster = first;
    spec.validDataLength = size;
    spec.flags = flags;
    return spec;
}

SetSpec folder(const char16_t* name, std::uint32_t first, std::uint64_t size = 512, std::uint8_t flags = 0x03)
{
    SetSpec spec = file(name, first, size, flags);
    spec.attributes = 0x10;
    return spec;
}

Bytes filled(std::size_t length, std::uint8_t value) { return Bytes(length, value); }

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const HostileCase kCases[] = {
    {"a set whose secondary count runs past the directory's end",
     [](ExFatImageBuilder& b, Bytes& root) {
         ExFatImageBuilder::AddSet(root, file(u"first.txt", 3, 5));
         root.resize(14 * 32, 0);
         // Four slots claimed, two left in the root's only cluster; the
         // next cluster holds what would read as its names.
         SetSpec tail = file(u"a name of twenty chars", 4, 7);
         ExFatImageBuilder::AddSet(root, tail);
         b.Fill(4, 1, 'n');
     },
     [](Crafted& c) {
         ASSERT_NE(c.Item("first.txt"), nullptr);
         const ExFatEntry& tail = c.volume.Parser().entries.back();
         EXPECT_EQ(tail.name, CString(L""));
         EXPECT_EQ(tail.validDataLength, 7u);
         EXPECT_EQ(c.volume.Parser().entries.size(), 3u);
     }},
    {"a set claiming more than seventeen name entries",
     [](ExFatImageBuilder& b, Bytes& root) {
         // Twenty name entries: the set spans two clusters.
         ExFatImageBuilder::AddSet(root, file(std::u16string(300, u'x').c_str(), 9, 1));
         b.Chain({2, 3});
         b.PlaceDirectory(root, {2, 3});
         root.clear();
     },
     [](Crafted& c) { EXPECT_NE(c.Item(std::string(255, 'x')), nullptr); }},
    {"a file entry without a stream extension gets no data",
     [](ExFatImageBuilder& b, Bytes& root) {
         ExFatImageBuilder::AddSet(root, file(u"with data.bin", 3, 300));
         SetSpec bare = file(u"bare.txt", 0, 0);
         bare.withStream = false;
         ExFatImageBuilder::AddSet(root, bare);
         b.Fill(3, 1, 'd');
     },
     [](Crafted& c) {
         bool whole = false;
         EXPECT_EQ(c.Save("with data.bin", whole), filled(300, 'd'));
         EXPECT_TRUE(c.Save("bare.txt", whole).empty());
         EXPECT_TRUE(whole);
         EXPECT_EQ(c.Item("bare.txt")->facts.size, 0u);
     }},
    {"a secondary count of 0 takes neither the stream nor the names after it",
     [](ExFatImageBuilder&, Bytes& root) {
         SetSpec none = file(u"unclaimed.txt", 3, 10);
         none.secondaryCount = 0;
         ExFatImageBuilder::AddSet(root, none);
     },
     [](Crafted& c) {
         EXPECT_EQ(c.Listed(), 1u);
         EXPECT_NE(c.Item(""), nullptr);
         EXPECT_EQ(c.Item("")->facts.size, 0u);
     }},
    {"a set crossing into the next cluster of the chain, far away",
     [](ExFatImageBuilder& b, Bytes& root) {
         root.resize(13 * 32, 0);
         ExFatImageBuilder::AddSet(root, file(u"a name that crosses the cluster end.txt", 3, 4));
         b.Chain({2, 40});
         b.PlaceDirectory(root, {2, 40});
         root.clear();
     },
     [](Crafted& c) { EXPECT_NE(c.Item("a name that crosses the cluster end.txt"), nullptr); }},
    {"a root chain that loops back to its first cluster",
     [](ExFatImageBuilder& b, Bytes& root) {
         ExFatImageBuilder::AddSet(root, file(u"in two.txt", 0, 0));
         Bytes three;
         ExFatImageBuilder::AddSet(three, file(u"in three.txt", 0, 0));
         b.PlaceDirectory(three, {3});
         b.Fat(2, 3);
         b.Fat(3, 2);
     },
     [](Crafted& c) {
         EXPECT_EQ(c.Listed(), 2u);
         EXPECT_NE(c.Item("in two.txt"), nullptr);
         EXPECT_NE(c.Item("in three.txt"), nullptr);
     }},
    {"a folder whose clusters are the root's",
     [](ExFatImageBuilder&, Bytes& root) {
         ExFatImageBuilder::AddSet(root, folder(u"back to root", 2));
         ExFatImageBuilder::AddSet(root, file(u"a.txt", 0, 0));
     },
     [](Crafted& c) {
         EXPECT_EQ(c.Listed(), 2u);
         EXPECT_TRUE(c.Item("back to root")->facts.folder);
     }},
    {"a file chain that loops",
     [](ExFatImageBuilder& b, Bytes& root) {
         ExFatImageBuilder::AddSet(root, file(u"loop.bin", 5, 4 * 512, 0x01));
         b.Fat(5, 6);
         b.Fat(6, 5);
         b.Fill(5, 1, 'a');
         b.Fill(6, 1, 'b');
     },
     [](Crafted& c) {
         bool whole = true;
         EXPECT_EQ(c.Save("loop.bin", whole), concat({filled(512, 'a'), filled(512, 'b')}));
         EXPECT_FALSE(whole);
     }},
    {"a file chain that leads past the heap",
     [](ExFatImageBuilder& b, Bytes& root) {
         ExFatImageBuilder::AddSet(root, file(u"away.bin", 5, 1000, 0x01));
         b.Fat(5, 1000);
         b.Fill(5, 1, 'a');
     },
     [](Crafted& c) {
         bool whole = true;
         EXPECT_EQ(c.Save("away.bin", whole), filled(512, 'a'));
         EXPECT_FALSE(whole);
     }},
    {"a contiguous file running past the heap's end is zeros from there",
     [](ExFatImageBuilder& b, Bytes& root) {
         ExFatImageBuilder::AddSet(root, file(u"tail.bin", 65, 1300));
         b.Fill(65, 1, 't');
     },
     [](Crafted& c) {
         bool whole = true;
         EXPECT_EQ(c.Save("tail.bin", whole), concat({filled(512, 't'), filled(788, 0)}));
         EXPECT_FALSE(whole);
     }},
    {"a file whose first cluster lies past the heap",
     [](ExFatImageBuilder&, Bytes& root) { ExFatImageBuilder::AddSet(root, file(u"nowhere.bin", 5000, 700)); },
     [](Crafted& c) {
         bool whole = true;
         EXPECT_EQ(c.Save("nowhere.bin", whole), filled(700, 0));
         EXPECT_FALSE(whole);
     }},
    {"a folder whose first cluster lies past the heap",
     [](ExFatImageBuilder&, Bytes& root) { ExFatImageBuilder::AddSet(root, folder(u"nowhere", 5000)); },
     [](Crafted& c) {
         EXPECT_EQ(c.Listed(), 1u);
         EXPECT_TRUE(c.Item("nowhere")->facts.folder);
     }},
    {"a deleted file whose chain the delete freed is read from the free clusters from its first on",
     [](ExFatImageBuilder& b, Bytes& root) {
         // The bitmap in cluster 4; a live contiguous file in cluster 11,
         // whose table entry is free as the deleted file's are.
         b.AddBitmap(root, 4, {2, 4, 11});
         ExFatImageBuilder::AddSet(root, file(u"kept.bin", 11, 512));
         SetSpec gone = file(u"freed.bin", 10, 1200, 0x01);
         gone.type = 0x05;
         ExFatImageBuilder::AddSet(root, gone);
         b.Fill(10, 1, '1');
         b.Fill(11, 1, 'k');
         b.Fill(12, 1, '2');
         b.Fill(13, 1, '3');
     },
     [](Crafted& c) {
         bool whole = false;
         EXPECT_EQ(c.Save("freed.bin", whole), concat({filled(512, '1'), filled(512, '2'), filled(176, '3')}));
         EXPECT_TRUE(whole);
         EXPECT_TRUE(c.Item("freed.bin")->facts.deleted);
         EXPECT_EQ(c.Save("kept.bin", whole), filled(512, 'k'));
     }},
    {"a deleted file whose freed clusters run out before its size is not whole",
     [](ExFatImageBuilder& b, Bytes& root) {
         // Every cluster after its first is held (the builder's volume
         // has 64).
         std::vector<std::uint32_t> held = {2, 4};
         for (std::uint32_t cluster = 11; cluster < 66; ++cluster)
             held.push_back(cluster);
         b.AddBitmap(root, 4, held);
         SetSpec gone = file(u"freed.bin", 10, 1200, 0x01);
         gone.type = 0x05;
         ExFatImageBuilder::AddSet(root, gone);
         b.Fill(10, 1, '1');
     },
     [](Crafted& c) {
         bool whole = true;
         EXPECT_EQ(c.Save("freed.bin", whole), filled(512, '1'));
         EXPECT_FALSE(whole);
     }},
    {"without an allocation bitmap a freed chain is read in its first cluster only, not whole",
     [](ExFatImageBuilder& b, Bytes& root) {
         SetSpec gone = file(u"freed.bin", 10, 1200, 0x01);
         gone.type = 0x05;
         ExFatImageBuilder::AddSet(root, gone);
         b.Fill(10, 3, '1');
     },
     [](Crafted& c) {
         bool whole = true;
         EXPECT_EQ(c.Save("freed.bin", whole), filled(512, '1'));
         EXPECT_FALSE(whole);
     }},
    {"a deleted file whose chain is still there follows it",
     [](ExFatImageBuilder& b, Bytes& root) {
         SetSpec gone = file(u"chained.bin", 10, 1200, 0x01);
         gone.type = 0x05;
         ExFatImageBuilder::AddSet(root, gone);
         b.Chain({10, 20, 30});
         b.Fill(10, 1, '1');
         b.Fill(20, 1, '2');
         b.Fill(30, 1, '3');
     },
     [](Crafted& c) {
         bool whole = false;
         EXPECT_EQ(c.Save("chained.bin", whole), concat({filled(512, '1'), filled(512, '2'), filled(176, '3')}));
         EXPECT_TRUE(whole);
     }},
    {"an invalid timestamp leaves the saved file's times unset",
     [](ExFatImageBuilder& b, Bytes& root) {
         SetSpec odd = file(u"month zero.txt", 3, 3);
         odd.modified = (40u << 25) | (0u << 21) | (1u << 16);
         ExFatImageBuilder::AddSet(root, odd);
         b.Fill(3, 1, 'z');
     },
     [](Crafted& c) {
         const std::time_t before = std::time(nullptr);
         bool whole = false;
         std::string path;
         EXPECT_EQ(c.Save("month zero.txt", whole, &path), filled(3, 'z'));
         struct stat info {};
         ASSERT_EQ(::stat(path.c_str(), &info), 0);
         EXPECT_GE(info.st_mtim.tv_sec, before);
         const FileDetails details = c.volume.adaptor.Details(c.Item("month zero.txt")->data);
         EXPECT_EQ(details.lastModificationTime, CString(L""));
     }},
    {"two folders naming the same clusters give one record, named by the later",
     [](ExFatImageBuilder& b, Bytes& root) {
         ExFatImageBuilder::AddSet(root, folder(u"earlier", 4));
         ExFatImageBuilder::AddSet(root, folder(u"later", 4));
         Bytes inside;
         ExFatImageBuilder::AddSet(inside, file(u"child.txt", 0, 0));
         b.PlaceDirectory(inside, {4});
     },
     [](Crafted& c) {
         EXPECT_EQ(c.Listed(), 2u);
         EXPECT_NE(c.Item("later/child.txt"), nullptr);
     }},
    {"sets with the directory bit and any other bits are folders, listed, counted and saved",
     [](ExFatImageBuilder& b, Bytes& root) {
         const std::uint16_t attributes[] = {0x12, 0x14, 0x16, 0x30, 0x32, 0x37};
         for (std::uint32_t i = 0; i < std::size(attributes); ++i) {
             const std::u16string name = u"dir " + std::u16string(1, static_cast<char16_t>(u'a' + i));
             SetSpec spec = folder(name.c_str(), 4 + 2 * i);
             spec.attributes = attributes[i];
             ExFatImageBuilder::AddSet(root, spec);
             Bytes inside;
             ExFatImageBuilder::AddSet(inside, file(u"child.txt", 5 + 2 * i, 100));
             b.PlaceDirectory(inside, {4 + 2 * i});
             b.Fill(5 + 2 * i, 1, static_cast<std::uint8_t>('a' + i));
         }
         // Six sets fill more than the root's first cluster.
         b.Chain({2, 3});
         b.PlaceDirectory(root, {2, 3});
         root.clear();
     },
     [](Crafted& c) {
         EXPECT_EQ(c.Listed(), 12u);
         const parse_tool::SaveReport report = c.volume.host.SaveAll(c.out.path(), true);
         EXPECT_EQ(report.files, 6u);
         EXPECT_EQ(report.failed, 0u);
         for (char letter = 'a'; letter <= 'f'; ++letter) {
             const std::string dir = std::string("dir ") + letter;
             SCOPED_TRACE(dir);
             ASSERT_NE(c.Item(dir), nullptr);
             EXPECT_TRUE(c.Item(dir)->facts.folder);
             EXPECT_EQ(CountFolderFiles(c.volume.adaptor, c.Item(dir)->data), 1);
             ASSERT_NE(c.Item(dir + "/child.txt"), nullptr);
             EXPECT_EQ(fixtures::ReadFileBytes(c.out.path() + "/" + dir + "/child.txt"),
                       filled(100, static_cast<std::uint8_t>(letter)));
         }
     }},
};

class ExFatHostileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(ExFatHostileTest, ParsesAndSavesWhatTheVolumeHolds)
{
    ExFatImageBuilder builder;
    Bytes root;
    GetParam().build(builder, root);
    if (!root.empty())
        builder.PlaceDirectory(root, {2});
    Crafted crafted(builder.bytes);
    ASSERT_EQ(crafted.volume.result.outcome, ParseOutcome::Completed);
    GetParam().check(crafted);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExFatHostileTest, ::testing::ValuesIn(kCases), [](const auto& param) {
    std::string name;
    for (const char* p = param.param.what; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// "Is Drive Formated..?": the table no longer holds the old chains, so a
// folder that followed its chain is read in its first cluster and a file's
// clusters are taken one after another from its first.
TEST(ExFatHostile, WithTheDriveFormattedChainsEndAfterTheirFirstCluster)
{
    ExFatImageBuilder builder;
    Bytes root;
    ExFatImageBuilder::AddSet(root, folder(u"two clusters", 4, 1024));
    ExFatImageBuilder::AddSet(root, file(u"chained.bin", 10, 1024, 0x01));
    builder.PlaceDirectory(root, {2});
    Bytes inside;
    ExFatImageBuilder::AddSet(inside, file(u"first.txt", 0, 0));
    inside.resize(16 * 32, 0);
    ExFatImageBuilder::AddSet(inside, file(u"second.txt", 0, 0));
    builder.PlaceDirectory(inside, {4, 9});
    builder.Chain({4, 9});
    // The folder's entry says it follows its chain.
    builder.bytes[builder.ClusterAt(2) + 32 + 1] = 0x01;
    builder.Chain({10, 20});
    builder.Fill(10, 1, 'a');
    builder.Fill(11, 1, 'b');
    builder.Fill(20, 1, 'c');
    for (const BYTE formatted : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(formatted));
        AppState().g_driveFormatted = formatted;
        Crafted crafted(builder.bytes);
        EXPECT_NE(crafted.Item("two clusters/first.txt"), nullptr);
        EXPECT_EQ(crafted.Item("two clusters/second.txt") != nullptr, formatted == 0);
        bool whole = false;
        EXPECT_EQ(crafted.Save("chained.bin", whole), concat({filled(512, 'a'), filled(512, formatted ? 'b' : 'c')}));
        EXPECT_TRUE(whole);
        AppState().g_driveFormatted = 0;
    }
}

// A folder that follows its chain and holds one set in each of its three
// clusters: where the chain breaks off (a free or bad entry, a link past
// the heap), loops on itself, or ends with its end mark before the
// folder's size, the sets of the clusters read are listed and the folder
// is marked cut, so the parse says it could not list it whole; an intact
// chain is not.
TEST(ExFatCutFolders, AFolderWhoseChainEndsBeforeItsSizeIsListedAsFarAsItGoesAndMarkedCut)
{
    struct Case {
        const char* what;
        std::function<void(ExFatImageBuilder&)> chain;
        std::size_t listed;
        bool cut;
    };
    const Case cases[] = {
        {"an intact chain", [](ExFatImageBuilder& b) { b.Chain({4, 7, 9}); }, 3, false},
        {"an end mark after two clusters", [](ExFatImageBuilder& b) { b.Chain({4, 7}); }, 2, true},
        {"a free entry after two clusters", [](ExFatImageBuilder& b) { b.Fat(4, 7); }, 2, true},
        {"a bad cluster after two clusters", [](ExFatImageBuilder& b) { b.Chain({4, 7}); b.Fat(7, 0xFFFFFFF7); }, 2,
         true},
        {"a link past the heap", [](ExFatImageBuilder& b) { b.Chain({4, 7}); b.Fat(7, 5000); }, 2, true},
        {"a chain that loops on itself", [](ExFatImageBuilder& b) { b.Chain({4, 7}); b.Fat(7, 4); }, 2, true},
    };
    const std::string names[] = {"in first.txt", "in second.txt", "in third.txt"};
    const std::uint32_t clusters[] = {4, 7, 9};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExFatImageBuilder builder;
        Bytes root;
        ExFatImageBuilder::AddSet(root, folder(u"sub", 4, 3 * 512, 0x01));
        builder.PlaceDirectory(root, {2});
        for (std::size_t i = 0; i < 3; ++i) {
            Bytes stream;
            ExFatImageBuilder::AddSet(stream, file(std::u16string(names[i].begin(), names[i].end()).c_str(), 0, 0));
            builder.PlaceDirectory(stream, {clusters[i]});
        }
        c.chain(builder);
        Crafted crafted(builder.bytes);
        EXPECT_EQ(crafted.Listed(), 1 + c.listed);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(crafted.Item("sub/" + names[i]) != nullptr, i < c.listed) << names[i];
        ASSERT_NE(crafted.Item("sub"), nullptr);
        EXPECT_EQ(crafted.volume.Entry(crafted.Item("sub")->data).cut, c.cut);
        EXPECT_EQ(crafted.volume.adaptor.Frame().FolderListedWhole(crafted.Item("sub")->data), !c.cut);
        EXPECT_TRUE(crafted.volume.adaptor.Frame().RootListedWhole());
    }
}

// A root directory whose chain loops, or breaks off, before its end mark
// is listed as far as it goes and marked cut; one that ends with its end
// mark is whole.
TEST(ExFatCutFolders, ARootChainWithoutItsEndMarkIsMarkedCut)
{
    struct Case {
        const char* what;
        std::function<void(ExFatImageBuilder&)> chain;
        bool cut;
    };
    const Case cases[] = {
        {"ending with its end mark", [](ExFatImageBuilder& b) { b.Chain({2, 3}); }, false},
        {"looping back to its first cluster", [](ExFatImageBuilder& b) { b.Chain({2, 3}); b.Fat(3, 2); }, true},
        {"a free entry", [](ExFatImageBuilder& b) { b.Fat(2, 3); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExFatImageBuilder builder;
        Bytes root;
        ExFatImageBuilder::AddSet(root, file(u"in two.txt", 0, 0));
        builder.PlaceDirectory(root, {2});
        Bytes three;
        ExFatImageBuilder::AddSet(three, file(u"in three.txt", 0, 0));
        builder.PlaceDirectory(three, {3});
        c.chain(builder);
        Crafted crafted(builder.bytes);
        EXPECT_EQ(crafted.Listed(), 2u);
        EXPECT_EQ(crafted.volume.Parser().rootCut, c.cut);
        EXPECT_EQ(crafted.volume.adaptor.Frame().RootListedWhole(), !c.cut);
    }
}

// "Is Drive Formated..?": the table is not followed, and a folder is read
// in as many clusters, one after another, as its size says, as a file is;
// not just its first. Its clusters are its own as long as each after one
// full of entries goes on with its sets: where the folder did not lie in
// one piece (a volume that was not formatted), the next cluster holds
// other data or another folder, and the folder is listed as far as its
// own clusters go and marked cut, the other folder keeping its own.
TEST(ExFatHostile, WithTheDriveFormattedAFolderIsReadInTheClustersItsSizeSays)
{
    // What lies in cluster 5, after the folder's first, when the folder's
    // second cluster lies elsewhere.
    enum class Next { Text, TextLikeANameEntry, OtherFolder };
    struct Case {
        const char* what;
        std::vector<std::uint32_t> clusters;
        Next next;
        std::size_t listed;
        bool cut;
    };
    const Case cases[] = {
        {"a folder in one piece", {4, 5, 6}, Next::Text, 14, false},
        // Five sets, and the file entry of the sixth, whose rest lies in
        // the folder's next cluster.
        {"a folder whose second cluster lies elsewhere", {4, 9, 10}, Next::Text, 6, true},
        {"the next cluster a file's text beginning as a deleted name entry", {4, 9, 10}, Next::TextLikeANameEntry, 6,
         true},
        {"the next cluster the first of another folder", {4, 9, 10}, Next::OtherFolder, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExFatImageBuilder builder;
        Bytes root;
        ExFatImageBuilder::AddSet(root, folder(u"sub", 4, 3 * 512, 0x01));
        if (c.next == Next::OtherFolder)
            ExFatImageBuilder::AddSet(root, folder(u"other", 5));
        builder.PlaceDirectory(root, {2});
        Bytes inside;
        for (int i = 0; i < 14; ++i) {
            const std::u16string name = u"entry " + std::u16string(1, static_cast<char16_t>(u'A' + i));
            ExFatImageBuilder::AddSet(inside, file(name.c_str(), 0, 0));
        }
        ASSERT_GT(inside.size(), 2u * 512);
        builder.PlaceDirectory(inside, c.clusters);
        builder.Chain(c.clusters);
        // What follows the first cluster when the folder lies elsewhere.
        const std::size_t five = builder.ClusterAt(5);
        switch (c.next) {
        case Next::Text: builder.Fill(5, 1, 't'); break;
        case Next::TextLikeANameEntry: {
            // "A" is 0x41, a deleted name entry's type.
            const std::string text = "A content 1\n";
            std::copy(text.begin(), text.end(), builder.bytes.begin() + static_cast<std::ptrdiff_t>(five));
            break;
        }
        case Next::OtherFolder: {
            Bytes other;
            ExFatImageBuilder::AddSet(other, file(u"in other one", 0, 0));
            ExFatImageBuilder::AddSet(other, file(u"in other two", 0, 0));
            builder.PlaceDirectory(other, {5});
            break;
        }
        }
        if (c.clusters[1] == 5)
            builder.PlaceDirectory(inside, c.clusters);
        AppState().g_driveFormatted = 1;
        Crafted crafted(builder.bytes);
        AppState().g_driveFormatted = 0;
        const std::size_t others = c.next == Next::OtherFolder ? 3 : 0;
        EXPECT_EQ(crafted.Listed(), 1 + c.listed + others);
        EXPECT_NE(crafted.Item("sub/entry A"), nullptr);
        EXPECT_EQ(crafted.Item("sub/entry N") != nullptr, !c.cut);
        EXPECT_EQ(crafted.Item("sub/in other one"), nullptr);
        EXPECT_EQ(crafted.volume.Entry(crafted.Item("sub")->data).cut, c.cut);
        EXPECT_EQ(crafted.volume.adaptor.Frame().FolderListedWhole(crafted.Item("sub")->data), !c.cut);
        if (c.next == Next::OtherFolder) {
            EXPECT_NE(crafted.Item("other/in other one"), nullptr);
            EXPECT_NE(crafted.Item("other/in other two"), nullptr);
            EXPECT_FALSE(crafted.volume.Entry(crafted.Item("other")->data).cut);
        }
    }
}

// Space reserved ahead of the data (fallocate, a size raised by truncate,
// a download that reserves its size) lies past the valid data length: the
// file is listed at its data length and saved that long, its valid data
// read from its clusters and zeros after it, whatever those clusters hold.
TEST(ExFatSizes, AFileIsListedAndSavedAtItsDataLengthWithZerosPastItsValidData)
{
    struct Case {
        const char* what;
        std::uint8_t flags;
        std::uint32_t first;
        // The chain, for a file that follows one.
        std::vector<std::uint32_t> chain;
        std::uint64_t valid;
        std::uint64_t length;
        // The bytes saved: the valid data, then zeros to this many.
        std::uint64_t saved;
        bool whole;
    };
    const Case cases[] = {
        {"contiguous", 0x03, 5, {}, 1000, 3000, 3000, true},
        {"chained", 0x01, 20, {20, 30, 40, 41}, 700, 2000, 2000, true},
        {"nothing written yet", 0x03, 50, {}, 0, 1500, 1500, true},
        // The zeros need no cluster: the file is whole.
        {"a chain that ends after the valid data", 0x01, 12, {12}, 300, 2000, 2000, true},
        // No more than the heap's 64 clusters are written.
        {"a length past what the heap holds", 0x03, 3, {}, 100, std::uint64_t{1} << 40, 64 * 512, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExFatImageBuilder builder;
        Bytes root;
        SetSpec spec = file(u"reserved.bin", c.first, c.valid, c.flags);
        spec.dataLength = static_cast<std::int64_t>(c.length);
        ExFatImageBuilder::AddSet(root, spec);
        builder.PlaceDirectory(root, {2});
        // Every cluster but the root's holds bytes that are not the file's
        // valid data; its valid data lies in its own clusters.
        builder.Fill(3, 63, 'g');
        const std::vector<std::uint32_t> clusters =
            c.chain.empty() ? std::vector<std::uint32_t>{c.first, c.first + 1} : c.chain;
        if (!c.chain.empty())
            builder.Chain(c.chain);
        Bytes expected;
        for (std::uint32_t cluster : clusters) {
            const std::uint64_t left = c.valid - std::min<std::uint64_t>(c.valid, expected.size());
            const std::uint8_t value = static_cast<std::uint8_t>('a' + expected.size() / 512);
            if (left != 0)
                builder.Fill(cluster, 1, value);
            const Bytes part(std::min<std::uint64_t>(left, 512), value);
            expected.insert(expected.end(), part.begin(), part.end());
        }
        expected.resize(c.saved, 0);

        Crafted crafted(builder.bytes);
        ASSERT_NE(crafted.Item("reserved.bin"), nullptr);
        EXPECT_EQ(crafted.Item("reserved.bin")->facts.size, c.length);
        EXPECT_EQ(crafted.volume.adaptor.SizeText(crafted.Item("reserved.bin")->data),
                  FormatSizeText(static_cast<INT64>(c.length)));
        bool whole = !c.whole;
        EXPECT_EQ(crafted.Save("reserved.bin", whole), expected);
        EXPECT_EQ(whole, c.whole);
    }
}

// Each folder one cluster, each inside the one before: the walk goes down
// without recursing, so depth costs no stack.
TEST(ExFatHostile, DeeplyNestedFoldersAreWalkedToTheBottom)
{
    constexpr std::uint32_t kDepth = 3000;
    ExFatImageBuilder builder(kDepth + 8);
    for (std::uint32_t level = 0; level < kDepth; ++level) {
        Bytes stream;
        ExFatImageBuilder::AddSet(stream, folder(u"d", 3 + level));
        builder.PlaceDirectory(stream, {2 + level});
    }
    Crafted crafted(builder.bytes);
    const std::vector<ExFatEntry>& entries = crafted.volume.Parser().entries;
    ASSERT_EQ(entries.size(), kDepth + 1);
    std::uint32_t depth = 0;
    for (const ExFatEntry* at = &entries.back(); at->self != Fat64Class::kRootRecord; at = &entries[at->parent])
        ++depth;
    EXPECT_EQ(depth, kDepth);
}

} // namespace
