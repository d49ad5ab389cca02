#pragma once
// Where a scene point shows on a panel now, in the panel's pixels with the origin
// top left (as mouse positions count), for the panel and window tests.
#include "viewer3d/pathrecord.h"
#include "viewer3d/vexlpanel.h"

#include <GL/glu.h>
#include <QPointF>
#include <gtest/gtest.h>

inline QPointF projectOnPanel(vexl::TVexlPanel *panel, const pelvane::viewer3d::Point3 &p)
{
    GLdouble proj[16], mv[16];
    EXPECT_TRUE(panel->ViewMatrices(proj, mv));
    const int w = panel->PixelWidth(), h = panel->PixelHeight();
    const GLint vp[4] = {0, 0, w, h};
    GLdouble x, y, z;
    gluProject(p[0], p[1], p[2], mv, proj, vp, &x, &y, &z);
    return {x, h - y};
}
