/*
 * Ties a drawing document to its view and runs numbered commands on the pair. Tool-bar buttons
 * other than Pan pass their number to execute, which handles exports, printing, zooming,
 * properties and erasing itself and hands the remaining numbers to draw. There a command becomes a
 * point count and a function: the view gathers the clicks, then the function adds the entity to
 * the document. The export methods throw FileError, which execute turns into a message box, while
 * print and fileLoad report their own failures. The file dialogs share one remembered folder.
 */
#include "platform/cad/cadkit.h"

#include "platform/app/textfile.h"
#include "platform/cad/cadicons.h"
#include "platform/cad/dxfio.h"
#include "platform/cad/hpglexport.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace pelvane::cad {

// m_doc is declared before m_view, so the document is already built when the view receives its
// address. The view is created with parent as its Qt parent; the kit never deletes it.
DrawingKit::DrawingKit(QWidget *parent) : QObject(parent), m_view(new DrawingView(&m_doc, parent)) {}

// Serves as button text, tool tip and dialog title alike. An unknown number gives an empty string,
// not an error.
QString DrawingKit::commandName(int command)
{
    switch (command) {
    case Cmd::ExportDxf: return tr("Export DXF");
    case Cmd::ExportHpgl: return tr("Export HPGL");
    case Cmd::ExportRaster: return tr("Export Raster Image");
    case Cmd::Print: return tr("Print");
    case Cmd::ZoomExtents: return tr("Zoom Extents");
    case Cmd::ZoomWindow: return tr("Zoom Window");
    case Cmd::ZoomPrevious: return tr("Zoom Previous");
    case Cmd::ZoomIn: return tr("Zoom In");
    case Cmd::ZoomOut: return tr("Zoom Out");
    case Cmd::Pan: return tr("Pan");
    case Cmd::EntityProperties: return tr("Entity Properties");
    case Cmd::Erase: return tr("Erase");
    case Cmd::DocumentProperties: return tr("Drawing Properties");
    case Cmd::DrawPoint: return tr("Point");
    case Cmd::DrawLine: return tr("Line");
    case Cmd::DrawPolyline: return tr("Polyline");
    case Cmd::DrawPolygon: return tr("Polygon");
    case Cmd::DrawCircle: return tr("Circle: Centre, Radius");
    case Cmd::DrawArcStartEnd: return tr("Arc: Start, End, Radial");
    case Cmd::DrawCircle3P: return tr("Circle: 3 Points");
    case Cmd::DrawArcCentre: return tr("Arc: Centre, Radius, Angles");
    case Cmd::DrawArc3P: return tr("Arc: 3 Points");
    case Cmd::DrawRectangle: return tr("Rectangle");
    case Cmd::DrawText: return tr("Text");
    default: return QString();
    }
}

// Each action captures its own command number, so one list may mix commands in any order; 0 is
// taken out first because it stands for a separator.
QToolBar *DrawingKit::createToolBar(const std::vector<int> &commands, QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 24));
    for (int c : commands) {
        if (c == 0) {
            bar->addSeparator();
            continue;
        }
        QAction *a = bar->addAction(commandIcon(c), commandName(c));
        a->setToolTip(commandName(c));
        a->setData(c);
        // Pan is a lasting state, so its button is checkable and sets the mode from the checked
        // state. It bypasses execute, whose Pan case flips the current mode instead of taking a
        // wanted one.
        if (c == Cmd::Pan) {
            a->setCheckable(true);
            connect(a, &QAction::toggled, this, [this](bool on) {
                m_view->setMode(on ? DrawingView::Mode::Pan : DrawingView::Mode::Pick);
            });
        } else {
            connect(a, &QAction::triggered, this, [this, c] { execute(c); });
        }
    }
    return bar;
}

QStatusBar *DrawingKit::createStatusBar(QWidget *parent)
{
    auto *bar = new QStatusBar(parent);
    m_position = new QLabel(bar);
    m_position->setMinimumWidth(220);
    bar->addWidget(m_position);
    // The label is the connection's context object, so Qt drops the connection when the label is
    // destroyed. Coordinates get four decimals: 12.5 and -3 show as "X 12.5000  Y -3.0000".
    connect(m_view, &DrawingView::cursorMoved, m_position, [this](double x, double y) {
        m_position->setText(QStringLiteral("X %1  Y %2").arg(QString::number(x, 'f', 4), QString::number(y, 'f', 4)));
    });
    return bar;
}

