// The OpenGL surface on a real Mesa context under X: readiness and its error boxes, the font, text
// measuring in the current projection, the projections themselves.
#include "gl/GLWindow.h"
#include "tests/gl/GLTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <optional>

namespace
{
using namespace gltest;

// A surface whose picture the test decides, and whose driver can be made to lack something.
class CTestSurface : public CGLWindow
{
public:
    // Left empty, the real context's answer is used. A test sets it before the surface is shown.
    std::optional<GLContextFacts> facts; // what the driver says instead of the real context
    // Runs inside DrawScene after the clear, so a picture starts from black whatever was drawn
    // before.
    std::function<void(CTestSurface&)> draw;
    // Counts the passes that got beyond the readiness check; 0 after a grab proves the scene was
    // refused.
    int drawn = 0;

    bool DrawScene(bool) override
    {
        if (!IsReady())
            return false;
        ++drawn;
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (draw)
            draw(*this);
        return true;
    }
    using CGLWindow::MakeCurrent;

protected:
    // The real query runs even when its answer is replaced, because a texture limit may still be
    // borrowed from it.
    GLContextFacts QueryContext() override
    {
        GLContextFacts real = CGLWindow::QueryContext();
        if (!facts)
            return real;
        GLContextFacts f = *facts;
        // A limit of 0 means the test does not care and takes the real one; a set limit such as
        // 512 is kept.
        f.maxTextureSize = f.maxTextureSize ? f.maxTextureSize : real.maxTextureSize;
        return f;
    }
};

// The answer of a driver that lacks nothing. The failure cases start from it and clear flags; the
// texture limit is not set here.
GLContextFacts Sound()
{
    GLContextFacts f;
    f.surface = f.formatOk = f.created = f.current = true;
    return f;
}

TEST(GLWindow, ARealContextIsReadyWithItsFontAndNoBox)
{
    // Declared before the surface so that it outlives it: a box raised while the surface is being
    // destroyed still lands in the script.
    ScopedBoxes b;
    CTestSurface s;
    s.resize(200, 100);
    ASSERT_TRUE(ShowAndSettle(s, s));
    EXPECT_TRUE(s.IsReady());
    EXPECT_TRUE(b.boxes.shown.empty()) << b.boxes.Texts().join("|").toStdString();
    EXPECT_NE(s.FontListBase(), 0u);
    EXPECT_GT(s.CharWidth('W'), s.CharWidth('i'));
    EXPECT_GT(s.CharWidth(' '), 0);
    EXPECT_EQ(s.CharWidth(10), 0);
    EXPECT_GT(s.CharWidth(0xB0), 0) << "the degree sign";
    EXPECT_EQ(s.GetTextPixelWidth("ab"), unsigned(s.CharWidth('a') + s.CharWidth('b')));
    EXPECT_EQ(s.GetTextPixelWidth(""), 0u);
    // The font's lists exist in the context.
    ASSERT_TRUE(s.MakeCurrent());
    // glIsList answers for the current context, so MakeCurrent has to come first. The first and
    // last list are probed as the two ends of the range.
    EXPECT_TRUE(glIsList(s.FontListBase()));
    EXPECT_TRUE(glIsList(s.FontListBase() + CGLWindow::FontLists - 1));
    QSurfaceFormat f = s.format();
    EXPECT_GE(f.depthBufferSize(), 16);
    // Display lists and the matrix stack do not exist in a core profile.
    EXPECT_EQ(f.profile(), QSurfaceFormat::CompatibilityProfile);
}

TEST(GLWindow, ContextFailuresAreBoxedInTheirOwnWordsAndNothingIsDrawn)
{
    struct Case
    {
        const char* what;
        GLContextFacts facts;
        const char* text;
    } cases[] = {
        {"no device context",
         []
         {
             auto f = Sound();
             f.surface = false;
             return f;
         }(),
         "Can't Create A GL Device Context."},
        {"no pixel format",
         []
         {
             auto f = Sound();
             f.formatOk = false;
             return f;
         }(),
         "Can't Find A Suitable PixelFormat."},
        {"no rendering context",
         []
         {
             auto f = Sound();
             f.created = false;
             // Both flags are cleared, yet the text expected is the one for the rendering context:
             // that failure is reported ahead of the pixel format.
             f.formatOk = false;
             return f;
         }(),
         "Can't Create A GL Rendering Context."},
        {"not current",
         []
         {
             auto f = Sound();
             f.current = false;
             return f;
         }(),
         "Can't Activate The GL Rendering Context."},
    };
    for (const Case& c : cases)
    {
        ScopedBoxes b;
        CTestSurface s;
        s.facts = c.facts;
        s.resize(120, 80);
        ASSERT_TRUE(ShowAndSettle(s, s)) << c.what;
        EXPECT_FALSE(s.IsReady()) << c.what;
        // An assertion, since the lines below index the first box. Exactly one also shows that a
        // failure is not followed by further boxes.
        ASSERT_EQ(b.boxes.shown.size(), 1u) << c.what;
        EXPECT_EQ(b.boxes.shown[0].text, QString::fromLatin1(c.text));
        EXPECT_EQ(b.boxes.shown[0].caption, QStringLiteral("ERROR"));
        EXPECT_EQ(b.boxes.shown[0].icon, MsgIcon::Warning);
        EXPECT_EQ(s.FontListBase(), 0u);
        // The grab forces a paint, which gives DrawScene its chance to run before the counter is
        // read.
        const QImage picture = s.grabFramebuffer();
        EXPECT_EQ(s.drawn, 0) << c.what;
        EXPECT_EQ(CountPixels(picture, [](QRgb p) { return !Black(p); }), 0) << c.what;
        EXPECT_FALSE(s.ResizeScene(50, 50)) << "sizing only records the size";
        EXPECT_EQ(s.ClientWidth(), 50);
    }
}

TEST(GLWindow, ASmallTextureLimitWarnsAndTheSurfaceStaysReady)
{
    ScopedBoxes b;
    CTestSurface s;
    s.facts = Sound();
    s.facts->maxTextureSize = 512;
    s.resize(120, 80);
    ASSERT_TRUE(ShowAndSettle(s, s));
    EXPECT_TRUE(s.IsReady());
    EXPECT_EQ(b.boxes.Texts(), QStringList{"Not enough OpenGL texture map memory!"});
    EXPECT_EQ(b.boxes.shown[0].caption, QString()) << "the application's own box";
}

TEST(GLWindow, ResizeSceneStoresTheSizeAndSetsAViewportOnePixelLarger)
{
    CTestSurface s;
    EXPECT_FALSE(s.ResizeScene(640, 480)) << "no context yet";
    EXPECT_EQ(s.ClientWidth(), 640);
    EXPECT_EQ(s.ClientHeight(), 480);
    s.resize(160, 120);
    ASSERT_TRUE(ShowAndSettle(s, s));
    ASSERT_TRUE(s.MakeCurrent());
    // Zero is raised to 1 in both directions, which also keeps the aspect ratio defined. The
    // viewport then measures 1 + 1 = 2.
    EXPECT_TRUE(s.ResizeScene(0, 0));
    EXPECT_EQ(s.ClientWidth(), 1);
    EXPECT_EQ(s.ClientHeight(), 1);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 2, 2}));

    EXPECT_TRUE(s.ResizeScene(300, 200));
    GLdouble p[16];
    // OpenGL stores matrices by column: p[0] and p[5] scale x and y, p[10] scales depth and p[13]
    // shifts y.
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    EXPECT_NEAR(p[5], 1.0 / 0.6, 1e-6) << "the half field of view has a tangent of 0.6";
    // The aspect is 300 / 200 = 1.5, so the x scale is 1.667 / 1.5 = 1.111.
    EXPECT_NEAR(p[0], 1.0 / 0.6 / 1.5, 1e-6);
    // Near plane 1 and far plane 11 give -12 / 10 = -1.2.
    EXPECT_NEAR(p[10], -(11.0 + 1.0) / (11.0 - 1.0), 1e-6);

    // The stored size is what the orthographic projection uses.
    ASSERT_TRUE(s.SetOrthoProjection());
    // Here the viewport is exactly the stored size, without the extra pixel of ResizeScene.
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 300, 200}));
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    // Half the width is 0.5 * 300 / 200 = 0.75, so the scale is 2 / 1.5 = 1.333.
    EXPECT_NEAR(p[0], 2.0 / 1.5, 1e-6) << "x from -0.75 to 0.75";
    EXPECT_NEAR(p[5], 2.0, 1e-6) << "y from 0 to 1";
    EXPECT_NEAR(p[13], -1.0, 1e-6);
}

