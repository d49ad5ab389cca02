#pragma once
#include "viewer3d/pathrecord.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace pelvane::viewer3d {

// A failure of a read; what() is the fixed English message the user sees.
class ReaderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads a word-address G-code file (one block per line) and hands every move to
// Root as a path record: rapid moves, feed moves, arcs and helixes, drill marks.
// It interprets what a backplot needs (motion modes, planes, units, absolute and
// incremental distances, arcs, canned drill cycles, tool changes for the colour,
// program end) and skips everything else.
class TRS274DConverter
{
public:
    PathSink *Root = nullptr;
    std::string FileName;
    bool ClearBeforRead = true; // clear Root before reading
    bool ShowQuickMove = true;  // hand rapid moves to Root
    bool StopOnErrors = false;  // raise when an arc's radius cannot reach its end point
    bool DoDump = false;        // write a trace file beside FileName (".dmp")

    // Largest repeat count of a canned cycle; a larger L is refused.
    static constexpr int MaxRepeatCount = 10000;

    // Reads FileName into Root. Throws ReaderError. Once Root's beginUpdate has
    // run, Root keeps what was read before a failure and gets its endUpdate.
    void LoadFromFile();

    // The trace file's name: FileName with its extension replaced by ".dmp".
    static std::string dumpFileName(const std::string &fileName);

private:
    enum class Motion : std::uint8_t { Rapid, Linear, Arc, Drill };
    enum Letter { LX, LY, LZ, LI, LJ, LK, LR, LL, LetterCount };

    struct LineWords {
        bool has[LetterCount];
        double value[LetterCount];
    };

    void resetState();
    void ReadProgram(const char *data, size_t size);
    const char *readBlock(const char *p, const char *end);
    void runMotion();
    void ExecuteWord(char letter, double value, const char *wordStart, const char *wordEnd);
    bool ReadAxisWords();
    double ToProgramUnits(double value, int axis) const;
    void ExecuteMotion(int run);
    void addArc();
    void addDrillCycle(int run);
    void AddRapidMove(const Point3 &from, const Point3 &to);
    void AddFeedMove(const Point3 &from, const Point3 &to);
    void AddDrillMark(const Point3 &at);
    void addStraight(PathKind kind, std::uint32_t color, const Point3 &from, const Point3 &to);
    void NextToolColor();
    void Dump(const std::string &text);
    void dumpPoint(const char *a, const char *b, const char *c, const Point3 &p);

    // Modal state; every read starts from resetState().
    Motion motion_ = Motion::Rapid;
    bool ccw_ = false;
    bool multiQuadrant_ = false;
    bool incremental_ = false;
    bool inch_ = false;
    bool radiusGiven_ = false;
    ArcPlane plane_ = ArcPlane::XY;
    bool initialLevelReturn_ = false;
    int lineNumber_ = 0;
    bool running_ = true;
    Point3 target_{};
    Point3 current_{};
    Point3 offsets_{};
    double radius_ = 0;
    double rLevel_ = 0;
    double initialLevel_ = 0;
    double lastZ_ = 0;
    std::uint32_t toolColor_ = 0xFFFFFF;
    int toolIndex_ = 0;

    LineWords words_{};
    std::FILE *dump_ = nullptr;
};

} // namespace pelvane::viewer3d
