#pragma once
#include <Qsci/qscilexercustom.h>
#include <QByteArray>
#include <QFont>

namespace pelvane {

// The G-code colouring parser of the editor: each line gets one colour class
// (lineClass) and each class the colour of its syntax-colour global.
//
// Colouring follows what is shown: a request for a long stretch that has never
// been coloured (a jump to the end of a long program) colours only the lines in
// view and leaves the rest to be asked for when it comes into view. A short
// stretch, and the page-by-page requests of printing, are coloured whole.
class TMParser : public QsciLexerCustom
{
    Q_OBJECT
public:
    explicit TMParser(QObject *parent = nullptr);

    const char *language() const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    QColor defaultPaper(int style) const override;
    void styleText(int start, int end) override;

    // The class of one line (Latin-1 bytes, no line end).
    static int LineClass(const QByteArray &line);
    // The colour the class is drawn in.
    static QColor ClassFont(int classNo);

    // Takes the syntax-colour globals again and repaints (after Apply, Cancel, defaults).
    void refreshColours();
    // The parser's font (the editor font; every class draws in it).
    void setParserFont(const QFont &font);
    QFont parserFont() const { return m_font; }

    // Colours the whole text in one pass (as printing needs it).
    void colourAll();
    // Colours lines first..last (inclusive) of the attached editor.
    void colourLines(int first, int last);

    // Longest stretch, in lines, that a request colours whole.
    static constexpr int kWholeRequestLines = 20000;
    // Lines coloured above the end of a long request, at the least.
    static constexpr int kTailLines = 200;

private:
    QFont m_font;
    QByteArray m_styles; // scratch buffer of style bytes
};

} // namespace pelvane
