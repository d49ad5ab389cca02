#include "viewer3d/rs274dconverter.h"

#include "viewer3d/numberformat.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace pelvane::viewer3d {

namespace {

constexpr double InchFactor = 25.4;
// Chords shorter than this (program units) make a full circle of an offset arc.
constexpr double FullCircleChord = 1e-7;

constexpr std::uint32_t ToolColors[7] = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000,
                                         0xFFFF00, 0xFF00FF, 0x00FFFF};

constexpr double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// Whole number of a code word, halves to the even neighbour; values that fit no
// code give -1 (which matches no code).
int codeNumber(double value)
{
    const double r = std::nearbyint(value);
    return (r >= 0 && r <= 1e6) ? int(r) : -1;
}

bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-'; }

// The number of a word from the characters after its letter: a "0" goes in front
// (after a sign, if any) and after a trailing ".", so ".5", "-.5", "5." and "-"
// read as 0.5, -0.5, 5 and 0; anything else that is not a decimal number fails
// with the text so completed.
[[noreturn]] void badNumber(std::string_view text)
{
    std::string modified;
    size_t i = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        modified += text[i++];
    modified += '0';
    modified += text.substr(i);
    if (modified.back() == '.')
        modified += '0';
    throw ReaderError("'" + modified + "' is not a valid floating point value");
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\n' || c == '\r' || c == '\x1a'; }

// The number run of a word as the block reads once blanks and tabs are dropped.
std::string runText(const char *p, const char *end)
{
    std::string text;
    for (; p < end && (isBlank(*p) || isNumberChar(*p)); ++p)
        if (!isBlank(*p))
            text += *p;
    return text;
}

// Reads the number run of a word from p (just after its letter; blanks and tabs
// inside it do not count) and moves p to its end. Returns false when the run is
// empty (a bare letter).
bool wordNumber(const char *&p, const char *end, double &value)
{
    static constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char *const first = p;
    const char *q = p;
    while (q < end && isBlank(*q))
        ++q;
    bool negative = false;
    bool any = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q++ == '-';
        any = true;
    }
    // What may follow the sign: digits, then at most one "." and digits.
    std::uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    for (; q < end; ++q) {
        const unsigned d = unsigned(*q - '0');
        if (d <= 9) {
            mantissa = mantissa * 10 + d;
            ++digits;
        } else if (!isBlank(*q)) {
            break;
        }
    }
    if (q < end && *q == '.') {
        any = true;
        for (++q; q < end; ++q) {
            const unsigned d = unsigned(*q - '0');
            if (d <= 9) {
                mantissa = mantissa * 10 + d;
                ++digits;
                ++decimals;
            } else if (!isBlank(*q)) {
                break;
            }
        }
    }
    p = q;
    if (q < end && isNumberChar(*q)) { // more of the run: a second sign or point
        while (p < end && (isBlank(*p) || isNumberChar(*p)))
            ++p;
        badNumber(runText(first, p));
    }
    if (!any && digits == 0)
        return false;

    if (digits <= 19 && mantissa <= (std::uint64_t(1) << 53) && decimals <= 22) {
        // Both operands exact, so the one division rounds correctly.
        value = double(mantissa) / Pow10[decimals];
    } else {
        std::string plain = runText(first, q);
        if (plain[0] == '+' || plain[0] == '-')
            plain.erase(0, 1);
        if (plain.empty() || plain.front() == '.')
            plain.insert(plain.begin(), '0');
        if (plain.back() == '.')
            plain += '0';
        const auto res = std::from_chars(plain.data(), plain.data() + plain.size(), value);
        if (res.ec != std::errc())
            badNumber(runText(first, q));
    }
    if (negative && value != 0) // "-0" is no coordinate of its own
        value = -value;
    return true;
}

