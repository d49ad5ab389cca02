/*
 * Holds a drawing as one list of entities addressed by index, with polyline vertices and texts in
 * side pools that the entities point into. Adding goes through addEntity and property writes
 * through putDouble or putInt; these open a step, record into m_open and close it, so calls inside
 * a group merge into one undo step. undo and redo move finished steps between two stacks. Changes
 * raise revision counters, by which extents() knows when its cached box is out of date.
 */
#include "platform/cad/caddocument.h"

#include <algorithm>
#include <cmath>

namespace pelvane::cad {

namespace {
constexpr double Degree = Pi / 180;
}

Document::Document()
{
    // Layer 0 has to exist from the start: addEntity falls back to it for an unknown layer, and
    // layerIndex returns it when the table is full.
    m_layers.push_back({"0", White});
    m_docProps[DocProp::PageWidth] = 297;
    m_docProps[DocProp::PageHeight] = 210;
    m_docProps[DocProp::KeepSelection] = 1;
}

void Document::clear()
{
    // Clearing cannot be undone: both stacks are emptied too, because their steps hold indexes
    // into the removed entities. Document properties stay, and so does m_groupDepth, so a group
    // open during the call still needs its endUndoGroup.
    m_entities.clear();
    m_vertices.clear();
    m_texts.clear();
    m_layers.assign(1, {"0", White});
    m_undo.clear();
    m_redo.clear();
    m_open = UndoStep{};
    m_open.addedFrom = m_open.addedTo = 0;
    m_picked = m_selected = -1;
    // The counters go up and are not reset, so a box cached for the old drawing cannot pass as
    // current.
    ++m_geometryRevision;
    ++m_styleRevision;
}

// ---- undo steps ----

void Document::beginUndoGroup()
{
    // Only the outermost call starts a fresh step. addedFrom and addedTo form a half-open range of
    // the indexes added in it, empty at first.
    if (m_groupDepth++ == 0) {
        m_open = UndoStep{};
        m_open.addedFrom = m_open.addedTo = uint32_t(m_entities.size());
    }
}

void Document::endUndoGroup()
{
    // An end without a begin is ignored, and an inner end only counts down.
    if (m_groupDepth == 0 || --m_groupDepth > 0) return;
    // A group that changed nothing leaves no step and keeps the redo list.
    if (!m_open.used) return;
    m_undo.push_back(std::move(m_open));
    m_open = UndoStep{};
    // Undone steps no longer fit after a new change: redoing their adds would give the entities
    // other indexes than before.
    m_redo.clear();
    while (m_undo.size() > MaxUndoSteps) m_undo.pop_front();
}

void Document::openStep() { beginUndoGroup(); }
void Document::closeStep() { endUndoGroup(); }

int Document::store(const Entity &e)
{
    m_entities.push_back(e);
    const uint32_t index = uint32_t(m_entities.size() - 1);
    // With 5 entities at the start of the step the range is 5 to 5; storing index 5 makes it 5 to
    // 6.
    if (m_open.addedTo == index) {
        ++m_open.addedTo;
    } else {
        // Not contiguous with this step's adds (cannot happen while adds only append).
        m_open.addedFrom = index;
        m_open.addedTo = index + 1;
    }
    m_open.used = true;
    ++m_geometryRevision;
    return int(index);
}

void Document::recordChange(uint32_t index)
{
    // Has to run before the entity is altered, since it copies the present state. The first copy
    // in a step is the one kept: for a weight going from 1 to 2 to 3 within one group, undo
    // returns to 1.
    m_open.used = true;
    if (index >= m_open.addedFrom && index < m_open.addedTo) return; // undoing the add undoes this
    for (const auto &c : m_open.changed)
        if (c.first == index) return;
    m_open.changed.emplace_back(index, m_entities[index]);
}

void Document::recordDocChange(int property)
{
    m_open.used = true;
    if (!m_open.docBefore.count(property)) {
        auto it = m_docProps.find(property);
        // A property without an entry is recorded as 0, the value getDouble reports for it, so it
        // reads the same after undo.
        m_open.docBefore[property] = it == m_docProps.end() ? 0.0 : it->second;
    }
}

bool Document::undo()
{
    // Refused inside an open group, whose added range would no longer match a shortened list.
    if (m_groupDepth > 0 || m_undo.empty()) return false;
    UndoStep s = std::move(m_undo.back());
    m_undo.pop_back();
    s.redoChanged.clear();
    for (auto it = s.changed.rbegin(); it != s.changed.rend(); ++it) {
        if (it->first >= m_entities.size()) continue;
        // The present state is saved for redo just before the older one overwrites it.
        s.redoChanged.emplace_back(it->first, m_entities[it->first]);
        m_entities[it->first] = it->second;
    }
    // Copies the added entities in their final state, including changes made later in the same
    // step; this is why recordChange need not store those.
    s.redoAdded.assign(m_entities.begin() + std::min<size_t>(s.addedFrom, m_entities.size()), m_entities.end());
    // The vertex and text pools are not shortened, so first and count in the copies kept for redo
    // still point at the right data.
    m_entities.resize(std::min<size_t>(s.addedFrom, m_entities.size()));
    s.docAfter.clear();
    for (const auto &[p, v] : s.docBefore) {
        // Exchanges the values: the current one is kept for redo, the recorded one becomes current
        // again.
        s.docAfter[p] = m_docProps[p];
        m_docProps[p] = v;
    }
    m_redo.push_back(std::move(s));
    // An index beyond the shortened list would name an entity that no longer exists.
    if (m_picked >= count()) m_picked = -1;
    if (m_selected >= count()) m_selected = -1;
    ++m_geometryRevision;
    ++m_styleRevision;
    return true;
}

bool Document::redo()
{
    if (m_groupDepth > 0 || m_redo.empty()) return false;
    UndoStep s = std::move(m_redo.back());
    m_redo.pop_back();
    // The entities return to their old indexes, because a new change empties the redo list and
    // steps are replayed in reverse order of undoing. With 3 entities left after the undo, the
    // first one comes back as index 3.
    m_entities.insert(m_entities.end(), s.redoAdded.begin(), s.redoAdded.end());
    // The next undo fills this again from the entity list.
    s.redoAdded.clear();
    for (const auto &[i, e] : s.redoChanged)
        if (i < m_entities.size()) m_entities[i] = e;
    for (const auto &[p, v] : s.docAfter) m_docProps[p] = v;
    m_undo.push_back(std::move(s));
    ++m_geometryRevision;
    ++m_styleRevision;
    return true;
}

// ---- adding ----

int Document::addEntity(Entity e, const std::vector<PolyVertex> *vertices, const std::string *text)
{
    if (e.type == EntPolyline && vertices) {
        // first is an offset into the shared pool: with 10 vertices stored, a polyline of 4 gets
        // first 10 and count 4 and owns 10 to 13.
        e.first = uint32_t(m_vertices.size());
        e.count = uint32_t(vertices->size());
        m_vertices.insert(m_vertices.end(), vertices->begin(), vertices->end());
    } else if (e.type == EntText && text) {
        e.first = uint32_t(m_texts.size());
        m_texts.push_back(*text);
    }
    if (e.layer >= m_layers.size()) e.layer = 0;
    openStep();
    const int index = store(e);
    // Runs while the step is still open, so whatever the handler changes is undone together with
    // the add.
    if (m_handler) m_handler(MsgEntityAdded, index);
    closeStep();
    return index;
}

int Document::addPoint(double x, double y)
{
    Entity e;
    e.type = EntPoint;
    e.g[0] = x;
    e.g[1] = y;
    return addEntity(e);
}

int Document::addLine(double x1, double y1, double x2, double y2)
{
    Entity e;
    e.type = EntLine;
    e.g[0] = x1;
    e.g[1] = y1;
    e.g[2] = x2;
    e.g[3] = y2;
    return addEntity(e);
}

int Document::addCircle(double cx, double cy, double r)
{
    Entity e;
    e.type = EntCircle;
    e.g[0] = cx;
    e.g[1] = cy;
    // A negative radius is stored as its size; putDouble does the same.
    e.g[2] = std::fabs(r);
    return addEntity(e);
}

int Document::addArc(const ArcGeometry &a)
{
    Entity e;
    e.type = EntArc;
    e.g[0] = a.cx;
    e.g[1] = a.cy;
    e.g[2] = a.r;
    e.g[3] = a.start;
    e.g[4] = a.sweep;
    return addEntity(e);
}

int Document::addArc3P(double x1, double y1, double xm, double ym, double x2, double y2)
{
    ArcGeometry a;
    // The type of the new entity depends on how the points lie, so a caller must not take the
    // returned index for an arc without asking for Prop::Type.
    switch (arcThroughThreePoints({x1, y1}, {xm, ym}, {x2, y2}, a)) {
    case ThreePointKind::Arc:
        return addArc(a);
    case ThreePointKind::Circle:
        return addCircle(a.cx, a.cy, a.r);
    case ThreePointKind::Line:
        return addLine(x1, y1, x2, y2);
    case ThreePointKind::Point:
        break;
    }
    return addPoint(x1, y1);
}

int Document::addPolyline(const std::vector<PolyVertex> &vertices, bool closed)
{
    Entity e;
    e.type = EntPolyline;
    e.closed = closed ? 1 : 0;
    return addEntity(e, &vertices);
}

int Document::addText(double x, double y, double height, double angle, const std::string &text)
{
    Entity e;
    e.type = EntText;
    e.g[0] = x;
    e.g[1] = y;
    e.g[2] = height;
    e.g[3] = angle;
    return addEntity(e, nullptr, &text);
}

int Document::layerIndex(const std::string &name, uint32_t colour)
{
    // An existing layer keeps its colour; the colour argument counts only for a new one. New
    // layers are not part of undo steps.
    for (size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i].name == name) return int(i);
    // Entities store the layer in 16 bits, so a full table answers with layer 0.
    if (m_layers.size() >= 0xFFFF) return 0;
    m_layers.push_back({name, colour});
    return int(m_layers.size() - 1);
}

