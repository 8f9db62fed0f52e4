/*
 * Draws the water-column image as a fan: a texture stretched from the apex at the origin out to
 * the arc, with the range grid and the bottom points on top. Data goes into the model first. An
 * accepted image is copied to the texture at once when the context is ready, otherwise InitTexture
 * picks it up from the model's buffer. Drawing itself happens in DrawScene, which the setters
 * reach through RequestDraw; new beam angles and travel times ask for no paint and show with the
 * next picture.
 */
#include "gl/WedgeDisplay.h"

#include <GL/gl.h>
#include <QMouseEvent>
#include <cmath>
#include <cstdio>

CWedgeDisplay::CWedgeDisplay(QWidget* parent) : CGLWindow(parent)
{
    setMouseTracking(true);
}

CWedgeDisplay::~CWedgeDisplay()
{
    // Must run in this destructor: once the base class's destructor runs, a virtual call no longer
    // reaches this class's ReleaseScene and the texture would not be deleted.
    ReleaseGLContext();
}

void CWedgeDisplay::SetDisplayRange(double metres)
{
    m_model.SetDisplayRange(metres);
    RequestDraw(true);
}

void CWedgeDisplay::SetBeamAngles(unsigned n, double first, double last, const float* angles, unsigned count)
{
    // The arc is worked out here, once per set of angles, not per picture. Nothing is redrawn.
    m_model.SetBeamAngles(n, first, last, angles, count);
}

void CWedgeDisplay::SetBeamTimes(const float* times, unsigned count, double soundSpeed)
{
    m_model.SetBeamTimes(times, count, soundSpeed);
}

void CWedgeDisplay::OnImageData(const uint8_t* data, unsigned beams, unsigned samples)
{
    // A refused image asks for no paint.
    if (!m_model.TakeImage(data, beams, samples))
        return;
    // Without a context yet the texels wait in the buffer: the texture is made from it.
    if (IsReady() && m_textureOk && MakeCurrent())
        Upload();
    RequestDraw(true);
}

void CWedgeDisplay::SetPalette(uint32_t mode, uint8_t offset, uint8_t gain)
{
    m_model.SetPalette(mode, offset, gain);
    RequestDraw(false);
}

bool CWedgeDisplay::InitScene()
{
    return InitTexture();
}

bool CWedgeDisplay::InitTexture()
{
    // Cleared first, so that after any failure below DrawScene leaves the image out.
    m_textureOk = false;
    if (!m_model.Texels() || !MakeCurrent())
    {
        SetReady(false);
        return false;
    }
    // Empties the error flags left by earlier calls, so the check below sees only errors raised by
    // making this texture.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Allocates the full texture size once; Upload later replaces part of it without allocating
    // again. The internal format has no alpha, so the alpha of the texels is not used.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, CWedgeModel::TextureWidth, CWedgeModel::TextureHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, m_model.Texels());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The default minifying filter expects mipmaps. Only level 0 exists, and with that filter the
    // texture would be incomplete and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (!texture || glGetError() != GL_NO_ERROR)
    {
        if (texture)
            glDeleteTextures(1, &texture);
        ReportLater(QString(), QStringLiteral("Error Initializing OpenGL, Imagery Display Disabled"),
                    MsgIcon::None);
        return false;
    }
    // Stored only after the error check, so m_texture never takes a name that was just deleted.
    m_texture = texture;
    m_textureOk = true;
    return true;
}

void CWedgeDisplay::ReleaseScene()
{
    if (m_texture)
    {
        GLuint texture = m_texture;
        glDeleteTextures(1, &texture);
    }
    // Zeroed so that a second release deletes nothing and Upload is not called on a texture that
    // is gone.
    m_texture = 0;
    m_textureOk = false;
}

void CWedgeDisplay::Upload()
{
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // The buffer mirrors the whole texture, so its rows are a texture row apart.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, CWedgeModel::TextureWidth);
    // Sends only the part the image fills, starting at texel (0, 0).
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(m_model.UploadWidth()), GLsizei(m_model.UploadRows()),
                    GL_RGBA, GL_UNSIGNED_BYTE, m_model.Texels());
    // The row length is state of the context; left set, it would apply to later uploads too.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// glOrtho multiplies the current matrix, so callers select the projection matrix and load the
// identity first. With near 0 and far -1 a z of 0 maps to 2 x 0 - 1 = -1, exactly the near plane,
// so points given by x and y alone are kept. An infinite or NaN edge makes the sum of the four not
// finite, which one test catches.
void CWedgeDisplay::SetWedgeProjection()
{
    const CWedgeModel::Box b = m_model.Projection(ClientWidth(), ClientHeight());
    // A degenerate box would leave the projection undefined: keep the identity instead.
    if (std::isfinite(b.left + b.right + b.bottom + b.top) && b.left != b.right && b.bottom != b.top)
        glOrtho(b.left, b.right, b.bottom, b.top, 0.0, -1.0);
}

bool CWedgeDisplay::SetOrthoProjection()
{
    if (!MakeCurrent())
        return false;
    // DrawScene comes through here for each picture, so a change in the model's box shows without
    // a resize.
    SetViewport(0, 0, ClientWidth(), ClientHeight());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetWedgeProjection();
    glMatrixMode(GL_MODELVIEW);
    return true;
}

