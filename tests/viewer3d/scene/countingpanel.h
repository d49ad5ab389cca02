#pragma once
// A scene panel that only counts the repaints a scene asks of it.
#include "viewer3d/scene/vexlscene.h"

struct CountingPanel : vexl::TVexlScenePanel
{
    int repaints = 0;
    void Repaint() override { ++repaints; }
};