struct FileCloser {
    void operator()(std::FILE *f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string systemReason() { return std::strerror(errno); }

// The bytes of a program file: mapped (read-only) when it is a regular file,
// else read whole.
class ProgramText
{
public:
    explicit ProgramText(const std::string &name)
    {
        fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            throw ReaderError("Cannot open file \"" + name + "\". " + systemReason());
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
            size_ = size_t(st.st_size);
            if (size_ == 0)
                return;
            void *map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0);
            if (map != MAP_FAILED) {
                map_ = map;
                data_ = static_cast<const char *>(map);
                return;
            }
        }
        char chunk[1 << 16];
        for (;;) {
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                throw ReaderError("Cannot read file \"" + name + "\". " + systemReason());
            }
            if (got == 0)
                break;
            copy_.insert(copy_.end(), chunk, chunk + got);
        }
        data_ = copy_.data();
        size_ = copy_.size();
    }
    ~ProgramText()
    {
        if (map_)
            ::munmap(map_, size_);
        ::close(fd_);
    }
    ProgramText(const ProgramText &) = delete;
    ProgramText &operator=(const ProgramText &) = delete;

    const char *data() const { return data_; }
    size_t size() const { return size_; }

private:
    int fd_ = -1;
    void *map_ = nullptr;
    const char *data_ = "";
    size_t size_ = 0;
    std::vector<char> copy_;
};

} // namespace

std::string TRS274DConverter::dumpFileName(const std::string &fileName)
{
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return fileName.substr(0, dot) + ".dmp";
    return fileName + ".dmp";
}

void TRS274DConverter::LoadFromFile()
{
    if (!Root)
        throw ReaderError("TRS274DConverter.LoadFromFile: Can't load into Root=nil.");
    if (FileName.empty())
        throw ReaderError("TRS274DConverter.LoadFromFile: No file name defined.");

    FilePtr dumpFile;
    if (DoDump) {
        const std::string name = dumpFileName(FileName);
        dumpFile.reset(std::fopen(name.c_str(), "wb"));
        if (!dumpFile)
            throw ReaderError("Cannot create file \"" + name + "\". " + systemReason());
    }
    dump_ = dumpFile.get();

    // Whatever happens below, Root is told once that the read is over.
    struct UpdateBracket {
        TRS274DConverter &reader;
        explicit UpdateBracket(TRS274DConverter &r) : reader(r) { reader.Root->beginUpdate(); }
        ~UpdateBracket()
        {
            reader.dump_ = nullptr;
            reader.Root->endUpdate();
        }
    } bracket(*this);

    Dump(FileName + "\r\n");
    if (ClearBeforRead)
        Root->clear();
    resetState();
    const ProgramText text(FileName);
    Root->expect(text.size() / 32); // the shortest usual block with its line end
    ReadProgram(text.data(), text.size());
}

void TRS274DConverter::resetState()
{
    motion_ = Motion::Rapid;
    ccw_ = false;
    multiQuadrant_ = false;
    incremental_ = false;
    inch_ = false;
    radiusGiven_ = false;
    plane_ = ArcPlane::XY;
    initialLevelReturn_ = false;
    lineNumber_ = 0;
    running_ = true;
    target_ = {};
    current_ = {};
    offsets_ = {};
    radius_ = 0;
    rLevel_ = 0;
    initialLevel_ = 0;
    lastZ_ = 0; // a file never sees the last Z of the file before it
    toolColor_ = ToolColors[0];
    toolIndex_ = 0;
}

// Line loop. A line ends at CR LF, LF or a lone CR; a Ctrl-Z ends the program
// text (programs received over a serial line may carry one, and what follows it
// is no part of the program). Blanks and tabs do not count anywhere in a block,
// and letters count as upper case, so "g1x1 0" reads as G1 X10.
void TRS274DConverter::ReadProgram(const char *data, size_t size)
{
    const char *p = data;
    const char *const end = data + size;
    while (p < end && running_ && *p != '\x1a') {
        ++lineNumber_;
        p = readBlock(p, end);
        if (p == end || *p == '\x1a')
            break;
        p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
    }
}

