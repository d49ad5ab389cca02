#pragma once
// Renders into a framebuffer object of a compatibility-profile context made on
// an offscreen surface (needs a real X server: the test runs under xvfb-run).
#include <GL/gl.h>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <array>
#include <gtest/gtest.h>
#include <memory>

struct GlFixture : ::testing::Test
{
    static constexpr int W = 100, H = 100;
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;

    void SetUp() override;
    void TearDown() override;
    // RGB of the pixel at (x, y), origin bottom left as GL counts.
    std::array<int, 3> pixel(int x, int y) const;
    // Window coordinates of a point through the current matrices.
    std::array<double, 3> project(double x, double y, double z) const;
};
