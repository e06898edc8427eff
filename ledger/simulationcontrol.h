#ifndef SIMULATIONCONTROL_H
#define SIMULATIONCONTROL_H

#include <atomic>
#include <functional>

// How a caller steers a long simulation from another thread: a flag it sets to stop the run
// early, a report of how far it got, and how many threads it may use.
struct SimulationControl
{
    // Set to true (from any thread) to stop; the run then returns an empty answer.
    const std::atomic<bool> *cancel = nullptr;
    // Called now and then with the work done and the whole work (in the same unit, from 0 to
    // total), on one of the simulation's threads; it must not block.
    std::function<void(long long done, long long total)> progress;
    // The number of threads to run on; 0 = one per core. The answer does not depend on it.
    int threads = 0;

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

#endif // SIMULATIONCONTROL_H