bool CWedgeDisplay::ResizeScene(int cx, int cy)
{
    // Stored even when the surface is not ready, so the first picture already has the right size.
    StoreClientSize(cx, cy);
    if (!IsReady() || !MakeCurrent())
        return false;
    SetViewport(0, 0, ClientWidth(), ClientHeight());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetWedgeProjection();
    glMatrixMode(GL_MODELVIEW);
    RequestDraw(false);
    return true;
}

bool CWedgeDisplay::DrawScene(bool)
{
    if (!IsReady() || !SetOrthoProjection())
        return false;
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Clears the modelview matrix, not the projection: SetOrthoProjection has left GL_MODELVIEW
    // selected.
    glLoadIdentity();
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Without a drawable image the grid and the points are left out too, and the picture is just
    // black.
    if (m_textureOk && m_model.CanDrawImage())
    {
        DrawWedgeImage();
        DrawRangeGrid();
        DrawBottomPoints();
    }
    glColor3d(1.0, 1.0, 1.0);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    return true;
}

// The strip alternates apex and arc point. Three arc points give six vertices and four triangles,
// of which two have an area and two collapse because both apex vertices coincide. The apex is
// repeated with each point's own s, so a texture column runs straight along its ray.
void CWedgeDisplay::DrawWedgeImage()
{
    const unsigned vertices = m_model.VertexCount();
    // The last sample just inside the arc; sample 0 at the apex.
    const double t1 = m_model.TextureT() - 0.001;
    // Also sets alpha to 1. A texture without alpha takes it from here, so the image covers the
    // background although blending is on.
    glColor3d(1.0, 1.0, 1.0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glBegin(GL_TRIANGLE_STRIP);
    for (unsigned v = 0; v < vertices; ++v)
    {
        const double s = m_model.TextureS(v);
        glTexCoord2d(s, 0.0);
        glVertex2d(0.0, 0.0);
        glTexCoord2d(s, t1);
        glVertex2d(m_model.ArcX(v), m_model.ArcY(v));
    }
    glEnd();
    // The lines and points that follow would otherwise take their colour from the texture.
    glDisable(GL_TEXTURE_2D);
}

void CWedgeDisplay::DrawRangeGrid()
{
    if (!m_model.GridDrawn())
        return;
    const CWedgeModel& m = m_model;
    const unsigned last = m.VertexCount() - 1;
    glColor3d(1.0, 0.0, 0.0);
    glBegin(GL_LINES);
    glVertex2d(0.0, 0.0);
    glVertex2d(m.ArcX(0), m.ArcY(0));
    glEnd();
    glEnable(GL_LINE_STIPPLE);
    // Each bit of the pattern lasts 4 pixels, so the nadir line runs 4 pixels off, 4 on.
    glLineStipple(4, 0xAAAA);
    glBegin(GL_LINES);
    glVertex2d(0.0, m.NadirLow());
    glVertex2d(0.0, m.NadirHigh());
    glEnd();
    // Turned off before the second edge and the rings, which are solid.
    glDisable(GL_LINE_STIPPLE);
    glBegin(GL_LINES);
    glVertex2d(0.0, 0.0);
    glVertex2d(m.ArcX(last), m.ArcY(last));
    glEnd();

    char label[64];
    for (int k = 0; k < 5; ++k)
    {
        const double r = CWedgeModel::RingRadius(k);
        // Straight segments between the beams' own positions on the ring.
        glBegin(GL_LINE_STRIP);
        for (unsigned v = 0; v <= last; v += 3)
            glVertex2d(r * m.ArcX(v), r * m.ArcY(v));
        glEnd();
        // r is a fraction of the display range: 0.5 at a range of 75 reads 37.5m. %g drops
        // trailing zeros.
        std::snprintf(label, sizeof label, "%g%s", m.DisplayRange() * r, "m");
        double x1, y1, x2, y2;
        // The text is measured in the current projection, so the wedge's projection must already
        // be set; the same label takes more units in a smaller window.
        m.RingLabelPlaces(r, GetTextWidth(label), GetTextHeight(), x1, y1, x2, y2);
        // Bitmap text takes the colour current when the raster position is set, so the labels are
        // red like the lines.
        glRasterPos2d(x1, y1);
        PrintText("%s", label);
        glRasterPos2d(x2, y2);
        PrintText("%s", label);
    }
    glColor3d(1.0, 1.0, 1.0);
}

void CWedgeDisplay::DrawBottomPoints()
{
    if (!m_model.BottomPointsOn())
        return;
    glColor3d(0.0, 1.0, 0.0);
    glPointSize(2.0f);
    glBegin(GL_POINTS);
    double x = 0.0, y = 0.0;
    // Beams for which the model gives no point are skipped.
    for (unsigned i = 0; i < m_model.BeamCount(); ++i)
        if (m_model.BottomPoint(i, x, y))
            glVertex2d(x, y);
    glEnd();
    glPointSize(1.0f);
}

void CWedgeDisplay::mousePressEvent(QMouseEvent* event)
{
    // The right button only asks for a repaint of the same data.
    if (event->button() == Qt::RightButton)
        RequestDraw(false);
    // The picture takes the other buttons and does nothing with them: a press here does not move the
    // window.
    event->accept();
}