// ---- properties ----

double Document::getDouble(int property, int index) const
{
    // Numbers below 20000 are document properties, for which index is ignored; the others belong
    // to an entity.
    if (property < 20000) {
        if (property == DocProp::LastIndex) return count() - 1;
        auto it = m_docProps.find(property);
        return it == m_docProps.end() ? 0.0 : it->second;
    }
    // A bad index reads as an erased entity, so a loop that skips erased ones passes over it too.
    if (index < 0 || index >= count()) return property == Prop::Erased ? 1 : 0;
    const Entity &e = m_entities[size_t(index)];
    switch (property) {
    case Prop::Type: return e.type;
    case Prop::Layer: return e.layer;
    case Prop::Colour: return e.colour;
    case Prop::Erased: return e.erased;
    case Prop::LineWeight: return e.weight;
    case Prop::PolyCount: return e.type == EntPolyline ? e.count : 0;
    case Prop::PolyClosed: return e.type == EntPolyline ? e.closed : 0;
    default: break;
    }
    switch (e.type) {
    case EntLine:
        // Relies on LineX1 to LineY2 being consecutive numbers in the order of g[0] to g[3]. The
        // other range checks need the same of their constants.
        if (property >= Prop::LineX1 && property <= Prop::LineY2) return e.g[property - Prop::LineX1];
        break;
    case EntPoint:
        if (property == Prop::PointX || property == Prop::PointY) return e.g[property - Prop::PointX];
        break;
    case EntCircle:
    case EntArc:
        // Circles and arcs both keep centre and radius in g[0] to g[2], so either property range
        // reads them.
        if (property >= Prop::CircleX && property <= Prop::CircleR) return e.g[property - Prop::CircleX];
        if (property >= Prop::ArcX && property <= Prop::ArcR) return e.g[property - Prop::ArcX];
        if (e.type == EntArc) {
            const ArcGeometry a = e.arc();
            switch (property) {
            // Angles are stored in radians and handed out in degrees: a sweep of Pi / 2 reads as
            // 90.
            case Prop::ArcStartAngle: return a.start / Degree;
            case Prop::ArcSweep: return a.sweep / Degree;
            case Prop::ArcStartX: return a.startPoint().x;
            case Prop::ArcStartY: return a.startPoint().y;
            case Prop::ArcEndX: return a.endPoint().x;
            case Prop::ArcEndY: return a.endPoint().y;
            default: break;
            }
        }
        break;
    case EntText:
        if (property >= Prop::TextX && property <= Prop::TextY) return e.g[property - Prop::TextX];
        if (property == Prop::TextHeight) return e.g[2];
        if (property == Prop::TextAngle) return e.g[3] / Degree;
        break;
    default: break;
    }
    return 0;
}

