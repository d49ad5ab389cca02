// Reads a G-code program into path records with the viewer's reader and prints
// the time, the number of records and the peak resident memory of the process.
// usage: bench_reader FILE [ROUNDS]
#include "viewer3d/rs274dconverter.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    using namespace pelvane::viewer3d;
    double best = 1e30;
    size_t count = 0;
    try {
        for (int i = 0; i < rounds; ++i) {
            PathList list;
            TRS274DConverter reader;
            reader.Root = &list;
            reader.FileName = argv[1];
            const auto t0 = std::chrono::steady_clock::now();
            reader.LoadFromFile();
            const auto t1 = std::chrono::steady_clock::now();
            best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
            count = list.records.size();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("reader: %.3f s (best of %d), %zu records, %.0f MB peak resident\n", best, rounds, count,
                usage.ru_maxrss / 1024.0);
    return 0;
}
