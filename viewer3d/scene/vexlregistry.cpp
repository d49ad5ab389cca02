// The classes a scene file may name. Nothing else can be built from a file.
#include "viewer3d/scene/vexlcamera.h"
#include "viewer3d/scene/vexllight.h"
#include "viewer3d/scene/vexlobject.h"
#include "viewer3d/scene/vexlscene.h"
#include "viewer3d/scene/vexlshapes.h"

namespace vexl {

void RegisterBuiltInClasses()
{
    RegisterVexlClass<TVexlObject>();
    RegisterVexlClass<TVexlColoredObject>();
    RegisterVexlClass<TVexlShadowedObject>();
    RegisterVexlClass<TVexlReflexedObject>();
    RegisterVexlClass<TVexlShape>();
    RegisterVexlClass<TVexlLineShape>();
    RegisterVexlClass<TVexlScene>();
    RegisterVexlClass<TVexlCamera>();
    RegisterVexlClass<TVexlLight>();
    RegisterVexlClass<TVexlPoint>();
    RegisterVexlClass<TVexlLine>();
    RegisterVexlClass<TVexlPolyline>();
    RegisterVexlClass<TVexlArc>();
    RegisterVexlClass<TVexlCircle>();
    RegisterVexlClass<TVexlLabel>();
}

} // namespace vexl