int Document::getInt(int property, int index) const
{
    const double v = getDouble(property, index);
    if (property == Prop::Colour) return int(uint32_t(v));
    // Rounds instead of cutting off, so an angle that comes back from radians as 89.9999999 gives
    // 90.
    return int(std::lround(v));
}

Entity *Document::mutableEntity(int index)
{
    // The null result lets the property writers ignore a bad index without opening a step.
    if (index < 0 || index >= count()) return nullptr;
    return &m_entities[size_t(index)];
}

void Document::putInt(int property, int index, int value)
{
    if (property == Prop::Colour) {
        Entity *e = mutableEntity(index);
        if (!e) return;
        openStep();
        recordChange(uint32_t(index));
        // Converting from int keeps the low 24 bits of negative values too, so -1 becomes
        // 0xFFFFFF.
        e->colour = uint32_t(value) & 0xFFFFFF;
        closeStep();
        ++m_styleRevision;
        return;
    }
    putDouble(property, index, value);
}

void Document::putDouble(int property, int index, double value)
{
    if (property < 20000) {
        // Computed from the number of entities, so there is nothing to store.
        if (property == DocProp::LastIndex) return;
        openStep();
        recordDocChange(property);
        m_docProps[property] = value;
        closeStep();
        ++m_styleRevision;
        return;
    }
    Entity *e = mutableEntity(index);
    // Type and vertex count decide how g and the vertex pool are read, so they cannot be changed
    // on their own.
    if (!e || property == Prop::Type || property == Prop::PolyCount) return;
    openStep();
    recordChange(uint32_t(index));
    // Colour, layer and weight clear this flag, which keeps the cached extents valid. Erasing
    // leaves it set, because extents() passes over erased entities.
    bool geometry = true;
    switch (property) {
    case Prop::Colour: e->colour = uint32_t(value) & 0xFFFFFF; geometry = false; break;
    case Prop::Layer:
        // A layer number outside the table leaves the entity on its layer.
        if (value >= 0 && value < double(m_layers.size())) e->layer = uint16_t(value);
        geometry = false;
        break;
    case Prop::Erased: e->erased = value != 0; break;
    // Limited before the cast to 8 bits: 300 becomes 255 and -1 becomes 0.
    case Prop::LineWeight: e->weight = uint8_t(std::clamp(value, 0.0, 255.0)); geometry = false; break;
    case Prop::PolyClosed: if (e->type == EntPolyline) e->closed = value != 0; break;
    // The ranges mirror getDouble, with degrees turned back into radians. A property that does not
    // fit the entity's type alters no value.
    default:
        if (e->type == EntLine && property >= Prop::LineX1 && property <= Prop::LineY2)
            e->g[property - Prop::LineX1] = value;
        else if (e->type == EntPoint && (property == Prop::PointX || property == Prop::PointY))
            e->g[property - Prop::PointX] = value;
        else if ((e->type == EntCircle || e->type == EntArc) && property >= Prop::CircleX && property <= Prop::CircleR)
            e->g[property - Prop::CircleX] = property == Prop::CircleR ? std::fabs(value) : value;
        else if (e->type == EntArc && property >= Prop::ArcX && property <= Prop::ArcR)
            e->g[property - Prop::ArcX] = property == Prop::ArcR ? std::fabs(value) : value;
        else if (e->type == EntArc && property == Prop::ArcStartAngle)
            e->g[3] = value * Degree;
        else if (e->type == EntArc && property == Prop::ArcSweep)
            e->g[4] = value * Degree;
        else if (e->type == EntText && property >= Prop::TextX && property <= Prop::TextHeight)
            e->g[property - Prop::TextX] = value;
        else if (e->type == EntText && property == Prop::TextAngle)
            e->g[3] = value * Degree;
        break;
    }
    closeStep();
    if (geometry) ++m_geometryRevision;
    ++m_styleRevision;
}

