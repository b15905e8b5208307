#pragma once

#include <functional>
#include <memory>

// Jobs that run one after another, in the order posted, on a small pool of
// threads kept for reading answers: a large answer is read beside the network
// thread, and two answers beside each other. A strand's jobs never overlap, so
// what only they touch needs no lock.
class DecodeStrand
{
public:
    DecodeStrand();
    ~DecodeStrand();
    DecodeStrand(const DecodeStrand&) = delete;
    DecodeStrand& operator=(const DecodeStrand&) = delete;

    // From any thread. The job must not throw; it runs even if the strand is gone by then.
    void post(std::function<void()> job);
    // Until every job posted so far has run.
    void wait();

private:
    struct Queue;
    std::shared_ptr<Queue> d;
};
