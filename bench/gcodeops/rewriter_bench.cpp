// Scales every X, Y, Z, I and J of the benchmark program by 2 in the rewriting
// core and compares with a mawk script doing the same rewrite of the same file.
//
// usage: bench_gcodeops_rewriter [PROGRAM]
// Without PROGRAM the 1,000,000-line benchmark program is made in a temporary
// folder with bench/make_program.py (found through PELVANE_SOURCE_DIR or the
// source tree this was built from).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "gcodeops/coordinaterewriter.h"

using namespace pelvane::gcodeops;
using Clock = std::chrono::steady_clock;

namespace {

const char *kMawkScript =
    R"({ out=""; s=$0; while (match(s, /[XYZIJ]-?[0-9.]+/)) { v=substr(s,RSTART+1,RLENGTH-1)*2; out=out substr(s,1,RSTART) sprintf("%.4f",v); s=substr(s,RSTART+RLENGTH) } print out s })";

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::string shellQuote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

int main(int argc, char **argv)
{
    namespace fs = std::filesystem;
    std::string program;
    fs::path temp;
    if (argc > 1) {
        program = argv[1];
    } else {
        const char *src = std::getenv("PELVANE_SOURCE_DIR");
        const std::string source = src ? src : PELVANE_SOURCE_DIR_BUILD;
        temp = fs::temp_directory_path() / ("bench_gcodeops_" + std::to_string(::getpid()));
        fs::create_directories(temp);
        program = (temp / "bench.T").string();
        const std::string cmd = "python3 " + shellQuote(source + "/bench/make_program.py") + " " + shellQuote(program);
        if (std::system(cmd.c_str()) != 0) {
            std::cerr << "could not make the benchmark program\n";
            return 2;
        }
    }

    std::ifstream in(program, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    std::cout << "program: " << program << ", " << text.size() << " bytes\n";

    // Baseline: mawk, same file, output thrown away.
    const std::string mawk = "mawk " + shellQuote(kMawkScript) + " " + shellQuote(program) + " > /dev/null";
    auto t0 = Clock::now();
    if (std::system(mawk.c_str()) != 0) {
        std::cerr << "mawk failed (is it installed?)\n";
        return 2;
    }
    const double mawkSeconds = seconds(t0);

    RewriteParams params;
    params.xFactor = params.yFactor = params.zFactor = 2;
    params.decPlaces = 4;
    std::string out;
    double best = 1e9;
    std::size_t changed = 0;
    for (int run = 0; run < 5; ++run) {
        t0 = Clock::now();
        changed = ChangeitAllText(text, out, true, true, RewriteMode::Scale, true, params);
        best = std::min(best, seconds(t0));
    }
    std::cout << "mawk baseline:   " << mawkSeconds << " s\n";
    std::cout << "rewriting core:  " << best << " s (best of 5), " << changed << " lines changed, "
              << out.size() << " bytes out\n";
    const double ratio = mawkSeconds / best;
    std::cout << "speed-up:        " << ratio << "x (needed: 20x)\n";
    if (!temp.empty())
        fs::remove_all(temp);
    return ratio >= 20 ? 0 : 1;
}
