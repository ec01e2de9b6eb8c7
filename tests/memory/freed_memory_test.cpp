// What the program relies on of glibc's malloc when it gives freed memory back. Built without the
// sanitizers, whose allocator would stand in for glibc's.
#include <base/freed_memory.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>
#include <string>
#include <thread>

namespace veskaro {
namespace {

constexpr std::size_t answer_size = 24 << 20;

long anonymous_kib()
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string key;
    long value = -1;
    while (rollup >> key)
        if (key == "Anonymous:" && rollup >> value)
            break;
    return value;
}

long page_faults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A library-sized answer written, read and freed, as a command's thread does with each one.
void answer_once()
{
    std::string text(answer_size, '[');
    volatile char last = text.back();
    (void)last;
}

// Runs on a thread of its own, as answers do, and joins it.
template<typename Work>
void on_another_thread(Work work)
{
    std::thread(work).join();
}

TEST(FreedMemory, WhatAnotherThreadFreedGoesBackWithTheTrim)
{
    keep_freed_memory_until_trimmed();
    auto const before = anonymous_kib();
    on_another_thread([] {
        for (int round = 0; round < 3; ++round)
            answer_once();
    });
    give_back_freed_memory();
    // Without one arena, the thread's own arena kept its free end: about 24 MiB here.
    EXPECT_LT(anonymous_kib() - before, 4 << 10);
}

TEST(FreedMemory, AnswersInARowReuseTheFreedPagesUntilTheTrim)
{
    keep_freed_memory_until_trimmed();
    on_another_thread([] {
        answer_once();
        answer_once();
    });
    auto const faults_before = page_faults();
    on_another_thread(answer_once);
    auto const pages = static_cast<long>(answer_size / 4096);
    EXPECT_LT(page_faults() - faults_before, pages / 10);

    // Still held until the trim, which gives them back.
    auto const held = anonymous_kib();
    give_back_freed_memory();
    EXPECT_GT(held - anonymous_kib(), static_cast<long>(answer_size / 1024 / 2));
}

}
}