// Reads the block from p and returns where its line ends.
const char *TRS274DConverter::readBlock(const char *p, const char *end)
{
    words_ = {};
    for (;;) {
        while (p < end && isBlank(*p))
            ++p;
        if (p == end || isLineEnd(*p))
            break;
        char letter = *p;
        if (letter >= 'a' && letter <= 'z')
            letter = char(letter - 32);
        const char *const wordStart = p++;
        double value;
        if (letter < 'A' || letter > 'Z' || !wordNumber(p, end, value)) {
            // "(", ";", "%", "/", any other non-letter and a bare letter end the block.
            while (p < end && !isLineEnd(*p))
                ++p;
            break;
        }
        int slot;
        switch (letter) {
        case 'X': slot = LX; break;
        case 'Y': slot = LY; break;
        case 'Z': slot = LZ; break;
        case 'I': slot = LI; break;
        case 'J': slot = LJ; break;
        case 'K': slot = LK; break;
        case 'R': slot = LR; break;
        case 'L': slot = LL; break;
        default:
            slot = -1;
            ExecuteWord(letter, value, wordStart, p);
            break;
        }
        if (slot >= 0 && !words_.has[slot]) { // the first word of a letter counts
            words_.has[slot] = true;
            words_.value[slot] = value;
        }
    }
    runMotion();
    return p;
}

void TRS274DConverter::runMotion()
{
    // An L word counts the holes of a canned cycle; other moves run once.
    int runs = 1;
    if (motion_ == Motion::Drill && words_.has[LL]) {
        const double count = std::nearbyint(words_.value[LL]);
        if (count > MaxRepeatCount)
            throw ReaderError("Repeat count too large (at most " + std::to_string(MaxRepeatCount) +
                              "). Line: " + std::to_string(lineNumber_));
        runs = count > 0 ? int(count) : 0;
    }
    if (runs == 0) {
        ReadAxisWords(); // L0 keeps the cycle's data and drills no hole
        return;
    }
    for (int run = 0; run < runs; ++run)
        if (ReadAxisWords())
            ExecuteMotion(run);
}

void TRS274DConverter::ExecuteWord(char letter, double value, const char *wordStart, const char *wordEnd)
{
    if (letter == 'M') {
        switch (codeNumber(value)) {
        case 2:
        case 30:
            running_ = false;
            Dump("program end\r\n");
            break;
        case 6:
            NextToolColor();
            Dump("next tool\r\n");
            break;
        default: // M0, M1 and M60 pause the machine; the path goes on
            break;
        }
        return;
    }
    if (letter != 'G')
        return;

    // Leaving a canned cycle by another motion code cancels it, as G80 does, so
    // the move starts where the tool stands and not at the last hole's bottom.
    auto setMotion = [this](Motion m) {
        if (motion_ == Motion::Drill && m != Motion::Drill)
            target_ = current_;
        motion_ = m;
    };
    switch (codeNumber(value)) {
    case 0:
    case 10:
    case 11:
    case 12:
        setMotion(Motion::Rapid);
        Dump("quick move\r\n");
        break;
    case 1:
        setMotion(Motion::Linear);
        Dump("linear interpolation\r\n");
        break;
    case 2:
    case 3:
        setMotion(Motion::Arc);
        ccw_ = codeNumber(value) == 3;
        Dump("arc interpolation\r\n");
        break;
    case 17: plane_ = ArcPlane::XY; Dump("select XY plane\r\n"); break;
    case 18: plane_ = ArcPlane::XZ; Dump("select XZ plane\r\n"); break;
    case 19: plane_ = ArcPlane::YZ; Dump("select YZ plane\r\n"); break;
    case 20: inch_ = true; Dump("inch system selection\r\n"); break;
    case 21: inch_ = false; Dump("millimeter system selection\r\n"); break;
    case 74: multiQuadrant_ = false; Dump("quadrant arc\r\n"); break;
    case 75: multiQuadrant_ = true; Dump("multiquadrant arc\r\n"); break;
    case 80:
        target_ = current_;
        if (motion_ == Motion::Drill)
            motion_ = Motion::Rapid;
        Dump("cancel drill\r\n");
        break;
    case 81: case 82: case 83: case 84: case 85:
    case 86: case 87: case 88: case 89:
        motion_ = Motion::Drill;
        Dump("drill\r\n");
        break;
    case 90: incremental_ = false; Dump("absolute distance mode\r\n"); break;
    case 91: incremental_ = true; Dump("incremental distance mode\r\n"); break;
    case 98: initialLevelReturn_ = true; Dump("initial level return in canned cycles\r\n"); break;
    case 99: initialLevelReturn_ = false; Dump("R value return in canned cycles\r\n"); break;
    default:
        if (dump_)
            Dump("skip word " + std::string(1, letter) + runText(wordStart + 1, wordEnd) + "(" +
                 formatGeneral(value) + ")\r\n");
        break;
    }
}

