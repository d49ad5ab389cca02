#include "platform/editor/editorcontrol.h"
#include "platform/editor/searchdialogs.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QScrollBar>
#include <cstdlib>
#include <memory>

namespace pelvane {

namespace {
using Sci = QsciScintillaBase;

constexpr int kBreakpointMarker = 1;
constexpr int kMarkMargin = 1;

// Prints every page with the document's title above the text.
class TitledPrinter : public QsciPrinter
{
public:
    explicit TitledPrinter(const QString &title) : m_title(title) {}
    void formatPage(QPainter &painter, bool drawing, QRect &area, int pageNumber) override
    {
        const QFontMetrics fm(painter.font());
        const int height = fm.height() * 2;
        if (drawing) {
            painter.save();
            painter.setPen(Qt::black);
            painter.drawText(area.left(), area.top() + fm.ascent(), m_title);
            painter.drawText(QRect(area.left(), area.top(), area.width(), fm.height()), Qt::AlignRight,
                             QString::number(pageNumber));
            painter.restore();
        }
        area.setTop(area.top() + height);
    }

private:
    QString m_title;
};

QByteArray latin1(const QString &text) { return text.toLatin1(); }

// The control's own accessibility interface counts the characters from the start
// of the text to the caret on every update and edit: one pass over a large
// program per keystroke. A plain widget interface keeps typing fast; screen
// readers lose the text interface of the editor.
QAccessibleInterface *plainEditorAccessible(const QString &cls, QObject *object)
{
    if (cls == QLatin1String("QsciScintillaBase") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::EditableText);
    return nullptr;
}

// Only the notices before a change reach us: the control's handling of the
// after-change notices costs as much as the accessibility pass above.
constexpr long kChangeNotices = Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE;

// Room left free in the text store after a load. The control grows its store only
// when the free room runs out, and growing copies the whole text (and its colours):
// on a large program that made the first keystroke after opening take over 100 ms.
constexpr qint64 kTypingRoom = 1 << 20;

// Every edit first moves the store's free room to the edit (both the text and its
// colours, 72 MB for the largest programs: about 14 ms). When the caret lands farther
// than this from the free room, the room is moved there while the program is idle,
// so the first keystroke after a jump costs no more than the others.
constexpr long kFarFromRoom = 256 * 1024;

// The scroll area lays its children out again after every change of a scroll range,
// and that repaints both scroll bars a second time: a third of the cost of a line
// break in a long program, whose line count changes the vertical range each time.
// Only a change between a bar being needed or not can change that layout, so only
// that asks for it.
void layOutOnlyWhenABarComesOrGoes(QsciScintilla *view)
{
    if (view->metaObject()->indexOfSlot("_q_showOrHideScrollBars()") < 0)
        return; // not this toolkit's scroll area: leave it as it is
    for (QScrollBar *bar : {view->horizontalScrollBar(), view->verticalScrollBar()}) {
        if (!QObject::disconnect(bar, SIGNAL(rangeChanged(int,int)), view, SLOT(_q_showOrHideScrollBars())))
            continue;
        auto needed = std::make_shared<bool>(bar->minimum() < bar->maximum());
        QObject::connect(bar, &QScrollBar::rangeChanged, view, [view, needed](int min, int max) {
            if ((min < max) == *needed)
                return;
            *needed = min < max;
            QMetaObject::invokeMethod(view, "_q_showOrHideScrollBars", Qt::QueuedConnection);
        });
    }
}
} // namespace

EditorControl::EditorControl(QWidget *parent) : QObject(parent)
{
    m_view = new QsciScintilla(parent);
    static const bool plainAccessible = [] { // after the control has installed its own
        QAccessible::installFactory(plainEditorAccessible);
        return true;
    }();
    (void)plainAccessible;
    m_view->setObjectName("CMemo");
    m_dup = new QsciScintilla(parent);
    m_dup->setObjectName("CMemoDup");
    m_dup->setDocument(m_view->document());
    for (QsciScintilla *v : {m_view, m_dup}) {
        v->setUtf8(false); // one byte one character: every byte of a file round-trips
        v->setEolMode(QsciScintilla::EolWindows);
        v->SendScintilla(Sci::SCI_SETEOLMODE, Sci::SC_EOL_CRLF);
        v->markerDefine(QsciScintilla::Circle, kBreakpointMarker);
        v->setMarginType(kMarkMargin, QsciScintilla::SymbolMargin);
        v->setMarginMarkerMask(kMarkMargin, 1 << kBreakpointMarker);
        v->setMarginWidth(kMarkMargin, 0);
        v->setMarginWidth(0, 0);
        v->setMarginLineNumbers(0, false);
        // Line layouts kept for the whole page, not only the caret line: a redraw after
        // a keystroke then measures one line's text instead of every line in view.
        v->SendScintilla(Sci::SCI_SETLAYOUTCACHE, Sci::SC_CACHE_PAGE);
        layOutOnlyWhenABarComesOrGoes(v);
    }
    m_view->SendScintilla(Sci::SCI_SETMODEVENTMASK, kChangeNotices);
    m_dup->SendScintilla(Sci::SCI_SETMODEVENTMASK, 0); // the first view hears the edits of both
    connect(m_view, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char *, int, int, int, int, int, int, int) {
                if ((type & kChangeNotices) && !m_movingRoom)
                    onModified();
            });
    for (QsciScintilla *v : {m_view, m_dup})
        connect(v, &QsciScintillaBase::SCN_UPDATEUI, this, [this, v](int) { caretMoved(v); });
}

