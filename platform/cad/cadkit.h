#pragma once
// The drawing kit of one window: a document, its drawing view, tool bars of
// numbered commands, a status bar with the cursor position, file loading,
// exports (DXF, HPGL, raster image) and printing.
#include "platform/cad/caddocument.h"
#include "platform/cad/cadview.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <vector>

class QPrinter;
class QStatusBar;
class QToolBar;
class QLabel;

namespace pelvane::cad {

// Kit commands, run by DrawingKit::execute and offered as tool-bar buttons.
namespace Cmd {
constexpr int ExportDxf = 17021;          // save dialog, then the drawing as DXF
constexpr int ExportHpgl = 17022;         // save dialog, then the drawing as HPGL
constexpr int ExportRaster = 17024;       // save dialog, then the view as PNG, BMP or JPEG
constexpr int Print = 17031;              // print dialog, then the drawing fitted to the page
constexpr int ZoomExtents = 17051;        // the whole drawing
constexpr int ZoomWindow = 17052;         // drag a window to zoom to
constexpr int ZoomPrevious = 17053;       // back to the view before the last zoom
constexpr int ZoomIn = 17055;             // twice the scale
constexpr int ZoomOut = 17056;            // half the scale
// Drawing: clicks in the view give the points (refused while DocProp::ReadOnly is 1).
constexpr int DrawPoint = 17110;          // one click
constexpr int DrawLine = 17120;           // start, end
constexpr int DrawPolyline = 17130;       // points until a right click or Enter
constexpr int DrawPolygon = 17131;        // the same, closed
constexpr int DrawCircle = 17140;         // centre, a point on the circle
constexpr int DrawArcStartEnd = 17142;    // start, end, a point on the arc
constexpr int DrawCircle3P = 17143;       // three points on the circle
constexpr int DrawArcCentre = 17150;      // centre, start, end (counter-clockwise)
constexpr int DrawArc3P = 17154;          // start, a point on the arc, end
constexpr int DrawRectangle = 17180;      // two corners
constexpr int DrawText = 17260;           // asks for the text, then its place
constexpr int EntityProperties = 17401;   // shows the picked entity's properties
constexpr int Erase = 17407;              // erases the picked entity
constexpr int DocumentProperties = 17466; // shows the drawing's size, layers and entity count
constexpr int Pan = 18171;                // drag the view with the left button (toggles)
} // namespace Cmd

// Zoom codes of DrawingKit::zoom; a positive code multiplies the scale.
namespace ZoomCode {
constexpr double Extents = -1.0;
constexpr double In = -2.0;
constexpr double Out = -3.0;
constexpr double Previous = -4.0;
constexpr double Page = -8.0;
} // namespace ZoomCode

class DrawingKit : public QObject
{
    Q_OBJECT
public:
    explicit DrawingKit(QWidget *parent);

    Document &document() { return m_doc; }
    DrawingView *view() const { return m_view; }

    // A tool bar with a button for each command (0: a separator).
    QToolBar *createToolBar(const std::vector<int> &commands, QWidget *parent);
    // A status bar showing the cursor position in drawing units.
    QStatusBar *createStatusBar(QWidget *parent);

    // Runs a kit command with its dialogs; false for a number the kit has not.
    bool execute(int command);
    static QString commandName(int command);

    void zoom(double code);
    // Loads a DXF drawing; an empty path asks for the file. A failure shows a
    // message and leaves the drawing as it was.
    bool fileLoad(const QString &path);

    void update();     // view rebuilt after changes
    void redraw();     // repaint
    void reset();      // leaves any zoom-window or pan mode, drops the pick
    void setFocus();
    bool undo();
    bool redo();

    // The exports without dialogs; they throw pelvane::FileError.
    void exportDxf(const QString &path);
    void exportHpgl(const QString &path);
    void exportRaster(const QString &path, QSize size = QSize());
    // Prints the whole drawing fitted to the page, white drawn black.
    void print(QPrinter &printer);

private:
    bool draw(int command);
    QString askSavePath(const QString &title, const QString &filter, const QString &suffix);
    void report(const QString &text);

    Document m_doc;
    DrawingView *m_view;
    QLabel *m_position = nullptr;
    QString m_lastFolder;
};

} // namespace pelvane::cad
