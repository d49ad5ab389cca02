/*
 * Lets an object take its position and target from other scene objects, or from its own two stored
 * points where nothing is followed. Both setters go through follow, which keeps the free
 * notifications in step with the two links, so that Notification can clear a link when its object
 * is destroyed. The links are read afresh at each query, so a followed object's movement needs no
 * bookkeeping here.
 */
#include "viewer3d/scene/vexlaimed.h"

namespace vexl {

void TVexlAimedObject::follow(TVexlObject *&link, TVexlObject *other, TVexlObject *o)
{
    if (o == link)
        return;
    if (link && link != other) // the other link may still need the notice
        RemoveFreeNotification(link);
    link = o;
    // FreeNotification lists a partner once, so following one object with both links makes a
    // single registration.
    if (o)
        FreeNotification(o);
    Changed(this);
}

void TVexlAimedObject::SetPositionObject(TVexlObject *o) { follow(positionObject_, targetObject_, o); }
void TVexlAimedObject::SetTargetObject(TVexlObject *o) { follow(targetObject_, positionObject_, o); }

void TVexlAimedObject::Notification(TVexlComponent *AComponent, TVexlOperation Operation)
{
    TVexlObject::Notification(AComponent, Operation);
    if (Operation != TVexlOperation::opRemove)
        return;
    // Both links are tested, without an else, because one object may serve as position and target.
    if (AComponent == positionObject_)
        positionObject_ = nullptr;
    if (AComponent == targetObject_)
        targetObject_ = nullptr;
}

TGLArrayd3 TVexlAimedObject::intoOwnFrame(const TVexlObject *o) const
{
    TGLMatrixd4 inv = GetAbsoluteMatrix();
    MatrixInvertRigid(inv);
    TGLArrayd3 p = o->GetAbsoluteCenter();
    MatrixTransformPoint(inv, p);
    return p;
}

TGLArrayd3 TVexlAimedObject::positionInOwnFrame() const
{
    return positionObject_ ? intoOwnFrame(positionObject_) : FirstPoint().Point();
}

TGLArrayd3 TVexlAimedObject::targetInOwnFrame() const
{
    return targetObject_ ? intoOwnFrame(targetObject_) : SecondPoint().Point();
}

void TVexlAimedObject::writeAim(VexlPropWriter w) const
{
    FirstPoint().WriteProps(w.Sub("Position"));
    SecondPoint().WriteProps(w.Sub("Target"));
}

bool TVexlAimedObject::readAim(std::string_view name, const VexlValue &v)
{
    if (TakePrefix(name, "Position"))
        return FirstPoint().ReadProp(name, v);
    if (TakePrefix(name, "Target"))
        return SecondPoint().ReadProp(name, v);
    return false;
}

} // namespace vexl