// ---- geometry queries ----

Box Document::entityBox(int index) const
{
    Box b;
    // index is not checked here, so it must name an existing entity.
    const Entity &e = m_entities[size_t(index)];
    switch (e.type) {
    case EntPoint: b.add(e.g[0], e.g[1]); break;
    case EntLine:
        b.add(e.g[0], e.g[1]);
        b.add(e.g[2], e.g[3]);
        break;
    case EntCircle:
        b.add(e.g[0] - e.g[2], e.g[1] - e.g[2]);
        b.add(e.g[0] + e.g[2], e.g[1] + e.g[2]);
        break;
    case EntArc: b = arcBox(e.arc()); break;
    case EntPolyline:
        for (uint32_t i = 0; i < e.count; ++i) {
            const PolyVertex &v = m_vertices[e.first + i];
            b.add(v.x, v.y);
            // A vertex's bulge bends the segment to the next vertex, so that of the last vertex
            // counts only in a closed polyline.
            if (v.bulge != 0 && (i + 1 < e.count || e.closed)) {
                // The modulo leads from the last vertex back to the first: with 4 vertices and i =
                // 3, (3 + 1) % 4 is 0.
                const PolyVertex &w = m_vertices[e.first + (i + 1) % e.count];
                // Coinciding ends have no chord to build an arc on.
                if (v.x != w.x || v.y != w.y) b.add(arcBox(arcFromBulge({v.x, v.y}, {w.x, w.y}, v.bulge)));
            }
        }
        break;
    case EntText: {
        // Rough extent: the height times the length, along the text angle.
        const double len = e.g[2] * 0.6 * double(m_texts[e.first].size());
        // Adds the four corners of the turned rectangle, so the box fits at any angle. With height
        // 10, five characters and angle 0, len is 30 and the box reaches from x to x + 30 and from
        // y to y + 10.
        b.add(e.g[0], e.g[1]);
        b.add(e.g[0] + len * std::cos(e.g[3]) - e.g[2] * std::sin(e.g[3]),
              e.g[1] + len * std::sin(e.g[3]) + e.g[2] * std::cos(e.g[3]));
        b.add(e.g[0] + len * std::cos(e.g[3]), e.g[1] + len * std::sin(e.g[3]));
        b.add(e.g[0] - e.g[2] * std::sin(e.g[3]), e.g[1] + e.g[2] * std::cos(e.g[3]));
        break;
    }
    default: break;
    }
    return b;
}

