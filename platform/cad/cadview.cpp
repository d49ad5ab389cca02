/*
 * Turns mouse, wheel and key input into changes of one view transform, into picks or into a list
 * of points, and paints the document through a kept frame. The input handlers change the state and
 * ask for an update; the paint handler then brings the grid index up to date and redraws the frame
 * fully, in strips or not at all. Page outline, axes, grid dots and drag lines go on top of the
 * frame at each paint and never into it, so it can be reused while they change.
 */
#include "platform/cad/cadview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace pelvane::cad {

namespace {
// Grid spacing: a power of ten that leaves at least 10 pixels between dots; the
// snap uses the same grid.
double gridStep(double scale) { return std::pow(10.0, std::ceil(std::log10(10 / scale))); }
} // namespace

// The document pointer is kept but not owned, so the document must outlive the view.
DrawingView::DrawingView(Document *doc, QWidget *parent) : QWidget(parent), m_doc(doc)
{
    // Moves must arrive with no button held, for the cursor signal and the rubber band.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The frame covers the whole widget at each paint, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
    // A usable transform until the first paint; m_fitted stays false, so that paint replaces it
    // with a fit to the extents.
    m_view = ViewTransform::fit(Box{}, 400, 300);
}

void DrawingView::setTransform(const ViewTransform &v)
{
    m_view = v;
    // Without this the first paint would replace the given view with a fit to the extents.
    m_fitted = true;
    update();
}

void DrawingView::pushHistory()
{
    m_history.push_back(m_view);
    // At most 50 views are kept; the oldest goes first.
    if (m_history.size() > 50) m_history.erase(m_history.begin());
}

void DrawingView::zoomToBox(const Box &world)
{
    pushHistory();
    m_view = ViewTransform::fit(world, width(), height());
    m_fitted = true;
    update();
}

void DrawingView::zoomExtents() { zoomToBox(m_doc->extents()); }

void DrawingView::zoomPage()
{
    Box page;
    page.add(0, 0);
    page.add(m_doc->getDouble(DocProp::PageWidth, 0), m_doc->getDouble(DocProp::PageHeight, 0));
    zoomToBox(page);
}

void DrawingView::zoomBy(double factor)
{
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!(factor > 0)) return;
    pushHistory();
    // The centre has to be read before the scale changes, since both conversions depend on it.
    const double cx = m_view.wx(width() / 2.0), cy = m_view.wy(height() / 2.0);
    m_view.scale = std::clamp(m_view.scale * factor, 1e-12, 1e12);
    m_view.centreOn(cx, cy, width(), height());
    update();
}

void DrawingView::zoomPrevious()
{
    if (m_history.empty()) return;
    m_view = m_history.back();
    m_history.pop_back();
    update();
}

void DrawingView::panBy(double dx, double dy)
{
    // The drawing follows the pointer: at scale 2, a move of 10 pixels to the right lowers left by
    // 5 units. The sign for top is the opposite because world Y points up.
    m_view.left -= dx / m_view.scale;
    m_view.top += dy / m_view.scale;
    update();
}

void DrawingView::collectPoints(int count, PointsDone done)
{
    m_collected.clear();
    m_collectCount = count;
    m_collectDone = std::move(done);
    setMode(Mode::Collect);
}

Vec2 DrawingView::worldPoint(QPoint pos) const
{
    Vec2 p{m_view.wx(pos.x()), m_view.wy(pos.y())};
    if (m_doc->getDouble(DocProp::GridSnap, 0) != 0) {
        // At scale 3, 10 / 3 is 3.33 and the next power of ten is 10, so x = 47 snaps to 50.
        const double step = gridStep(m_view.scale);
        p.x = std::round(p.x / step) * step;
        p.y = std::round(p.y / step) * step;
    }
    // Runs after the snap, so the coordinate taken from the last point stays exactly equal to it.
    // From (0, 0), a point at (30, 20) becomes (30, 0); a tie goes to horizontal.
    if (m_doc->getDouble(DocProp::OrthoMode, 0) != 0 && !m_collected.empty()) {
        const Vec2 &last = m_collected.back();
        if (std::fabs(p.x - last.x) >= std::fabs(p.y - last.y))
            p.y = last.y;
        else
            p.x = last.x;
    }
    return p;
}