EditorControl::~EditorControl() = default;

QsciScintilla *EditorControl::view() const { return m_view; }
QsciScintilla *EditorControl::dupView() const { return m_dup; }

void EditorControl::onModified()
{
    if (!m_loading)
        m_modified = true;
    postChanged();
}

void EditorControl::caretMoved(QsciScintilla *v)
{
    // The second view follows only while it is typed in: its caret stays where it
    // was, and it must not pull the room away from the caret of the first.
    if ((v == m_dup && !m_dup->hasFocus()) || m_roomMovePending || farFromRoom(v) < 0)
        return;
    m_roomMovePending = true;
    QMetaObject::invokeMethod(this, [this, v] {
        m_roomMovePending = false;
        moveRoomToCaret(v);
    }, Qt::QueuedConnection);
}

long EditorControl::farFromRoom(QsciScintilla *v) const
{
    const long caret = v->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long room = v->SendScintilla(Sci::SCI_GETGAPPOSITION);
    return std::abs(caret - room) > kFarFromRoom ? caret : -1;
}

void EditorControl::moveRoomToCaret(QsciScintilla *v)
{
    const long caret = farFromRoom(v);
    // Not inside an open undo step: switching the history off and on closes it.
    if (caret < 0 || m_undoDepth > 0 || v->SendScintilla(Sci::SCI_GETREADONLY))
        return;
    // One character put in and taken out again at the start of the caret line (never
    // between the two bytes of a line end), outside the history: the text, the undo
    // steps, the caret and our modified flag stay as they were; the store's free
    // room is now there.
    const long at = v->SendScintilla(Sci::SCI_POSITIONFROMLINE, v->SendScintilla(Sci::SCI_LINEFROMPOSITION, caret));
    const long length = docLength();
    const bool collecting = v->SendScintilla(Sci::SCI_GETUNDOCOLLECTION);
    ++m_movingRoom;
    v->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0);
    v->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(at), " ");
    if (docLength() == length + 1)
        v->SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(at), 1L);
    v->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, collecting ? 1 : 0);
    --m_movingRoom;
}

void EditorControl::postChanged()
{
    // Told after the change, once for a burst of edits (a rewrite of every line).
    if (!m_changePending) {
        m_changePending = true;
        QMetaObject::invokeMethod(this, [this] {
            m_changePending = false;
            emit changed();
        }, Qt::QueuedConnection);
    }
}