Box Document::extents() const
{
    // Code that adds, moves or erases entities must raise m_geometryRevision, or the old box is
    // returned here.
    if (m_extentsRevision == m_geometryRevision) return m_extents;
    Box b;
    for (size_t i = 0; i < m_entities.size(); ++i) {
        const Entity &e = m_entities[i];
        if (e.erased) continue;
        if (e.type == EntLine) { // the common case, kept inline for big plots
            b.add(e.g[0], e.g[1]);
            b.add(e.g[2], e.g[3]);
        } else if (e.type == EntPoint) {
            b.add(e.g[0], e.g[1]);
        } else {
            b.add(entityBox(int(i)));
        }
    }
    m_extents = b;
    m_extentsRevision = m_geometryRevision;
    return b;
}

double Document::distanceTo(int index, double x, double y) const
{
    const Entity &e = m_entities[size_t(index)];
    const Vec2 p{x, y};
    switch (e.type) {
    case EntPoint: return std::hypot(x - e.g[0], y - e.g[1]);
    case EntLine: return distanceToSegment(p, {e.g[0], e.g[1]}, {e.g[2], e.g[3]});
    // Measures to the circle line, not the disc: with radius 5, a point 3 from the centre is 2
    // away.
    case EntCircle: return std::fabs(std::hypot(x - e.g[0], y - e.g[1]) - e.g[2]);
    case EntArc: return distanceToArc(p, e.arc());
    case EntPolyline: {
        double best = std::numeric_limits<double>::infinity();
        // A single vertex has no second end to form a segment with, so it is measured as a point.
        if (e.count == 1) best = std::hypot(x - m_vertices[e.first].x, y - m_vertices[e.first].y);
        forEachSegment(
            e, [&](const PolyVertex &v, const PolyVertex &w) { best = std::min(best, distanceToSegment(p, {v.x, v.y}, {w.x, w.y})); },
            [&](const ArcGeometry &a) { best = std::min(best, distanceToArc(p, a)); });
        return best;
    }
    case EntText: {
        const Box b = entityBox(index);
        // Gives 0 between the two sides, so a point inside the text's box has distance 0. For a
        // box from x 0 to 30, x = 34 gives 4.
        const double dx = std::max({b.minX - x, 0.0, x - b.maxX});
        const double dy = std::max({b.minY - y, 0.0, y - b.maxY});
        return std::hypot(dx, dy);
    }
    default: break;
    }
    return std::numeric_limits<double>::infinity();
}

int Document::nearest(double x, double y, double maxDistance) const
{
    int best = -1;
    // Each hit tightens the limit for the entities after it. The limit itself still counts as a
    // hit, and -1 comes back when nothing lies within it.
    double bestDistance = maxDistance;
    for (int i = 0; i < count(); ++i) {
        if (m_entities[size_t(i)].erased) continue;
        const double d = distanceTo(i, x, y);
        if (d <= bestDistance) {
            // Later entities lie on top, so they win a tie.
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void Document::pick(int index)
{
    m_picked = index;
    // The selection follows the pick only while KeepSelection is not 0, as the constructor sets
    // it.
    if (getDouble(DocProp::KeepSelection, 0) != 0) select(index);
    // Called last, so the handler already finds the new m_picked.
    if (m_handler) m_handler(MsgEntityPicked, index);
}

} // namespace pelvane::cad
