#pragma once
// The drawing view: shows a document on a black background in world
// coordinates with Y up; zooms, pans, picks the entity nearest to a click.
#include "platform/cad/cadrender.h"

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <vector>

namespace pelvane::cad {

class DrawingView : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Pick, ZoomWindow, Pan, Collect };
    using PointsDone = std::function<void(const std::vector<Vec2> &)>;

    explicit DrawingView(Document *doc, QWidget *parent = nullptr);

    Document *document() const { return m_doc; }
    const ViewTransform &transform() const { return m_view; }
    void setTransform(const ViewTransform &v);

    void zoomExtents();
    void zoomPage();
    void zoomBy(double factor); // > 1 in, < 1 out, about the centre
    void zoomIn() { zoomBy(2); }
    void zoomOut() { zoomBy(0.5); }
    void zoomPrevious();
    void zoomToBox(const Box &world);
    void panBy(double dxPixels, double dyPixels);
    // The next left drag draws the window to zoom to (or, in Pan, drags the view).
    void setMode(Mode m);
    Mode mode() const { return m_mode; }

    // The next clicks give points in drawing units (snapped to the grid and kept
    // horizontal or vertical when the document asks); after count points (count
    // -1: until a right click or Enter, at least two) done gets them. Escape
    // or a right click before that cancels.
    void collectPoints(int count, PointsDone done);

    // Pick tolerance in pixels around a click.
    static constexpr int PickTolerance = 5;
    // Picks at a widget position: the nearest live entity within the tolerance;
    // returns its index or -1 (then no message is sent).
    int pickAt(QPoint pos);

    // The frame as last drawn (for tests and raster export of the view).
    QImage renderImage(QSize size) const;

signals:
    void cursorMoved(double x, double y);

protected:
    void keyPressEvent(QKeyEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void wheelEvent(QWheelEvent *) override;

private:
    void pushHistory();
    void refreshIndex() const;
    void drawOverlays(QPainter &p) const;

    Document *m_doc;
    ViewTransform m_view;
    std::vector<ViewTransform> m_history;
    bool m_fitted = false;
    Mode m_mode = Mode::Pick;
    bool m_dragging = false;
    bool m_panning = false;
    QPoint m_dragStart, m_dragNow;
    int m_collectCount = 0;
    std::vector<Vec2> m_collected;
    PointsDone m_collectDone;
    Vec2 worldPoint(QPoint pos) const;
    void finishCollect(bool accept);
    mutable SpatialIndex m_index;
    mutable RasterBuffers m_buffers;
    mutable QImage m_frame;
    mutable uint64_t m_frameGeometry = 0, m_frameStyle = 0;
    mutable ViewTransform m_frameView;
};

} // namespace pelvane::cad