TEST(GLWindow, TextIsMeasuredByUnprojectingWindowPixels)
{
    CTestSurface s;
    s.resize(200, 100);
    ASSERT_TRUE(ShowAndSettle(s, s));
    ASSERT_TRUE(s.MakeCurrent());
    s.ResizeScene(200, 100);
    ASSERT_TRUE(s.SetOrthoProjection());
    glLoadIdentity();
    // x runs -1 to 1 over 200 pixels, y 0 to 1 over 100: a pixel is 0.01 units either way.
    EXPECT_NEAR(s.GetTextWidth(""), -0.01, 1e-9) << "X(0) - X(1): minus one pixel";
    // The measure runs from pixel 1 to the pixel at the summed width, hence one pixel less than
    // the sum.
    EXPECT_NEAR(s.GetTextWidth("Wi"), (s.CharWidth('W') + s.CharWidth('i') - 1) * 0.01, 1e-9);
    EXPECT_NEAR(s.GetTextHeight(), 0.09, 1e-9) << "9 pixels";
    // Both unprojected points shift by the same amount, so their difference stays.
    glTranslated(0.3, 0.2, 0.0);
    EXPECT_NEAR(s.GetTextWidth(""), -0.01, 1e-9) << "a translation does not change a width";
}

TEST(GLWindow, PrintTextDrawsGlyphsAtTheRasterPositionAndSkipsControlCodes)
{
    CTestSurface s;
    s.resize(200, 60);
    // Swaps the draw hook and grabs a fresh frame, so the pictures differ only in their text.
    auto picture = [&](const char* text)
    {
        s.draw = [text](CTestSurface& w)
        {
            w.SetOrthoProjection();
            glLoadIdentity();
            glColor3d(1, 1, 1);
            glRasterPos2d(-0.9, 0.3);
            // The text goes in as an argument, so a percent sign in it would not be read as a
            // format. A null text tests a null format.
            w.PrintText(text ? "%s" : nullptr, text);
        };
        return s.grabFramebuffer();
    };
    ASSERT_TRUE(ShowAndSettle(s, s));
    // The literal is split because A is a hex digit: joined, it would be read as part of the \x1f
    // escape.
    const QImage a = picture("A"),
                 controlA = picture("\x01\x1f"
                                    "A"),
                 none = picture(nullptr);
    const QImage wide = picture("WWWW");
    auto lit = [](const QImage& img) { return CountPixels(img, [](QRgb p) { return qRed(p) > 128; }); };
    EXPECT_GT(lit(a), 8);
    // Whole pictures are compared, so the codes must not move the raster position either.
    EXPECT_EQ(a, controlA) << "codes below 32 draw nothing";
    EXPECT_EQ(lit(none), 0);
    EXPECT_GT(lit(wide), 3 * lit(a));
    // The glyph sits right of the raster position, on its baseline 0.3 up (18 pixels).
    const double half = 0.5 * 200 / 60, x0 = (-0.9 + half) / (2 * half) * 200;
    double cx = 0, cy = 0;
    // Image rows count downwards, so the baseline is row 60 - 18 = 42. The search is centred a
    // little right of and above the raster position, at (49, 38).
    ASSERT_TRUE(Centroid(
        a, int(x0) + 3, 60 - 18 - 4, 8, [](QRgb p) { return qRed(p) > 128; }, cx, cy));
    EXPECT_GE(cx, x0);
    EXPECT_LT(cx, x0 + s.CharWidth('A'));
    EXPECT_LT(cy, 60 - 18.0) << "above the baseline";
}
} // namespace
