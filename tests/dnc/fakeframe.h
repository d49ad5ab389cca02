/*
 * Lets a test play the serial layer for an AsciiTransfer. The transfer's calls land in plain
 * fields: bytes, armings, waits and log codes are collected for the test to compare, while the
 * armed events are kept until run() fires them. A test sets the switches and feeds input, calls
 * start() and then run(), and may call run() again after changing a switch. Time moves only
 * through busy waits and fired timers, so long time-outs cost nothing.
 */
#pragma once
// A frame with a fake clock and an in-memory line, so the protocol's steps can be
// run one by one and every byte and timer seen.
#include <deque>
#include <string>
#include <vector>

#include "dnc/asciiprotocol.h"

struct FakeFrame : pelvane::serial::TransferFrame
{
    std::string out;
    std::deque<std::uint8_t> in;
    std::int64_t now = 0;
    std::vector<int> busyWaits;
    std::vector<int> timers; // every arming, in ticks
    int timerArmed = -1;
    // -1 means not armed; 0 is a real request, as when waiting for the output to be empty.
    int outFreeArmed = -1;
    int outUsedArmed = -1;
    // Cleared, this and the next switch hold back their event even when it is armed, which
    // imitates a blocked line.
    bool roomInOutput = true;
    bool lineDrains = true;
    int discardedOutput = 0;
    std::vector<int> logs;
    bool ended = false;
    int endCode = 0;

    void putChar(std::uint8_t c) override { out.push_back(char(c)); }
    bool charReady() override { return !in.empty(); }
    // Call only after charReady() has said yes: an empty queue has no front.
    std::uint8_t getChar() override
    {
        const std::uint8_t c = in.front();
        in.pop_front();
        return c;
    }
    void discardOutput() override { ++discardedOutput; }
    void discardInput() override { in.clear(); }
    // A new arming replaces the pending one; the list keeps them all.
    void setTimer(int ticks) override
    {
        timers.push_back(ticks);
        timerArmed = ticks;
    }
    void setStatusTimer(int) override {}
    int statusTicksRemaining() override { return 0; }
    void armOutputFree(int bytes) override { outFreeArmed = bytes; }
    void armOutputUsed(int bytes) override { outUsedArmed = bytes; }
    std::int64_t nowMs() override { return now; }
    void busyWait(int ms) override
    {
        busyWaits.push_back(ms);
        // The clock must advance here, or a time budget measured with nowMs() would never be used
        // up.
        now += ms;
    }
    void statusDisplayStart(const pelvane::serial::TransferReport &) override {}
    void showStatus(const pelvane::serial::TransferReport &) override {}
    void logEntry(int code, const pelvane::serial::TransferReport &) override { logs.push_back(code); }
    void statusDisplayEnd(const pelvane::serial::TransferReport &) override {}
    void endTransfer(int code) override
    {
        ended = true;
        endCode = code;
    }

    void feed(const std::string &s) { in.insert(in.end(), s.begin(), s.end()); }

    // Fires what is due, as the serial layer would, until the transfer ends or
    // nothing can happen any more.
    void run(pelvane::dnc::AsciiTransfer &t, bool timers = true, int maxSteps = 100000)
    {
        using pelvane::serial::Trigger;
        // The timer comes last, so a time-out fires only when neither output nor input can move.
        // Each armed event is cleared before its step, because the step may arm it again. The flag
        // named timers hides the member list in this function.
        for (int i = 0; i < maxSteps && !ended; ++i) {
            if (outFreeArmed >= 0 && roomInOutput) {
                outFreeArmed = -1;
                t.step(Trigger::OutputFree);
            } else if (outUsedArmed >= 0 && lineDrains) {
                outUsedArmed = -1;
                t.step(Trigger::OutputUsed);
            } else if (!in.empty()) {
                t.step(Trigger::DataAvailable);
            } else if (timerArmed >= 0 && timers) {
                // Jumps straight to the due time: 6 ticks add 6 * kTickMs.
                now += std::int64_t(timerArmed) * pelvane::serial::kTickMs;
                timerArmed = -1;
                t.step(Trigger::Timer);
            } else {
                return;
            }
        }
    }

    // prepare, the first step, then run.
    bool start(pelvane::dnc::AsciiTransfer &t)
    {
        // After a failed prepare() no step may run.
        if (!t.prepare(*this))
            return false;
        t.step(pelvane::serial::Trigger::None);
        return true;
    }
};