double TRS274DConverter::ToProgramUnits(double value, int axis) const
{
    double v = inch_ ? value * InchFactor : value;
    if (incremental_)
        v += current_[axis];
    return v;
}

// Axis words of the block for one run. Axes the block leaves out keep their
// target; arc offsets it leaves out are 0.
bool TRS274DConverter::ReadAxisWords()
{
    const double factor = inch_ ? InchFactor : 1.0;
    bool moved = false;
    for (int axis = 0; axis < 3; ++axis)
        if (words_.has[LX + axis]) {
            target_[axis] = ToProgramUnits(words_.value[LX + axis], axis);
            moved = true;
        }
    if (words_.has[LZ])
        lastZ_ = words_.value[LZ] * factor;
    for (int axis = 0; axis < 3; ++axis) {
        const bool has = words_.has[LI + axis];
        offsets_[axis] = has ? words_.value[LI + axis] * factor : 0.0;
        if (has)
            radiusGiven_ = false;
    }
    if (words_.has[LR]) {
        radius_ = words_.value[LR] * factor;
        radiusGiven_ = true;
    }
    return moved;
}

void TRS274DConverter::ExecuteMotion(int run)
{
    dumpPoint("X", "Y", "Z", target_);
    switch (motion_) {
    case Motion::Rapid:
        AddRapidMove(current_, target_);
        current_ = target_;
        break;
    case Motion::Linear:
        AddFeedMove(current_, target_);
        current_ = target_;
        break;
    case Motion::Arc:
        addArc();
        current_ = target_;
        break;
    case Motion::Drill:
        addDrillCycle(run);
        break;
    }
}

void TRS274DConverter::addArc()
{
    const PlaneAxes ax = planeAxes(plane_);
    const Point3 &s = current_;
    const Point3 &e = target_;
    // Seen from the positive normal axis, a G2 turns clockwise. In XY and YZ
    // the plane's axes a, b are seen that way; XZ is seen from -Y, so there the
    // sense in a->b terms flips.
    const bool ccwInPlane = ccw_ != (plane_ == ArcPlane::XZ);

    const double da = e[ax.a] - s[ax.a];
    const double db = e[ax.b] - s[ax.b];
    const double chord = std::hypot(da, db);
    double ca, cb, r;
    bool fullCircle = false;
    if (radiusGiven_) {
        if (dump_)
            Dump("R=" + formatFixed(radius_, 2) + "\r\n");
        r = std::fabs(radius_);
        if (chord == 0)
            return; // a radius alone gives no centre when the arc ends where it starts
        // The arc longer than a half circle: multi-quadrant mode, or a negative R.
        const bool longArc = multiQuadrant_ != (radius_ < 0);
        double h2 = r * r - chord * chord / 4;
        if (h2 < 0) {
            if (h2 < -0.001 && StopOnErrors)
                throw ReaderError("Cannot reach destination with specified radius. Line: " +
                                  std::to_string(lineNumber_));
            h2 = -h2;
        }
        const double h = std::sqrt(h2);
        const double u = h * db / chord;
        const double v = h * da / chord;
        const double ma = (s[ax.a] + e[ax.a]) / 2;
        const double mb = (s[ax.b] + e[ax.b]) / 2;
        if (ccwInPlane == longArc) {
            ca = ma + u;
            cb = mb - v;
        } else {
            ca = ma - u;
            cb = mb + v;
        }
    } else {
        ca = s[ax.a] + offsets_[ax.a];
        cb = s[ax.b] + offsets_[ax.b];
        r = std::hypot(offsets_[ax.a], offsets_[ax.b]);
        if (dump_)
            Dump("I=" + formatFixed(offsets_[0], 2) + ", J=" + formatFixed(offsets_[1], 2) +
                 ", K=" + formatFixed(offsets_[2], 2) + ", R=" + formatFixed(r, 2) + "\r\n");
        fullCircle = chord < FullCircleChord;
    }

    const double startAngle = degrees(std::atan2(s[ax.b] - cb, s[ax.a] - ca));
    const double endAngle = degrees(std::atan2(e[ax.b] - cb, e[ax.a] - ca));
    double sweep;
    if (fullCircle) {
        sweep = 360;
    } else {
        sweep = std::fmod(ccwInPlane ? endAngle - startAngle : startAngle - endAngle, 360.0);
        if (sweep <= 0)
            sweep += 360;
    }
    if (!ccwInPlane)
        sweep = -sweep;

    PathRecord rec;
    rec.kind = PathKind::Arc;
    rec.plane = plane_;
    rec.line = lineNumber_;
    rec.color = toolColor_;
    rec.start = s;
    rec.end = e;
    rec.centre[ax.a] = ca;
    rec.centre[ax.b] = cb;
    rec.centre[ax.n] = s[ax.n];
    rec.radius = r;
    rec.startAngle = startAngle;
    rec.sweep = sweep;
    Root->add(rec);
}