long EditorControl::docLength() const { return m_view->SendScintilla(Sci::SCI_GETLENGTH); }

bool EditorControl::endsWithLineEnd() const
{
    const long len = docLength();
    if (len == 0)
        return false;
    const int last = int(m_view->SendScintilla(Sci::SCI_GETCHARAT, len - 1));
    return last == '\n' || last == '\r';
}

// --- Lines ---

int EditorControl::lineCount() const
{
    if (docLength() == 0)
        return 0;
    const int sciLines = int(m_view->SendScintilla(Sci::SCI_GETLINECOUNT));
    return endsWithLineEnd() ? sciLines - 1 : sciLines;
}

QString EditorControl::line(int index) const
{
    if (index < 0 || index >= lineCount())
        return QString();
    const long from = m_view->SendScintilla(Sci::SCI_POSITIONFROMLINE, index);
    const long to = m_view->SendScintilla(Sci::SCI_GETLINEENDPOSITION, index);
    const char *base = reinterpret_cast<const char *>(
        m_view->SendScintilla(Sci::SCI_GETRANGEPOINTER, from, to - from));
    return QString::fromLatin1(base, to - from);
}

void EditorControl::setLine(int index, const QString &text)
{
    if (index < 0 || index >= lineCount())
        return;
    const long from = m_view->SendScintilla(Sci::SCI_POSITIONFROMLINE, index);
    const long to = m_view->SendScintilla(Sci::SCI_GETLINEENDPOSITION, index);
    const QByteArray bytes = latin1(text);
    m_view->SendScintilla(Sci::SCI_SETTARGETRANGE, from, to);
    m_view->SendScintilla(Sci::SCI_REPLACETARGET, bytes.size(), bytes.constData());
}

void EditorControl::insertLine(int index, const QString &text)
{
    const int count = lineCount();
    if (index < 0 || index > count)
        return;
    const QByteArray eol = lineEndBytes(lineEnd());
    QByteArray bytes = latin1(text);
    long at;
    if (index < count) {
        at = m_view->SendScintilla(Sci::SCI_POSITIONFROMLINE, index);
        bytes += eol;
    } else {
        at = docLength();
        if (at > 0 && !endsWithLineEnd())
            bytes.prepend(eol);
        else
            bytes += eol;
    }
    m_view->SendScintilla(Sci::SCI_INSERTTEXT, at, bytes.constData());
}

void EditorControl::addLine(const QString &text) { insertLine(lineCount(), text); }

void EditorControl::deleteLine(int index)
{
    const int count = lineCount();
    if (index < 0 || index >= count)
        return;
    long from = m_view->SendScintilla(Sci::SCI_POSITIONFROMLINE, index);
    long to = m_view->SendScintilla(Sci::SCI_POSITIONFROMLINE, index + 1);
    if (index == count - 1 && !endsWithLineEnd()) {
        to = docLength();
        if (index > 0) // the previous line's end goes with it, so no empty line stays behind
            from = m_view->SendScintilla(Sci::SCI_GETLINEENDPOSITION, index - 1);
    }
    m_view->SendScintilla(Sci::SCI_DELETERANGE, from, to - from);
}

void EditorControl::clear() { m_view->SendScintilla(Sci::SCI_CLEARALL); }

QStringList EditorControl::lines() const
{
    const QByteArray text = rawBytes();
    return splitLines(text.constData(), text.size());
}

void EditorControl::setLines(const QStringList &newLines)
{
    const bool finalEnd = endsWithLineEnd() || docLength() == 0;
    const QByteArray eol = lineEndBytes(lineEnd());
    QByteArray bytes;
    qsizetype total = 0;
    for (const QString &l : newLines)
        total += l.size() + eol.size();
    bytes.reserve(total);
    for (qsizetype i = 0; i < newLines.size(); ++i) {
        bytes += latin1(newLines[i]);
        if (i + 1 < newLines.size() || finalEnd)
            bytes += eol;
    }
    m_view->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    m_view->SendScintilla(Sci::SCI_SETTARGETRANGE, 0, docLength());
    m_view->SendScintilla(Sci::SCI_REPLACETARGET, bytes.size(), bytes.constData());
    m_view->SendScintilla(Sci::SCI_ENDUNDOACTION);
}

