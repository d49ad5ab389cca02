/*
 * Gives the scene editable lists whose items know their collection and report changes to it. The
 * collection owns its items and makes them through a factory, so one class serves vertexes, faces
 * and other kinds. Clients are plain pointers that it does not own; they have to be removed before
 * they are destroyed.
 */
#pragma once
// Owned collections of small items (vertexes, faces, library materials). A
// collection keeps a list of client scene objects and tells each of them when an
// item changes.
#include "viewer3d/scene/vexlbase.h"
#include "viewer3d/scene/vexlstream.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexl {

class TVexlObject;
class TVexlCollection;

// Base of the stored items. A derived setter is to call NotifyCollection after a real change, or
// clients keep showing the old value.
class TVexlCollectionItem : public TVexlPersistent
{
public:
    TVexlCollection *Collection() const { return collection_; }
    int Index() const;
    virtual std::string GetDisplayName() const { return {}; }
    virtual void WriteProps(VexlPropWriter w) const = 0;
    // Returns false for an unknown name or a value of the wrong type, so that a derived class can
    // try its own names next.
    virtual bool ReadProp(std::string_view name, const VexlValue &v) = 0;

protected:
    void NotifyCollection();

private:
    friend class TVexlCollection;
    // Set only by the collection, through the friendship above; null until the item is added.
    TVexlCollection *collection_ = nullptr;
};

class TVexlCollection : public TVexlPersistent
{
public:
    using Factory = std::function<std::unique_ptr<TVexlCollectionItem>()>;
    // The factory must return a new item on each call and never null, since Add and ReadItems use
    // the result at once.
    explicit TVexlCollection(Factory factory) : factory_(std::move(factory)) {}
    ~TVexlCollection() override;

    int Count() const { return int(items_.size()); }
    // Throws std::out_of_range for a bad index; a negative one turns into a huge unsigned value
    // and is caught as well.
    TVexlCollectionItem *Items(int index) const { return items_.at(index).get(); }
    // The returned pointer stays valid while the list grows, as items live on the heap, and ends
    // with Delete, Clear or ReadItems.
    TVexlCollectionItem *Add();
    void Delete(int index);
    void Clear();

    void AddClient(TVexlObject *client);
    void RemoveClient(TVexlObject *client);
    const std::vector<TVexlObject *> &Clients() const { return clients_; }
    // Changed of every client in list order, with the collection as sender.
    virtual void NotifyChange();

    std::vector<VexlPropList> WriteItems() const;
    void ReadItems(const std::vector<VexlPropList> &items);

private:
    Factory factory_;
    std::vector<std::unique_ptr<TVexlCollectionItem>> items_;
    std::vector<TVexlObject *> clients_;
};

class TVexlVertex3CI : public TVexlCollectionItem
{
public:
    double X() const { return coords_[0]; }
    double Y() const { return coords_[1]; }
    double Z() const { return coords_[2]; }
    void SetX(double v) { SetCoord(0, v); }
    void SetY(double v) { SetCoord(1, v); }
    void SetZ(double v) { SetCoord(2, v); }
    virtual void SetCoord(int index, double v);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    const std::array<float, 4> &ColorFloats() const { return colorFloats_; }
    std::string GetDisplayName() const override; // "(%f, %f, %f)"
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;

protected:
    std::array<double, 5> coords_{}; // X, Y, Z and, for textured vertexes, TexX, TexY
    virtual int CoordCount() const { return 3; }

private:
    TColor color_ = clWhite;
    // Float copy of color_ that SetColor keeps in step; its alpha starts at 1.
    std::array<float, 4> colorFloats_{1, 1, 1, 1};
};

class TVexlVertex3TexCI : public TVexlVertex3CI
{
public:
    double TexX() const { return coords_[3]; }
    double TexY() const { return coords_[4]; }
    void SetTexX(double v) { SetCoord(3, v); }
    void SetTexY(double v) { SetCoord(4, v); }
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;

protected:
    // This alone opens the two texture slots of coords_ to SetCoord.
    int CoordCount() const override { return 5; }
};

class TVexlFace3CI : public TVexlCollectionItem
{
public:
    int A() const { return idx_[0]; }
    int B() const { return idx_[1]; }
    int C() const { return idx_[2]; }
    void SetIndex(int index, int v);
    int MaterialIndex() const { return materialIndex_; }
    void SetMaterialIndex(int v);
    std::string GetDisplayName() const override; // "(%d, %d, %d)"
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;

private:
    // Corner indexes; the setter does not check them against a vertex list.
    std::array<int, 3> idx_{};
    int materialIndex_ = -1;
};

} // namespace vexl