void DrawingView::finishCollect(bool accept)
{
    // Callback and points move to locals first, because setMode drops a callback still held.
    // Calling it last, with the state already reset, lets it start another collectPoints.
    PointsDone done = std::move(m_collectDone);
    std::vector<Vec2> points = std::move(m_collected);
    m_collectDone = nullptr;
    m_collected.clear();
    setMode(Mode::Pick);
    update();
    if (accept && done) done(points);
}

void DrawingView::keyPressEvent(QKeyEvent *e)
{
    if (m_mode == Mode::Collect && (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        // Enter accepts only open-ended input with two or more points; with a fixed count it
        // cancels, as Escape does.
        finishCollect(e->key() != Qt::Key_Escape && m_collectCount < 0 && m_collected.size() >= 2);
        return;
    }
    if (e->key() == Qt::Key_Escape && m_mode != Mode::Pick) {
        setMode(Mode::Pick);
        update();
        return;
    }
    QWidget::keyPressEvent(e);
}

void DrawingView::setMode(Mode m)
{
    m_mode = m;
    // finishCollect has emptied the callback before it comes here, so this applies only when the
    // mode changes in the middle of the input; the callback is then dropped without being called.
    if (m != Mode::Collect && m_collectDone) {
        m_collectDone = nullptr; // another mode cancels the point input
        m_collected.clear();
    }
    setCursor(m == Mode::Pick ? Qt::ArrowCursor : (m == Mode::Pan ? Qt::OpenHandCursor : Qt::CrossCursor));
}

int DrawingView::pickAt(QPoint pos)
{
    const double x = m_view.wx(pos.x()), y = m_view.wy(pos.y());
    // The tolerance is in pixels, so it shrinks in world units as the view zooms in: 0.5 units at
    // scale 10.
    const int hit = m_doc->nearest(x, y, PickTolerance / m_view.scale);
    if (hit >= 0) m_doc->pick(hit);
    update();
    return hit;
}

void DrawingView::refreshIndex() const
{
    if (m_index.revision() != m_doc->geometryRevision()) m_index.build(*m_doc);
}

QImage DrawingView::renderImage(QSize size) const
{
    refreshIndex();
    QImage image(size, QImage::Format_RGB32);
    renderRaster(*m_doc, m_index, m_view, image, &m_buffers);
    return image;
}

void DrawingView::drawOverlays(QPainter &p) const
{
    if (m_doc->getDouble(DocProp::PageShown, 0) != 0) {
        p.setPen(QColor(128, 128, 128));
        const double w = m_doc->getDouble(DocProp::PageWidth, 0), h = m_doc->getDouble(DocProp::PageHeight, 0);
        p.drawRect(QRectF(QPointF(m_view.px(0), m_view.py(h)), QPointF(m_view.px(w), m_view.py(0))));
    }
    if (m_doc->getDouble(DocProp::AxesShown, 0) != 0) {
        p.setPen(QColor(96, 96, 96));
        p.drawLine(QPointF(m_view.px(0), 0), QPointF(m_view.px(0), height()));
        p.drawLine(QPointF(0, m_view.py(0)), QPointF(width(), m_view.py(0)));
    }
    if (m_doc->getDouble(DocProp::GridShown, 0) != 0) {
        const double step = gridStep(m_view.scale);
        p.setPen(QColor(80, 80, 80));
        // The first grid multiples inside the left and top edges: with step 10 and a left edge at
        // -23, x starts at -20. Rows then go down the screen, which is towards smaller y.
        const double x0 = std::ceil(m_view.wx(0) / step) * step, y0 = std::floor(m_view.wy(0) / step) * step;
        for (double x = x0; m_view.px(x) < width(); x += step)
            for (double y = y0; m_view.py(y) < height(); y -= step) p.drawPoint(QPointF(m_view.px(x), m_view.py(y)));
    }
    if (m_mode == Mode::Collect && !m_collected.empty()) {
        // The points given so far, and a rubber band to the cursor.
        p.setPen(QPen(Qt::yellow, 0, Qt::DashLine));
        QPointF last;
        for (size_t i = 0; i < m_collected.size(); ++i) {
            const QPointF q(m_view.px(m_collected[i].x), m_view.py(m_collected[i].y));
            if (i > 0) p.drawLine(last, q);
            last = q;
        }
        p.drawLine(last, QPointF(m_dragNow));
    }
    if (m_dragging && m_mode == Mode::ZoomWindow) {
        p.setPen(QPen(Qt::white, 0, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(m_dragStart, m_dragNow).normalized());
    }
}

void DrawingView::paintEvent(QPaintEvent *)
{
    if (!m_fitted) {
        m_view = ViewTransform::fit(m_doc->extents(), width(), height());
        m_fitted = true;
    }
    refreshIndex();
    // The frame is drawn again only when the drawing, the view or the size changed.
    const bool sameScale = m_frame.size() == size() && m_frameGeometry == m_doc->geometryRevision() &&
                           m_frameStyle == m_doc->styleRevision() && m_frameView.scale == m_view.scale;
    const bool same = sameScale && m_frameView.left == m_view.left && m_frameView.top == m_view.top;
    if (!same) {
        // A pan by whole pixels moves the old frame and draws only the strips it uncovers.
        const double dx = (m_frameView.left - m_view.left) * m_view.scale, dy = (m_view.top - m_frameView.top) * m_view.scale;
        // Positive values move the old picture right and down. The small tolerance absorbs
        // rounding in left and top; a shift of half the widget or more, or a selected entity,
        // leads to a full redraw.
        const int ix = int(std::lround(dx)), iy = int(std::lround(dy));
        const bool shifted = sameScale && std::fabs(dx - ix) < 1e-6 && std::fabs(dy - iy) < 1e-6 && std::abs(ix) < width() / 2 &&
                             std::abs(iy) < height() / 2 && m_doc->selected() < 0;
        if (shifted) {
            // The source must be a separate image, as the painter overwrites pixels it would still
            // have to read.
            const QImage old = m_frame.copy();
            {
                // The painter sits in its own block so that it has ended before the strips are
                // drawn into the same image.
                QPainter shift(&m_frame);
                shift.drawImage(ix, iy, old);
            }
            const int w = width(), h = height();
            // A move of 10 pixels right uncovers columns 0 to 9, a move left the same number at
            // the right edge. On a diagonal move the two strips share a corner, which is drawn
            // twice with the same result.
            if (ix > 0) renderRasterRegion(*m_doc, m_index, m_view, m_frame, QRect(0, 0, ix, h), &m_buffers);
            if (ix < 0) renderRasterRegion(*m_doc, m_index, m_view, m_frame, QRect(w + ix, 0, -ix, h), &m_buffers);
            if (iy > 0) renderRasterRegion(*m_doc, m_index, m_view, m_frame, QRect(0, 0, w, iy), &m_buffers);
            if (iy < 0) renderRasterRegion(*m_doc, m_index, m_view, m_frame, QRect(0, h + iy, w, -iy), &m_buffers);
        } else {
            if (m_frame.size() != size()) m_frame = QImage(size(), QImage::Format_RGB32);
            renderRaster(*m_doc, m_index, m_view, m_frame, &m_buffers);
        }
        m_frameGeometry = m_doc->geometryRevision();
        m_frameStyle = m_doc->styleRevision();
        m_frameView = m_view;
    }
    QPainter p(this);
    p.drawImage(0, 0, m_frame);
    drawOverlays(p);
}

void DrawingView::resizeEvent(QResizeEvent *e)
{
    // Keep the centre of the view where it was.
    const QSize old = e->oldSize();
    // The first resize event carries an invalid old size. Later ones keep the scale: at scale 1
    // and left 0, growing from 400 to 600 pixels wide keeps x = 200 central and makes left -100.
    if (old.isValid() && m_fitted) {
        m_view.centreOn(m_view.wx(old.width() / 2.0), m_view.wy(old.height() / 2.0), width(), height());
    }
    QWidget::resizeEvent(e);
}

void DrawingView::mousePressEvent(QMouseEvent *e)
{
    setFocus();
    // Tested before the modes, so the middle button also pans during point input without ending
    // it.
    if (e->button() == Qt::MiddleButton || (e->button() == Qt::LeftButton && m_mode == Mode::Pan)) {
        m_panning = true;
        m_dragStart = m_dragNow = e->position().toPoint();
        return;
    }
    if (m_mode == Mode::Collect) {
        if (e->button() == Qt::RightButton) {
            finishCollect(m_collectCount < 0 && m_collected.size() >= 2);
        } else if (e->button() == Qt::LeftButton) {
            m_collected.push_back(worldPoint(e->position().toPoint()));
            // An open-ended count of -1 never ends here, only by right click or a key.
            if (m_collectCount > 0 && int(m_collected.size()) >= m_collectCount) finishCollect(true);
            else update();
        }
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    if (m_mode == Mode::ZoomWindow) {
        m_dragging = true;
        m_dragStart = m_dragNow = e->position().toPoint();
        return;
    }
    pickAt(e->position().toPoint());
}

void DrawingView::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    emit cursorMoved(m_view.wx(pos.x()), m_view.wy(pos.y()));
    if (m_panning) {
        // Passes the step since the last event, not since the press. Steps are whole pixels, which
        // lets the paint handler shift the old frame.
        panBy(pos.x() - m_dragNow.x(), pos.y() - m_dragNow.y());
        m_dragNow = pos;
    } else if (m_dragging || (m_mode == Mode::Collect && !m_collected.empty())) {
        m_dragNow = pos;
        update();
    }
}

void DrawingView::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_panning) {
        m_panning = false;
        return;
    }
    if (!m_dragging) return;
    m_dragging = false;
    m_dragNow = e->position().toPoint();
    const QRect r = QRect(m_dragStart, m_dragNow).normalized();
    // The zoom window serves for one drag, even if that drag turns out too small.
    setMode(Mode::Pick);
    // Under 3 pixels in either direction counts as a click and leaves view and history alone.
    if (r.width() < 3 || r.height() < 3) {
        update();
        return;
    }
    Box b;
    b.add(m_view.wx(r.left()), m_view.wy(r.bottom()));
    b.add(m_view.wx(r.right()), m_view.wy(r.top()));
    pushHistory();
    m_view = ViewTransform::fit(b, width(), height());
    // Undoes the 5% margin that fit leaves. Left and top depend on the scale, so the view must be
    // centred again afterwards.
    m_view.scale /= 0.95; // the window fills the view
    m_view.centreOn((b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, width(), height());
    update();
}

void DrawingView::wheelEvent(QWheelEvent *e)
{
    // The point under the cursor stays in place.
    const QPointF pos = e->position();
    const double x = m_view.wx(pos.x()), y = m_view.wy(pos.y());
    // One wheel notch of 120 gives 1.2, two give 1.44, and one backwards gives 1 / 1.2.
    const double factor = std::pow(1.2, e->angleDelta().y() / 120.0);
    m_view.scale = std::clamp(m_view.scale * factor, 1e-12, 1e12);
    // Solves the pixel-to-world formula for left with x held fixed: with the cursor at pixel 120
    // over x = 120, going from scale 1 to 1.2 gives left = 120 - 100 = 20.
    m_view.left = x - pos.x() / m_view.scale;
    m_view.top = y + pos.y() / m_view.scale;
    update();
}

} // namespace pelvane::cad