QString EditorControl::text() const { return QString::fromLatin1(bytes()); }

void EditorControl::setText(const QString &text)
{
    const QByteArray b = latin1(text);
    m_view->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    m_view->SendScintilla(Sci::SCI_CLEARALL);
    m_view->SendScintilla(Sci::SCI_APPENDTEXT, b.size(), b.constData());
    m_view->SendScintilla(Sci::SCI_ENDUNDOACTION);
}

// --- Files ---

void EditorControl::loadFile(const QString &path)
{
    QFile f(path);
    if (QFileInfo(path).isDir() || !f.open(QIODevice::ReadOnly)) // before the text is touched
        throw FileError(("Cannot open file \"" + path + "\". " + f.errorString()).toStdString());
    // Streamed in blocks into storage reserved once: a large program then needs
    // little more memory than the editor's own copy of it.
    constexpr qint64 kBlock = 1 << 20;
    QByteArray block = f.read(kBlock);
    ++m_loading;
    setLineEnd(detectLineEnd(block));
    m_view->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0);
    m_view->SendScintilla(Sci::SCI_CLEARALL);
    m_view->SendScintilla(Sci::SCI_ALLOCATE, static_cast<unsigned long>(f.size() + kTypingRoom));
    // Change notifications per block cost far more than the copy; one follows at the end.
    m_view->SendScintilla(Sci::SCI_SETMODEVENTMASK, 0);
    m_dup->SendScintilla(Sci::SCI_SETMODEVENTMASK, 0);
    bool failed = false;
    while (!block.isEmpty()) {
        m_view->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(block.size()), block.constData());
        block = f.read(kBlock);
    }
    failed = f.error() != QFileDevice::NoError;
    m_view->SendScintilla(Sci::SCI_SETMODEVENTMASK, kChangeNotices);
    m_view->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1);
    m_view->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    m_view->SendScintilla(Sci::SCI_GOTOPOS, 0);
    --m_loading;
    postChanged();
    if (failed)
        throw FileError(("Cannot read file \"" + path + "\". " + f.errorString()).toStdString());
}

void EditorControl::loadBytes(const QByteArray &data)
{
    ++m_loading;
    setLineEnd(detectLineEnd(data));
    // A loaded file is not an edit: no undo history for it, and much less memory.
    m_view->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0);
    m_view->SendScintilla(Sci::SCI_CLEARALL);
    m_view->SendScintilla(Sci::SCI_ALLOCATE, static_cast<unsigned long>(data.size() + kTypingRoom));
    m_view->SendScintilla(Sci::SCI_APPENDTEXT, data.size(), data.constData());
    m_view->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1);
    m_view->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    m_view->SendScintilla(Sci::SCI_GOTOPOS, 0);
    --m_loading;
}

QByteArray EditorControl::bytes() const
{
    const long len = docLength();
    const char *p = reinterpret_cast<const char *>(m_view->SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
    return QByteArray(p, len);
}

QByteArray EditorControl::rawBytes() const
{
    const char *p = reinterpret_cast<const char *>(m_view->SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
    return QByteArray::fromRawData(p, docLength());
}

void EditorControl::replaceText(const char *data, qsizetype size)
{
    m_view->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    replaceRange(0, docLength(), data, size);
    m_view->SendScintilla(Sci::SCI_ENDUNDOACTION);
}

void EditorControl::replaceRange(qsizetype from, qsizetype to, const char *data, qsizetype size)
{
    m_view->SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), static_cast<long>(to));
    m_view->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(size), data);
}

void EditorControl::saveFile(const QString &path) const
{
    writeFileAtomically(path, rawBytes()); // straight from the editor's storage: no copy of a large program
}

LineEnd EditorControl::lineEnd() const
{
    return m_view->eolMode() == QsciScintilla::EolUnix ? LineEnd::Lf : LineEnd::CrLf;
}

