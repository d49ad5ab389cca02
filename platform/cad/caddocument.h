#pragma once
// The drawing document of our CAD layer: a flat array of entities with stable
// indexes, numbered properties that callers read and write, layers, undo and
// redo, and a message callback that runs synchronously inside the calls that
// add or pick entities. No window is needed, so plots can be made headless.
#include "platform/cad/cadgeometry.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pelvane::cad {

// Entity type numbers, as read from property Prop::Type.
enum EntityType : int {
    EntPoint = 21,
    EntLine = 22,
    EntPolyline = 23,
    EntCircle = 24,
    EntArc = 25,
    EntText = 26,
};

// Messages passed to the message handler.
enum Message : int {
    MsgEntityAdded = 14,
    MsgEntityPicked = 16,
};

// Entity property numbers (index = the entity).
namespace Prop {
constexpr int Type = 20001;       // EntityType, read only
constexpr int Layer = 20002;      // layer index
constexpr int Colour = 20008;     // RGB with red in the low byte
constexpr int Erased = 20019;     // 1: erased (not drawn, not picked, not exported)
constexpr int LineWeight = 20022; // line weight when printed (0 or 1: thinnest); the screen draws one pixel
constexpr int LineX1 = 20101, LineY1 = 20102, LineX2 = 20103, LineY2 = 20104;
constexpr int PolyCount = 20201, PolyClosed = 20202; // read only
constexpr int CircleX = 20301, CircleY = 20302, CircleR = 20303;
constexpr int ArcX = 20401, ArcY = 20402, ArcR = 20403;
constexpr int ArcStartAngle = 20404, ArcSweep = 20405; // degrees; the sweep is signed
constexpr int ArcStartX = 20441, ArcStartY = 20442, ArcEndX = 20443, ArcEndY = 20444;
constexpr int TextX = 20501, TextY = 20502, TextHeight = 20503, TextAngle = 20504;
constexpr int PointX = 21101, PointY = 21102;
} // namespace Prop

// Document property numbers (index 0).
namespace DocProp {
constexpr int ReadOnly = 26;       // 1: a view of a plot; the drawing and editing commands stay off
constexpr int GridShown = 31;      // 1: the grid is drawn
constexpr int GridSnap = 32;       // 1: picked points snap to the grid
constexpr int OrthoMode = 34;      // 1: drawn lines keep horizontal or vertical
constexpr int AxesShown = 48;      // 1: the origin axes are drawn
constexpr int PageShown = 61;      // 1: the page frame is drawn
constexpr int KeepSelection = 71;  // 1: a picked entity stays selected (highlighted)
constexpr int LastIndex = 123;     // read only: N, so that 0..N reach every entity
constexpr int PageWidth = 201, PageHeight = 202; // page size in drawing units
} // namespace DocProp

constexpr uint32_t White = 0xFFFFFF;

