#include "directory_continuation.h"

#include "directory_slot.h"

namespace {

// Bit 6 of a type: a secondary entry, which belongs to the primary before
// it; bit 7: in use.
constexpr BYTE kSecondaryBit = 0x40;
constexpr BYTE kInUseBit = 0x80;
// A file entry claims its stream extension and at least one name entry.
constexpr std::size_t kFewestFileSecondaries = 2;

} // namespace

ExFatContinuation ClassifyExFatContinuation(const ByteView& cluster, const ExFatContinuation& before)
{
    using namespace exfat_slot;
    using Verdict = ExFatContinuation::Verdict;
    ExFatContinuation state = before;
    state.verdict = Verdict::None;
    bool ended = false;
    bool previousWasEntry = false;
    for (std::size_t at = 0; cluster.has(at, kBytes); at += kBytes) {
        const ByteView slot = cluster.sub(at, kBytes);
        const BYTE type = slot.u8(kType);
        if (ended || type == 0) {
            // A set does not end at the end mark, and past it every slot
            // is unused.
            if (type != 0 || state.owed != 0)
                return state;
            ended = true;
            continue;
        }
        if (!IsDirectorySlotType(type))
            return state;
        if ((type & kSecondaryBit) != 0) {
            if (IsName(type) && slot.u8(kGeneralFlags) != 0)
                return state;
            if (state.owed != 0) {
                if (state.streamDue != IsStream(type))
                    return state;
                state.streamDue = false;
                --state.owed;
            } else if ((type & kInUseBit) != 0 || !previousWasEntry) {
                // An entry of no set.
                return state;
            }
        } else {
            if (state.owed != 0)
                return state;
            if (IsFileEntry(type)) {
                state.owed = slot.u8(kSecondaryCount);
                if (state.owed < kFewestFileSecondaries)
                    return state;
                state.streamDue = true;
            }
        }
        previousWasEntry = true;
    }
    state.verdict = ended ? Verdict::Ends : Verdict::GoesOn;
    return state;
}