// The named codes are negative and matched exactly, which leaves the positive range for factors:
// 2.0 doubles the scale, 0.5 halves it. Zero and any other negative value do nothing.
void DrawingKit::zoom(double code)
{
    if (code == ZoomCode::Extents)
        m_view->zoomExtents();
    else if (code == ZoomCode::In)
        m_view->zoomIn();
    else if (code == ZoomCode::Out)
        m_view->zoomOut();
    else if (code == ZoomCode::Previous)
        m_view->zoomPrevious();
    else if (code == ZoomCode::Page)
        m_view->zoomPage();
    else if (code > 0)
        m_view->zoomBy(code);
}

void DrawingKit::report(const QString &text) { QMessageBox::warning(m_view->window(), tr("Drawing"), text); }

// Returns an empty string when the user cancels, which callers take as "do nothing". The default
// suffix is added only to a name typed without one, so "plan" becomes "plan.dxf" in a DXF export.
QString DrawingKit::askSavePath(const QString &title, const QString &filter, const QString &suffix)
{
    QFileDialog dlg(m_view->window(), title, m_lastFolder, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(suffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    const QString path = dlg.selectedFiles().constFirst();
    m_lastFolder = QFileInfo(path).absolutePath();
    return path;
}

// The result tells whether the number is known, not whether the work succeeded: a cancelled dialog
// or a failed export still returns true. False can come only from draw.
bool DrawingKit::execute(int command)
{
    // Runs an export at once and shows a FileError as a message; other exception types pass
    // through. The callers' lambdas may capture path by reference because fn has finished before
    // guarded returns.
    auto guarded = [this](const std::function<void()> &fn) {
        try {
            fn();
        } catch (const FileError &e) {
            report(QString::fromLocal8Bit(e.what()));
        }
    };
    switch (command) {
    case Cmd::ExportDxf: {
        const QString path = askSavePath(tr("Export DXF"), tr("DXF files (*.dxf)"), QStringLiteral("dxf"));
        if (!path.isEmpty()) guarded([&] { exportDxf(path); });
        return true;
    }
    case Cmd::ExportHpgl: {
        const QString path = askSavePath(tr("Export HPGL"), tr("HPGL files (*.plt *.hpgl)"), QStringLiteral("plt"));
        if (!path.isEmpty()) guarded([&] { exportHpgl(path); });
        return true;
    }
    case Cmd::ExportRaster: {
        const QString path = askSavePath(tr("Export Raster Image"), tr("PNG images (*.png);;BMP images (*.bmp);;JPEG images (*.jpg)"),
                                         QStringLiteral("png"));
        if (!path.isEmpty()) guarded([&] { exportRaster(path); });
        return true;
    }
    case Cmd::Print: {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dlg(&printer, m_view->window());
        if (dlg.exec() == QDialog::Accepted) print(printer);
        return true;
    }
    case Cmd::ZoomExtents: zoom(ZoomCode::Extents); return true;
    case Cmd::ZoomWindow: m_view->setMode(DrawingView::Mode::ZoomWindow); return true;
    case Cmd::ZoomPrevious: zoom(ZoomCode::Previous); return true;
    case Cmd::ZoomIn: zoom(ZoomCode::In); return true;
    case Cmd::ZoomOut: zoom(ZoomCode::Out); return true;
    case Cmd::Pan:
        // Any mode other than Pan, zoom-window included, switches to Pan; a second call goes back
        // to picking.
        m_view->setMode(m_view->mode() == DrawingView::Mode::Pan ? DrawingView::Mode::Pick : DrawingView::Mode::Pan);
        return true;
    case Cmd::EntityProperties: {
        const int e = m_doc.picked();
        // The pick may be absent or erased, so it is checked before it is used as an entity index
        // below. The colour is padded to six hex digits: 255 is shown as #0000FF.
        if (!m_doc.isLive(e)) {
            QMessageBox::information(m_view->window(), commandName(command), tr("No entity is picked."));
            return true;
        }
        const Box b = m_doc.entityBox(e);
        QMessageBox::information(m_view->window(), commandName(command),
                                 tr("Entity %1, type %2, layer \"%3\", colour #%4\nfrom (%5, %6) to (%7, %8)")
                                     .arg(e)
                                     .arg(m_doc.getInt(Prop::Type, e))
                                     .arg(QString::fromStdString(m_doc.layers()[m_doc.entity(e).layer].name))
                                     .arg(QString::number(m_doc.getInt(Prop::Colour, e), 16).rightJustified(6, '0').toUpper())
                                     .arg(b.minX).arg(b.minY).arg(b.maxX).arg(b.maxY));
        return true;
    }
    case Cmd::Erase:
        // Erasing sets a flag and leaves the entity in its place, so the indexes of the others do
        // not shift. Rendering and printing skip flagged entities.
        if (m_doc.isLive(m_doc.picked())) m_doc.putInt(Prop::Erased, m_doc.picked(), 1);
        update();
        return true;
    case Cmd::DocumentProperties: {
        // With nothing to measure the box is empty and its limits mean nothing, so zeros are shown
        // for all four.
        const Box b = m_doc.extents();
        QMessageBox::information(m_view->window(), commandName(command),
                                 tr("%1 entities on %2 layers\nextents (%3, %4) to (%5, %6)")
                                     .arg(m_doc.count())
                                     .arg(m_doc.layers().size())
                                     .arg(b.empty() ? 0 : b.minX).arg(b.empty() ? 0 : b.minY)
                                     .arg(b.empty() ? 0 : b.maxX).arg(b.empty() ? 0 : b.maxY));
        return true;
    }
    default: return draw(command);
    }
}

// Each case sets how many points to collect and what to make of them; nothing is added to the
// document until the points are there. Known commands return true even on a read-only document,
// where they add nothing.
bool DrawingKit::draw(int command)
{
    using Points = std::vector<Vec2>;
    int count = 0;
    std::function<void(const Points &)> make;
    Document &d = m_doc;
    switch (command) {
    case Cmd::DrawPoint: count = 1; make = [&d](const Points &p) { d.addPoint(p[0].x, p[0].y); }; break;
    case Cmd::DrawLine: count = 2; make = [&d](const Points &p) { d.addLine(p[0].x, p[0].y, p[1].x, p[1].y); }; break;
    case Cmd::DrawPolyline:
    case Cmd::DrawPolygon: {
        // -1 means no fixed number: the user ends the list of points. The polygon differs from the
        // polyline only in the closed flag.
        count = -1;
        const bool closed = command == Cmd::DrawPolygon;
        make = [&d, closed](const Points &p) {
            std::vector<PolyVertex> v;
            for (const Vec2 &q : p) v.push_back({q.x, q.y, 0});
            d.addPolyline(v, closed);
        };
        break;
    }
    case Cmd::DrawCircle:
        count = 2;
        // The second click only sets the radius: centre (1, 1) and a click at (4, 5) give 5.
        make = [&d](const Points &p) { d.addCircle(p[0].x, p[0].y, std::hypot(p[1].x - p[0].x, p[1].y - p[0].y)); };
        break;
    case Cmd::DrawCircle3P:
        count = 3;
        make = [&d](const Points &p) {
            ArcGeometry a;
            // Three points in a line, or otherwise not on a proper circle, add nothing.
            if (arcThroughThreePoints(p[0], p[1], p[2], a) == ThreePointKind::Arc) d.addCircle(a.cx, a.cy, a.r);
        };
        break;
    case Cmd::DrawArcStartEnd:
        count = 3;
        // The clicks come as start, end, point on the arc, but addArc3P wants the point on the arc
        // in the middle, so the last two are swapped. DrawArc3P below already clicks in that
        // order.
        make = [&d](const Points &p) { d.addArc3P(p[0].x, p[0].y, p[2].x, p[2].y, p[1].x, p[1].y); };
        break;
    case Cmd::DrawArc3P:
        count = 3;
        make = [&d](const Points &p) { d.addArc3P(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); };
        break;
    case Cmd::DrawArcCentre:
        count = 3;
        // The third click gives only a direction, not a distance. Centre (0, 0), start (10, 0) and
        // a last click at (0, 3) give radius 10 and a quarter turn, so the arc ends at (0, 10). A
        // zero radius or sweep adds nothing.
        make = [&d](const Points &p) {
            ArcGeometry a;
            a.cx = p[0].x, a.cy = p[0].y, a.r = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y);
            a.start = std::atan2(p[1].y - p[0].y, p[1].x - p[0].x);
            a.sweep = normalAngle(std::atan2(p[2].y - p[0].y, p[2].x - p[0].x) - a.start);
            if (a.r > 0 && a.sweep > 0) d.addArc(a);
        };
        break;
    case Cmd::DrawRectangle:
        count = 2;
        // Two opposite corners in any order will do: (0, 0) and (4, 3) give (0, 0), (4, 0), (4,
        // 3), (0, 3), and the closed flag adds the last side.
        make = [&d](const Points &p) {
            d.addPolyline({{p[0].x, p[0].y, 0}, {p[1].x, p[0].y, 0}, {p[1].x, p[1].y, 0}, {p[0].x, p[1].y, 0}}, true);
        };
        break;
    case Cmd::DrawText: {
        // Tested here as well as after the switch, so that nobody is asked for a text that could
        // not be placed.
        if (d.getDouble(DocProp::ReadOnly, 0) != 0) return true;
        bool ok = false;
        const QString text = QInputDialog::getText(m_view->window(), commandName(command), tr("Text:"), QLineEdit::Normal, QString(), &ok);
        if (!ok || text.isEmpty()) return true;
        // A twentieth of the view's height, turned into drawing units: 600 pixels at 2 pixels a
        // unit give 15. It is fixed now, so zooming before the click does not change it.
        const double height = m_view->height() / 20.0 / m_view->transform().scale;
        count = 1;
        // Held as Latin-1 because the renderer's drawText decodes stored texts with fromLatin1.
        const std::string latin = text.toLatin1().toStdString();
        make = [&d, latin, height](const Points &p) { d.addText(p[0].x, p[0].y, height, 0, latin); };
        break;
    }
    default: return false;
    }
    if (d.getDouble(DocProp::ReadOnly, 0) != 0) return true; // a plot is only viewed
    // make is captured by copy, so the callback does not depend on this function's locals after it
    // returns.
    m_view->collectPoints(count, [this, make](const Points &p) {
        make(p);
        update();
    });
    return true;
}

// Only a file chosen in the dialog changes the remembered folder; a path passed in does not.
// Cancelling returns false without a message, and a failed load returns before the view is
// touched.
bool DrawingKit::fileLoad(const QString &given)
{
    QString path = given;
    if (path.isEmpty()) {
        path = QFileDialog::getOpenFileName(m_view->window(), tr("Open Drawing"), m_lastFolder, tr("DXF files (*.dxf *.DXF);;All files (*)"));
        if (path.isEmpty()) return false;
        m_lastFolder = QFileInfo(path).absolutePath();
    }
    QString error;
    if (!loadDxf(path, m_doc, error)) {
        report(error);
        return false;
    }
    update();
    m_view->zoomExtents();
    return true;
}

void DrawingKit::update() { m_view->update(); }
void DrawingKit::redraw() { m_view->repaint(); }

// Index -1 stands for no pick. The entities themselves are kept.
void DrawingKit::reset()
{
    m_view->setMode(DrawingView::Mode::Pick);
    m_doc.select(-1);
    m_view->update();
}

void DrawingKit::setFocus() { m_view->setFocus(); }

bool DrawingKit::undo()
{
    // False means the document had nothing to undo; the view is refreshed either way.
    const bool done = m_doc.undo();
    m_view->update();
    return done;
}

bool DrawingKit::redo()
{
    const bool done = m_doc.redo();
    m_view->update();
    return done;
}

// Exceptions are not caught here, so code calling the exports directly must handle FileError; only
// execute does it for its own calls.
void DrawingKit::exportDxf(const QString &path) { saveDxf(path, m_doc); }
void DrawingKit::exportHpgl(const QString &path) { saveHpgl(path, m_doc); }

void DrawingKit::exportRaster(const QString &path, QSize size)
{
    // The default QSize() is invalid and selects the view's own size, raised to at least 1 by 1 so
    // the image is never empty.
    if (!size.isValid() || size.isEmpty()) size = m_view->size().expandedTo(QSize(1, 1));
    const QImage image = m_view->renderImage(size);
    // The suffix decides the format: "plan.JPG" is written as jpg, a name without a suffix as png.
    // A suffix Qt cannot write makes write fail and so ends in the FileError below.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QImageWriter writer(path, format.isEmpty() ? QByteArray("png") : format);
    if (!writer.write(image)) throw FileError(QStringLiteral("Could not write %1: %2").arg(path, writer.errorString()).toStdString());
}

void DrawingKit::print(QPrinter &printer)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        report(tr("The printer could not be started."));
        return;
    }
    // The printable area in device pixels at the printer's resolution. Only its width and height
    // are used, since the painter's origin already lies at its corner.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // The tighter side sets the scale, less a 5 percent margin: 200 by 100 units on 4000 by 6000
    // pixels give min(20, 60) * 0.95 = 19 pixels a unit. The view's current zoom plays no part.
    const ViewTransform v = ViewTransform::fit(m_doc.extents(), page.width(), page.height());
    paintDocument(painter, m_doc, v, true);
    painter.end();
}

} // namespace pelvane::cad
