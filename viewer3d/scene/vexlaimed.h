#pragma once
#include "viewer3d/scene/vexlobject.h"

namespace vexl {

// An object that looks from a position to a target, each of which may follow
// another object of the scene (cameras and lights). A followed object that is
// freed drops out.
class TVexlAimedObject : public TVexlObject
{
public:
    explicit TVexlAimedObject(TVexlComponent *AOwner = nullptr) : TVexlObject(AOwner) {}

    TVexlVertex3 &Position() { return FirstPoint(); }
    TVexlVertex3 &Target() { return SecondPoint(); }
    TVexlObject *PositionObject() const { return positionObject_; }
    void SetPositionObject(TVexlObject *o);
    TVexlObject *TargetObject() const { return targetObject_; }
    void SetTargetObject(TVexlObject *o);

protected:
    void Notification(TVexlComponent *AComponent, TVexlOperation Operation) override;
    // The position and target in this object's own frame: a followed object's
    // absolute centre mapped once, else the stored point.
    TGLArrayd3 positionInOwnFrame() const;
    TGLArrayd3 targetInOwnFrame() const;
    // The stored Position and Target as scene-file properties; each class writes
    // them at its own place among its properties.
    void writeAim(VexlPropWriter w) const;
    bool readAim(std::string_view name, const VexlValue &v);

private:
    TGLArrayd3 intoOwnFrame(const TVexlObject *o) const;
    void follow(TVexlObject *&link, TVexlObject *other, TVexlObject *o);

    TVexlObject *positionObject_ = nullptr;
    TVexlObject *targetObject_ = nullptr;
};

} // namespace vexl