void TRS274DConverter::addDrillCycle(int run)
{
    const PlaneAxes ax = planeAxes(plane_);
    const int n = ax.n;
    if (dump_)
        Dump("I=" + formatFixed(offsets_[0], 2) + ", J=" + formatFixed(offsets_[1], 2) +
             ", K=" + formatFixed(offsets_[2], 2) + ", R=" + formatFixed(radius_, 2) + "\r\n");

    rLevel_ = radius_;
    if (run == 0) {
        initialLevel_ = current_[n];
        if (incremental_)
            rLevel_ = initialLevel_ + rLevel_;
        if (initialLevel_ < rLevel_) {
            Point3 up = current_;
            up[n] = rLevel_;
            AddRapidMove(current_, up);
            current_ = up;
        }
    } else if (incremental_) {
        rLevel_ = initialLevel_ + rLevel_;
    }

    Point3 over = current_;
    over[ax.a] = target_[ax.a];
    over[ax.b] = target_[ax.b];
    AddRapidMove(current_, over);
    current_ = over;
    if (current_[n] != rLevel_) {
        Point3 down = current_;
        down[n] = rLevel_;
        AddRapidMove(current_, down);
        current_ = down;
    }

    const double bottom = incremental_ ? rLevel_ + lastZ_ : target_[n];
    AddDrillMark(current_);
    Point3 hole = current_;
    hole[n] = bottom;
    AddFeedMove(current_, hole);
    current_ = hole;

    current_[n] = (initialLevelReturn_ && initialLevel_ > rLevel_) ? initialLevel_ : rLevel_;
}

void TRS274DConverter::addStraight(PathKind kind, std::uint32_t color, const Point3 &from, const Point3 &to)
{
    PathRecord rec;
    rec.kind = kind;
    rec.line = lineNumber_;
    rec.color = color;
    rec.start = from;
    rec.end = to;
    Root->add(rec);
}

void TRS274DConverter::AddRapidMove(const Point3 &from, const Point3 &to)
{
    if (ShowQuickMove)
        addStraight(PathKind::Rapid, RapidColor, from, to);
}

void TRS274DConverter::AddFeedMove(const Point3 &from, const Point3 &to)
{
    addStraight(PathKind::Feed, toolColor_, from, to);
}

void TRS274DConverter::AddDrillMark(const Point3 &at) { addStraight(PathKind::DrillMark, toolColor_, at, at); }

void TRS274DConverter::NextToolColor()
{
    toolIndex_ = (toolIndex_ + 1) % 7;
    toolColor_ = ToolColors[toolIndex_];
}

void TRS274DConverter::Dump(const std::string &text)
{
    if (!dump_)
        return;
    if (std::fwrite(text.data(), 1, text.size(), dump_) != text.size() || std::fflush(dump_) != 0)
        throw ReaderError("Cannot write file \"" + dumpFileName(FileName) + "\". " + systemReason());
}

void TRS274DConverter::dumpPoint(const char *a, const char *b, const char *c, const Point3 &p)
{
    if (!dump_)
        return;
    Dump(std::string(a) + "=" + formatFixed(p[0], 2) + ", " + b + "=" + formatFixed(p[1], 2) + ", " + c +
         "=" + formatFixed(p[2], 2) + "\r\n");
}

} // namespace pelvane::viewer3d
