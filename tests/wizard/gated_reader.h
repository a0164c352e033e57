// An image reader the test holds inside a read: the edition's reader, each
// of whose reads passes a gate first. A test lets a given number of reads
// through, waits until its worker waits at the gate, acts, and opens it;
// nothing races, because the worker is held at a known point.
#pragma once

#include "wizard_test_support.h"

#include <climits>
#include <condition_variable>
#include <mutex>

namespace gated_reader {

struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    int letThrough = INT_MAX;
    int entered = 0;

    // Reads from now on are counted; the one after `n` waits.
    void hold(int n);
    void open();
    // Waits until read n (from 1) waits at the gate.
    bool reached(int n);
    void enter();
};

Gate& TheGate();

// Opens the gate whatever happens, so a failed test does not hang.
struct GateOpener {
    ~GateOpener() { TheGate().open(); }
};

// The edition with its reader passing the gate.
const EditionProfile& Gated(const EditionProfile& edition);

} // namespace gated_reader
