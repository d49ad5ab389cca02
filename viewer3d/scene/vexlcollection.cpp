/*
 * Implements the item lists and the way a change reaches the scene: an item's setter calls its
 * collection, which calls Changed on the registered clients. Setters stay silent when the value is
 * the same, so clients do not rebuild for nothing. Items are stored as property lists that leave
 * out defaults, and are read back into new items from the factory.
 */
#include "viewer3d/scene/vexlcollection.h"

#include "viewer3d/scene/vexlobject.h"

#include <algorithm>
#include <charconv>

namespace vexl {

namespace {
std::string fixed2(double v)
{
    // A value too long for the buffer, such as 1e70, makes to_chars fail and shows as "?".
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("?");
}
} // namespace

// Searches the list on each call, so the cost grows with the collection; -1 for an item in no
// collection.
int TVexlCollectionItem::Index() const
{
    if (!collection_)
        return -1;
    for (int k = 0; k < collection_->Count(); ++k)
        if (collection_->Items(k) == this)
            return k;
    return -1;
}

void TVexlCollectionItem::NotifyCollection()
{
    if (collection_)
        collection_->NotifyChange();
}

TVexlCollection::~TVexlCollection() = default;

TVexlCollectionItem *TVexlCollection::Add()
{
    items_.push_back(factory_());
    // The link is set before the notification, so a client that looks at the new item finds its
    // collection and index.
    items_.back()->collection_ = this;
    NotifyChange();
    return items_.back().get();
}

void TVexlCollection::Delete(int index)
{
    // The index must lie in 0..Count()-1. The item is destroyed here, and those after it move down
    // by one.
    items_.erase(items_.begin() + index);
    NotifyChange();
}

void TVexlCollection::Clear()
{
    if (items_.empty())
        return;
    items_.clear();
    NotifyChange();
}

void TVexlCollection::AddClient(TVexlObject *client)
{
    // Null and repeated clients are ignored, so a client hears of a change once.
    if (client && std::find(clients_.begin(), clients_.end(), client) == clients_.end())
        clients_.push_back(client);
}

void TVexlCollection::RemoveClient(TVexlObject *client)
{
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void TVexlCollection::NotifyChange()
{
    // Counts by index and reads the size on each round, because a client's Changed may add clients
    // and move the vector's storage.
    for (std::size_t k = 0; k < clients_.size(); ++k)
        clients_[k]->Changed(this);
}

// An item with only default values still gives an empty list, which keeps the count and the order
// when read back.
std::vector<VexlPropList> TVexlCollection::WriteItems() const
{
    std::vector<VexlPropList> out;
    for (const auto &item : items_) {
        VexlPropList props;
        item->WriteProps(VexlPropWriter(props));
        out.push_back(std::move(props));
    }
    return out;
}

void TVexlCollection::ReadItems(const std::vector<VexlPropList> &items)
{
    // Emptied directly and not through Clear, which would notify clients of an empty collection
    // first.
    items_.clear();
    for (const VexlPropList &props : items) {
        items_.push_back(factory_());
        items_.back()->collection_ = this;
        // The item is already linked, so each property that changes a value notifies the clients
        // during the load. Properties the item does not know are skipped.
        for (const VexlProp &p : props)
            items_.back()->ReadProp(p.name, p.value);
    }
    NotifyChange();
}

void TVexlVertex3CI::SetCoord(int index, double v)
{
    // CoordCount is virtual: indexes 3 and 4 are ignored on a plain vertex and accepted on a
    // textured one.
    if (index < 0 || index >= CoordCount() || coords_[index] == v)
        return;
    coords_[index] = v;
    NotifyCollection();
}

void TVexlVertex3CI::SetColor(TColor c)
{
    if (c == color_)
        return;
    color_ = c;
    ColorToFloats(c, colorFloats_.data()); // alpha stays
    NotifyCollection();
}

std::string TVexlVertex3CI::GetDisplayName() const
{
    return "(" + fixed2(coords_[0]) + ", " + fixed2(coords_[1]) + ", " + fixed2(coords_[2]) + ")";
}

void TVexlVertex3CI::WriteProps(VexlPropWriter w) const
{
    static const char *names[] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k)
        if (coords_[k] != 0)
            w.Double(names[k], coords_[k]);
    // White is the default of a new item, so leaving it out loses nothing.
    if (color_ != clWhite)
        w.Int("Color", color_);
}

bool TVexlVertex3CI::ReadProp(std::string_view name, const VexlValue &v)
{
    int k = name == "X" ? 0 : name == "Y" ? 1 : name == "Z" ? 2 : -1;
    if (k >= 0 && v.isNumber()) {
        SetCoord(k, v.number());
        return true;
    }
    if (name == "Color" && v.isInt32()) {
        SetColor(TColor(v.i));
        return true;
    }
    return false;
}

void TVexlVertex3TexCI::WriteProps(VexlPropWriter w) const
{
    TVexlVertex3CI::WriteProps(w);
    if (coords_[3] != 0)
        w.Double("TexX", coords_[3]);
    if (coords_[4] != 0)
        w.Double("TexY", coords_[4]);
}

bool TVexlVertex3TexCI::ReadProp(std::string_view name, const VexlValue &v)
{
    // The base takes position and colour first; only names it refuses are tried as texture
    // coordinates.
    if (TVexlVertex3CI::ReadProp(name, v))
        return true;
    int k = name == "TexX" ? 3 : name == "TexY" ? 4 : -1;
    if (k < 0 || !v.isNumber())
        return false;
    SetCoord(k, v.number());
    return true;
}

void TVexlFace3CI::SetIndex(int index, int v)
{
    if (index < 0 || index > 2 || idx_[index] == v)
        return;
    idx_[index] = v;
    NotifyCollection();
}

void TVexlFace3CI::SetMaterialIndex(int v)
{
    if (v == materialIndex_)
        return;
    materialIndex_ = v;
    NotifyCollection();
}

std::string TVexlFace3CI::GetDisplayName() const
{
    return "(" + std::to_string(idx_[0]) + ", " + std::to_string(idx_[1]) + ", " + std::to_string(idx_[2]) + ")";
}

void TVexlFace3CI::WriteProps(VexlPropWriter w) const
{
    static const char *names[] = {"A", "B", "C"};
    for (int k = 0; k < 3; ++k)
        if (idx_[k] != 0)
            w.Int(names[k], idx_[k]);
    // The default is -1, so material 0 is written, while a corner index of 0 is not.
    if (materialIndex_ != -1)
        w.Int("MaterialIndex", materialIndex_);
}

bool TVexlFace3CI::ReadProp(std::string_view name, const VexlValue &v)
{
    if (!v.isInt32())
        return false;
    int k = name == "A" ? 0 : name == "B" ? 1 : name == "C" ? 2 : -1;
    if (k >= 0) {
        SetIndex(k, int(v.i));
        return true;
    }
    if (name == "MaterialIndex") {
        SetMaterialIndex(int(v.i));
        return true;
    }
    return false;
}

} // namespace vexl
