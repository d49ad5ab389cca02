#pragma once
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/app/textfile.h"

class QsciScintilla;
class QsciLexer;
class QPrinter;
class QWidget;

namespace pelvane {

// The one class that talks to the editor control. It keeps a document in the
// control's text store and shows it in two views (CMemo and CMemoDup).
//
// Lines count from 0 and are a string-list view of the text: a final line end
// does not start another (empty) line, so "G1\r\nG2\r\n" has two lines. Text is
// Latin-1: each byte of the file is one character 0-255 and round-trips unchanged.
class EditorControl : public QObject
{
    Q_OBJECT
public:
    explicit EditorControl(QWidget *parent = nullptr);
    ~EditorControl() override;

    QsciScintilla *view() const;    // CMemo
    QsciScintilla *dupView() const; // CMemoDup, a second view on the same text

    // --- Lines ---
    int lineCount() const;
    QString line(int index) const;
    void setLine(int index, const QString &text);
    void insertLine(int index, const QString &text); // index == lineCount() appends
    void addLine(const QString &text);
    void deleteLine(int index);
    void clear();
    QStringList lines() const;
    void setLines(const QStringList &lines); // one undo step
    QString text() const;                    // whole text, line ends as stored
    void setText(const QString &text);

    // --- Files (bytes as Latin-1) ---
    // Replaces the text with the file's bytes; throws FileError. A file that cannot
    // be opened leaves the text as it was; a read error part-way leaves what was
    // read. Keeps the file's line-end style for new line breaks. Clears the undo history.
    void loadFile(const QString &path);
    void loadBytes(const QByteArray &bytes);
    QByteArray bytes() const;
    // The text in place, without a copy: valid until the next edit.
    QByteArray rawBytes() const;
    // Replaces the whole text, or the bytes from..to, with these bytes; line ends as given.
    void replaceText(const char *data, qsizetype size); // one undo step
    void replaceRange(qsizetype from, qsizetype to, const char *data, qsizetype size);
    // Writes the text through a temporary file renamed over the target; throws FileError.
    void saveFile(const QString &path) const;
    LineEnd lineEnd() const;
    void setLineEnd(LineEnd end);

    // --- Caret and scrolling ---
    int caretLine() const;
    void setCaretLine(int line); // moves the caret into view
    int caretColumn() const;
    void setCaretColumn(int column);
    int topLine() const;
    void setTopLine(int line);

    // --- Modified flag: set by every edit, cleared only by the program ---
    bool modified() const { return m_modified; }
    void setModified(bool modified);

    // --- Edit history ---
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    void clearUndo();
    // Brackets edits so that one Undo undoes them all; nests.
    void beginUndoStep();
    void endUndoStep();

    // --- Clipboard and selection ---
    void copy();
    void cut();
    void paste();
    void deleteSelection();
    void selectAll();
    bool hasSelection() const;

    // --- Search ---
    struct SearchOptions
    {
        QString findText;
        QString replaceText;
        bool caseSensitive = false;
        bool wholeWords = false;
        bool forward = true;
        bool selectionOnly = false;   // scope: selection, else whole text
        bool fromCaret = true;        // origin: caret, else entire scope
        bool promptOnReplace = false;
        bool replaceAll = false;
    };
    SearchOptions &searchOptions() { return m_search; }
    bool find();     // with the current options; selects the match
    int replace();   // with the current options; returns replacements made
    bool findNext(); // repeats the last search
    // The control's own dialogs; OK runs the operation.
    void findDialog();
    void replaceDialog();
    void gotoLineDialog();

    // --- Navigation ---
    void start();   // caret to the first line
    void end();     // caret to the last line
    void newLine(); // line break at the caret, as the Enter key

    // --- Printing: header title on every page; false when cancelled or failed ---
    bool print(const QString &title, QPrinter &printer);

    // --- Options ---
    void setGutter(bool shown);
    void setLineNumbers(bool shown);
    bool lineNumbers() const;
    void setLexer(QsciLexer *lexer); // nullptr: no colouring
    void setBackground(const QColor &c);
    void setSelectionColours(const QColor &text, const QColor &background);
    void setSearchMatchColour(const QColor &c);
    void setFont(const QFont &font);
    QFont font() const;

    // Toggles the mark of that name on the caret line; only "Breakpoint" exists.
    void toggleMark(const QString &name);
    bool hasMark(int line, const QString &name) const;

signals:
    // After a change of the text, from the event loop: once for a burst of edits.
    void changed();

private:
    void onModified();
    void postChanged();
    void caretMoved(QsciScintilla *view);
    long farFromRoom(QsciScintilla *view) const; // the caret position, or -1 when near
    void moveRoomToCaret(QsciScintilla *view);
    long docLength() const;
    bool endsWithLineEnd() const;

    QsciScintilla *m_view;
    QsciScintilla *m_dup;
    bool m_modified = false;
    int m_loading = 0;
    bool m_changePending = false; // suppresses the modified flag while the program replaces the text
    SearchOptions m_search;
    bool m_haveSearched = false;
    int m_undoDepth = 0;      // open undo steps of the program
    int m_movingRoom = 0;     // inside moveRoomToCaret: not an edit
    bool m_roomMovePending = false;
};

} // namespace pelvane