void EditorControl::setLineEnd(LineEnd end)
{
    const auto mode = end == LineEnd::Lf ? QsciScintilla::EolUnix : QsciScintilla::EolWindows;
    m_view->setEolMode(mode);
    m_dup->setEolMode(mode);
}

// --- Caret and scrolling ---

int EditorControl::caretLine() const
{
    return int(m_view->SendScintilla(Sci::SCI_LINEFROMPOSITION, m_view->SendScintilla(Sci::SCI_GETCURRENTPOS)));
}

void EditorControl::setCaretLine(int l)
{
    m_view->SendScintilla(Sci::SCI_GOTOLINE, std::max(0, l));
    m_view->SendScintilla(Sci::SCI_SCROLLCARET);
}

int EditorControl::caretColumn() const
{
    const long pos = m_view->SendScintilla(Sci::SCI_GETCURRENTPOS);
    return int(pos - m_view->SendScintilla(Sci::SCI_POSITIONFROMLINE, caretLine()));
}

void EditorControl::setCaretColumn(int column)
{
    const long start = m_view->SendScintilla(Sci::SCI_POSITIONFROMLINE, caretLine());
    const long end = m_view->SendScintilla(Sci::SCI_GETLINEENDPOSITION, caretLine());
    m_view->SendScintilla(Sci::SCI_GOTOPOS, std::min(start + std::max(0, column), end));
}

int EditorControl::topLine() const { return int(m_view->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE)); }
void EditorControl::setTopLine(int l) { m_view->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, std::max(0, l)); }

void EditorControl::setModified(bool modified) { m_modified = modified; }

// --- Edit history ---

void EditorControl::undo() { m_view->undo(); }
void EditorControl::redo() { m_view->redo(); }
bool EditorControl::canUndo() const { return m_view->isUndoAvailable(); }
bool EditorControl::canRedo() const { return m_view->isRedoAvailable(); }
void EditorControl::clearUndo() { m_view->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER); }
void EditorControl::beginUndoStep()
{
    ++m_undoDepth;
    m_view->SendScintilla(Sci::SCI_BEGINUNDOACTION);
}
void EditorControl::endUndoStep()
{
    m_undoDepth = std::max(0, m_undoDepth - 1);
    m_view->SendScintilla(Sci::SCI_ENDUNDOACTION);
}

// --- Clipboard ---

void EditorControl::copy() { m_view->copy(); }
void EditorControl::cut() { m_view->cut(); }
void EditorControl::paste() { m_view->paste(); }
void EditorControl::deleteSelection() { m_view->removeSelectedText(); }
void EditorControl::selectAll() { m_view->selectAll(true); }
bool EditorControl::hasSelection() const { return m_view->hasSelectedText(); }

// --- Search ---

bool EditorControl::find()
{
    m_haveSearched = true;
    const SearchOptions &o = m_search;
    if (o.findText.isEmpty())
        return false;
    if (o.selectionOnly && m_view->hasSelectedText())
        return m_view->findFirstInSelection(o.findText, false, o.caseSensitive, o.wholeWords, o.forward);
    int line = -1, index = -1; // -1: from the caret
    if (!o.fromCaret) {
        line = o.forward ? 0 : lineCount();
        index = 0;
    }
    return m_view->findFirst(o.findText, false, o.caseSensitive, o.wholeWords, false, o.forward, line, index);
}

int EditorControl::replace()
{
    const SearchOptions &o = m_search;
    int count = 0;
    beginUndoStep();
    bool found = find();
    while (found) {
        m_view->replace(o.replaceText);
        ++count;
        if (!o.replaceAll)
            break;
        found = m_view->findNext();
    }
    endUndoStep();
    return count;
}

bool EditorControl::findNext()
{
    if (!m_haveSearched)
        return false;
    const SearchOptions saved = m_search;
    m_search.fromCaret = true;
    const bool found = find();
    m_search = saved;
    return found;
}

