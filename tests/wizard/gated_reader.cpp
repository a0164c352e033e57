/*
 * Gives each image read a gate: one mutex guards a count of reads entered and a limit of reads let
 * through, and one condition variable signals changes to both. GatedReader calls enter before each
 * read of the edition's VHD or VHDX reader, and Gated hands out a profile whose reader factory
 * makes such readers.
 */
#include "gated_reader.h"

#include "imaging/file_read_seek_vhd.h"
#include "imaging/file_read_seek_vhdx.h"

#include <chrono>

namespace gated_reader {

void Gate::hold(int n)
{
    std::lock_guard<std::mutex> guard(lock);
    // Counting restarts here: hold(2) lets reads 1 and 2 pass, and read 3 waits until open raises
    // the limit.
    entered = 0;
    letThrough = n;
}

void Gate::open()
{
    std::lock_guard<std::mutex> guard(lock);
    letThrough = INT_MAX;
    changed.notify_all();
}

bool Gate::reached(int n)
{
    std::unique_lock<std::mutex> guard(lock);
    // Gives up after 30 seconds and returns false, so a worker that never reaches read n fails the
    // test rather than hanging it.
    return changed.wait_for(guard, std::chrono::seconds(30), [&] { return entered >= n; });
}

void Gate::enter()
{
    std::unique_lock<std::mutex> guard(lock);
    const int number = ++entered;
    // Notifies before waiting, so reached sees this read's number even though this read then
    // blocks.
    changed.notify_all();
    changed.wait(guard, [&] { return number <= letThrough; });
}

Gate& TheGate()
{
    static Gate gate;
    return gate;
}

namespace {

template <typename Reader>
class GatedReader : public Reader {
public:
    bool Read(void* buffer, UINT32 length) override
    {
        TheGate().enter();
        return Reader::Read(buffer, length);
    }
};

} // namespace

const EditionProfile& Gated(const EditionProfile& edition)
{
    static const EditionProfile calvether = [] {
        EditionProfile p = CalvetherEdition();
        p.newImageReader = []() -> readWriteInterface* { return new GatedReader<FileReadSeekVHDX>; };
        return p;
    }();
    static const EditionProfile brunsolt = [] {
        EditionProfile p = BrunsoltEdition();
        p.newImageReader = []() -> readWriteInterface* { return new GatedReader<FileReadSeekVHD>; };
        return p;
    }();
    // Any edition other than Brunsolt gets the gated VHDX reader.
    return edition.edition == Edition::Brunsolt ? brunsolt : calvether;
}

} // namespace gated_reader
