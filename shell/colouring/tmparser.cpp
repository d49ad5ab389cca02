#include "shell/colouring/tmparser.h"

#include "shell/colouring/lineclass.h"
#include "shell/colouring/syntaxcolours.h"

#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cstring>

namespace pelvane {

namespace {
using Sci = QsciScintillaBase;
constexpr int kClassCount = 9;
// Work in slices so a whole-text pass needs no buffer the size of the text.
constexpr long kSliceBytes = 1 << 20;
} // namespace

TMParser::TMParser(QObject *parent) : QsciLexerCustom(parent)
{
    m_font = QFont(QStringLiteral("Courier New"));
    m_font.setPixelSize(13);
    m_font.setStyleHint(QFont::TypeWriter);
}

const char *TMParser::language() const { return "G-code"; }

QString TMParser::description(int style) const
{
    switch (style) {
    case ClassOther: return QStringLiteral("Other codes");
    case ClassComment: return QStringLiteral("Comments");
    case ClassZ: return QStringLiteral("Z codes");
    case ClassM: return QStringLiteral("M codes");
    case ClassTool: return QStringLiteral("Tool codes");
    case ClassO: return QStringLiteral("O codes");
    case 6: return QStringLiteral("Unused");
    case ClassFeed: return QStringLiteral("G1,G2,G3 codes");
    case ClassOtherG: return QStringLiteral("Other G codes");
    default: return QString();
    }
}

QColor TMParser::defaultColor(int style) const { return classColour(style); }
QFont TMParser::defaultFont(int) const { return m_font; }
// The editor's design background until the colours are taken from the dialog.
QColor TMParser::defaultPaper(int) const { return QColor(Qt::black); }

int TMParser::LineClass(const QByteArray &line)
{
    return lineClass(std::string_view(line.constData(), std::size_t(line.size())));
}

QColor TMParser::ClassFont(int classNo) { return classColour(classNo); }

void TMParser::refreshColours()
{
    for (int s = 0; s < kClassCount; ++s)
        setColor(classColour(s), s); // the editor redraws; no re-colouring of the text
}

void TMParser::setParserFont(const QFont &font)
{
    m_font = font;
    setFont(font, -1);
}

void TMParser::colourLines(int first, int last)
{
    QsciScintilla *ed = editor();
    if (!ed || last < first)
        return;
    const long docLength = ed->SendScintilla(Sci::SCI_GETLENGTH);
    const long lineTotal = ed->SendScintilla(Sci::SCI_GETLINECOUNT);
    first = std::max(first, 0);
    last = int(std::min<long>(last, lineTotal - 1));
    if (last < first)
        return;
    long pos = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, first);
    const long end = last + 1 < lineTotal ? ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, last + 1) : docLength;
    ed->SendScintilla(Sci::SCI_STARTSTYLING, pos, 0x1f);
    while (pos < end) {
        // One slice of whole lines (a single longer line is one slice).
        long sliceEnd = std::min(end, pos + kSliceBytes);
        if (sliceEnd < end) {
            const long line = ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, sliceEnd);
            const long lineStart = ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
            sliceEnd = lineStart > pos ? lineStart
                                       : std::min(end, ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, line + 1));
            if (sliceEnd <= pos)
                sliceEnd = end;
        }
        const long n = sliceEnd - pos;
        // The text in place, without a copy; the gap moves only if it lies inside the slice.
        const char *text = reinterpret_cast<const char *>(ed->SendScintilla(Sci::SCI_GETRANGEPOINTER, pos, n));
        if (!text)
            return;
        m_styles.resize(n);
        char *styles = m_styles.data();
        long i = 0;
        while (i < n) {
            // The line ends at the first CR or LF (a lone CR ends a line, as in the editor).
            const void *lf = std::memchr(text + i, '\n', std::size_t(n - i));
            long e = lf ? static_cast<const char *>(lf) - text : n;
            if (const void *cr = std::memchr(text + i, '\r', std::size_t(e - i)))
                e = static_cast<const char *>(cr) - text;
            const int cls = lineClass(std::string_view(text + i, std::size_t(e - i)));
            // The line end takes the line's class; it is never drawn as text.
            if (e < n && text[e] == '\r')
                ++e;
            if (e < n && text[e] == '\n')
                ++e;
            std::memset(styles + i, cls, std::size_t(e - i));
            i = e;
        }
        ed->SendScintilla(Sci::SCI_SETSTYLINGEX, static_cast<unsigned long>(n), m_styles.constData());
        pos = sliceEnd;
    }
}

void TMParser::colourAll()
{
    QsciScintilla *ed = editor();
    if (!ed)
        return;
    colourLines(0, int(ed->SendScintilla(Sci::SCI_GETLINECOUNT)) - 1);
}

void TMParser::styleText(int start, int end)
{
    QsciScintilla *ed = editor();
    if (!ed || end <= start)
        return;
    const int firstLine = int(ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, start));
    const int lastLine = int(ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, end > 0 ? end - 1 : 0));
    if (lastLine - firstLine < kWholeRequestLines) {
        colourLines(firstLine, lastLine);
        return;
    }
    // A long uncoloured stretch ends at the last line in view: colour the screen
    // above that end and declare the text coloured only up to the start, so the
    // lines skipped are asked for again when they are shown.
    // At least a screenful of either view: the second view on the text asks the same way.
    const int onScreen = std::max(int(ed->SendScintilla(Sci::SCI_LINESONSCREEN)) + 2, kTailLines);
    colourLines(std::max(firstLine, lastLine - onScreen), lastLine);
    ed->SendScintilla(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(start), 0x1f);
}

} // namespace pelvane