// A colour with red and blue swapped: ours to 0xRRGGBB (DXF true colours, QRgb)
// and back.
constexpr uint32_t swapRedBlue(uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// One entity. Geometry in g[] by type:
//   point: x, y; line: x1, y1, x2, y2; circle: cx, cy, r;
//   arc: cx, cy, r, start angle, signed sweep (radians);
//   polyline: vertices [first, first + count) of Document::vertices();
//   text: x, y, height, angle (radians), string Document::texts()[first].
struct Entity {
    double g[5] = {0, 0, 0, 0, 0};
    uint32_t colour = White;
    uint32_t first = 0;
    uint32_t count = 0;
    uint16_t layer = 0;
    uint8_t type = EntPoint;
    uint8_t erased = 0;
    uint8_t closed = 0;
    uint8_t weight = 1;

    ArcGeometry arc() const { return {g[0], g[1], g[2], g[3], g[4]}; }
};

struct PolyVertex {
    double x = 0, y = 0, bulge = 0;
};

struct Layer {
    std::string name;
    uint32_t colour = White;
};

class Document
{
public:
    // The callback gets the message and the entity index; its result is ignored
    // (callers return 0). It may call back into the document and open dialogs.
    using MessageHandler = std::function<int(int message, int entity)>;

    Document();

    void setMessageHandler(MessageHandler handler) { m_handler = std::move(handler); }

    // Empties the document: entities, layers (back to "0"), undo history.
    void clear();

    // Each adder stores the entity, then calls the handler with MsgEntityAdded
    // and returns the new index. The handler's changes belong to the same undo step.
    int addPoint(double x, double y);
    int addLine(double x1, double y1, double x2, double y2);
    // The arc from the first point through the second to the third; see
    // arcThroughThreePoints for degenerate points (a circle, line or point is added).
    int addArc3P(double x1, double y1, double xm, double ym, double x2, double y2);
    int addCircle(double cx, double cy, double r);
    int addArc(const ArcGeometry &arc);
    int addPolyline(const std::vector<PolyVertex> &vertices, bool closed);
    int addText(double x, double y, double height, double angle, const std::string &text);
    // Adds an entity built by the caller (importers); layer and colour as given.
    int addEntity(Entity e, const std::vector<PolyVertex> *vertices = nullptr, const std::string *text = nullptr);

    int count() const { return int(m_entities.size()); }
    const Entity &entity(int index) const { return m_entities[size_t(index)]; }
    const std::vector<Entity> &entities() const { return m_entities; }
    const std::vector<PolyVertex> &vertices() const { return m_vertices; }
    const std::vector<std::string> &texts() const { return m_texts; }
    bool isLive(int index) const { return index >= 0 && index < count() && !m_entities[size_t(index)].erased; }

    // Numbered properties; an index past the last reads as an erased entity.
    int getInt(int property, int index) const;
    double getDouble(int property, int index) const;
    void putInt(int property, int index, int value);
    void putDouble(int property, int index, double value);

    // Layers; index 0 is layer "0".
    int layerIndex(const std::string &name, uint32_t colour = White);
    const std::vector<Layer> &layers() const { return m_layers; }

    // Undo and redo. Outside a group every change is one step; changes between
    // beginUndoGroup and endUndoGroup (they nest) form one step.
    void beginUndoGroup();
    void endUndoGroup();
    bool undo();
    bool redo();
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    static constexpr size_t MaxUndoSteps = 10000;

    // The live entity nearest to (x, y) by true distance to its geometry, within
    // maxDistance; -1 when none is that close.
    int nearest(double x, double y, double maxDistance) const;
    double distanceTo(int index, double x, double y) const;
    // Makes index the picked entity and calls the handler with MsgEntityPicked.
    void pick(int index);
    int picked() const { return m_picked; }
    // Selection: the picked entity shown highlighted (DocProp::KeepSelection).
    int selected() const { return m_selected; }
    void select(int index) { m_selected = index; ++m_styleRevision; }

    Box entityBox(int index) const;
    Box extents() const;

    // Walks the segments of polyline e in order: line(v, w) for a straight one
    // from vertex v to w, arc(a) for a bulged one.
    template <typename Line, typename Arc> void forEachSegment(const Entity &e, Line &&line, Arc &&arc) const;

    // Bumped by every change of geometry or erasure (views rebuild their index)
    // and of colour or selection (views repaint).
    uint64_t geometryRevision() const { return m_geometryRevision; }
    uint64_t styleRevision() const { return m_styleRevision; }

private:
    struct UndoStep {
        uint32_t addedFrom = 0, addedTo = 0;              // entities added in this step
        std::vector<std::pair<uint32_t, Entity>> changed; // entity before its first change
        std::vector<Entity> redoAdded;                    // filled by undo
        std::vector<std::pair<uint32_t, Entity>> redoChanged;
        std::map<int, double> docBefore, docAfter;
        bool used = false;
    };
    int store(const Entity &e);
    void recordChange(uint32_t index);
    void recordDocChange(int property);
    void openStep();
    void closeStep();
    Entity *mutableEntity(int index);

    std::vector<Entity> m_entities;
    std::vector<PolyVertex> m_vertices;
    std::vector<std::string> m_texts;
    std::vector<Layer> m_layers;
    std::map<int, double> m_docProps;
    MessageHandler m_handler;
    std::deque<UndoStep> m_undo, m_redo;
    UndoStep m_open;
    int m_groupDepth = 0;
    int m_picked = -1;
    int m_selected = -1;
    uint64_t m_geometryRevision = 1;
    uint64_t m_styleRevision = 1;
    mutable Box m_extents;
    mutable uint64_t m_extentsRevision = 0;
};

template <typename Line, typename Arc> void Document::forEachSegment(const Entity &e, Line &&line, Arc &&arc) const
{
    const uint32_t segments = e.closed ? e.count : (e.count ? e.count - 1 : 0);
    for (uint32_t i = 0; i < segments; ++i) {
        const PolyVertex &v = m_vertices[e.first + i];
        const PolyVertex &w = m_vertices[e.first + (i + 1) % e.count];
        if (v.bulge != 0 && (v.x != w.x || v.y != w.y))
            arc(arcFromBulge({v.x, v.y}, {w.x, w.y}, v.bulge));
        else
            line(v, w);
    }
}

} // namespace pelvane::cad