void EditorControl::findDialog()
{
    if (runSearchDialog(m_view, m_search, SearchDialogKind::Find))
        find();
}

void EditorControl::replaceDialog()
{
    if (runSearchDialog(m_view, m_search, SearchDialogKind::Replace))
        replace();
}

void EditorControl::gotoLineDialog()
{
    int lineNumber = caretLine() + 1;
    if (runGotoLineDialog(m_view, lineNumber, std::max(1, lineCount())))
        setCaretLine(lineNumber - 1);
}

// --- Navigation ---

void EditorControl::start() { m_view->SendScintilla(Sci::SCI_DOCUMENTSTART); }
void EditorControl::end()
{
    m_view->SendScintilla(Sci::SCI_GOTOLINE, std::max(0, lineCount() - 1));
    m_view->SendScintilla(Sci::SCI_SCROLLCARET);
}
void EditorControl::newLine() { m_view->SendScintilla(Sci::SCI_NEWLINE); }

// --- Printing ---

bool EditorControl::print(const QString &title, QPrinter &printer)
{
    TitledPrinter titled(title);
    titled.setOutputFormat(printer.outputFormat());
    titled.setOutputFileName(printer.outputFileName());
    titled.setPrinterName(printer.printerName());
    titled.setPageLayout(printer.pageLayout());
    titled.setCopyCount(printer.copyCount());
    titled.setFromTo(printer.fromPage(), printer.toPage());
    titled.setMagnification(0);
    titled.setWrapMode(QsciScintilla::WrapWord);
    return titled.printRange(m_view) >= 0;
}

// --- Options ---

void EditorControl::setGutter(bool shown)
{
    for (QsciScintilla *v : {m_view, m_dup})
        v->setMarginWidth(kMarkMargin, shown ? 16 : 0);
}

void EditorControl::setLineNumbers(bool shown)
{
    for (QsciScintilla *v : {m_view, m_dup}) {
        v->setMarginLineNumbers(0, shown);
        v->setMarginWidth(0, shown ? QString("00000000") : QString());
        if (!shown)
            v->setMarginWidth(0, 0);
    }
}

bool EditorControl::lineNumbers() const { return m_view->marginLineNumbers(0); }

void EditorControl::setLexer(QsciLexer *lexer) { m_view->setLexer(lexer); }

void EditorControl::setBackground(const QColor &c)
{
    for (QsciScintilla *v : {m_view, m_dup}) {
        v->setPaper(c);
        if (QsciLexer *lex = v->lexer())
            lex->setDefaultPaper(c), lex->setPaper(c, -1);
    }
}

void EditorControl::setSelectionColours(const QColor &text, const QColor &background)
{
    for (QsciScintilla *v : {m_view, m_dup}) {
        v->setSelectionForegroundColor(text);
        v->setSelectionBackgroundColor(background);
    }
}

void EditorControl::setSearchMatchColour(const QColor &c)
{
    for (QsciScintilla *v : {m_view, m_dup})
        v->setMatchedBraceBackgroundColor(c);
}

void EditorControl::setFont(const QFont &font)
{
    for (QsciScintilla *v : {m_view, m_dup}) {
        v->setFont(font);
        if (QsciLexer *lex = v->lexer())
            lex->setFont(font, -1);
        v->setMarginsFont(font);
    }
}

QFont EditorControl::font() const
{
    if (QsciLexer *lex = m_view->lexer())
        return lex->defaultFont();
    return m_view->font();
}

void EditorControl::toggleMark(const QString &name)
{
    if (name != QLatin1String("Breakpoint"))
        return;
    const int l = caretLine();
    if (hasMark(l, name))
        m_view->markerDelete(l, kBreakpointMarker);
    else
        m_view->markerAdd(l, kBreakpointMarker);
}

bool EditorControl::hasMark(int l, const QString &name) const
{
    return name == QLatin1String("Breakpoint") && (m_view->markersAtLine(l) & (1 << kBreakpointMarker));
}

} // namespace pelvane
