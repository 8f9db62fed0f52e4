#include "gl/BathyDisplay.h"

#include <GL/gl.h>
#include <QMouseEvent>
#include <cstdio>

CBathyDisplay::CBathyDisplay(QWidget* parent) : CGLWindow(parent)
{
    setMouseTracking(true);
}

void CBathyDisplay::mousePressEvent(QMouseEvent* event)
{
    // The picture takes the buttons and does nothing with them; a press here does not move the window.
    event->accept();
}

CBathyDisplay::~CBathyDisplay()
{
    // Done here, before the base class is torn down.
    ReleaseGLContext();
}

void CBathyDisplay::OnPing(const float* times, unsigned count)
{
    if (m_profile.ProcessPing(times, count))
        RequestDraw(true);
}

void CBathyDisplay::SetDepthPalette()
{
    m_palette = BathyDepthPalette();
    RequestDraw(true);
}

void CBathyDisplay::SetPointColour(uint32_t colour)
{
    m_pointColour = colour;
    RequestDraw(false);
}

// The slot is not range-checked, so it must be a valid palette index.
void CBathyDisplay::PaletteColour(int slot)
{
    // Each component at (component div 2) / 127: 254 and 255 are both full intensity.
    const RampColour& c = m_palette[size_t(slot)];
    glColor3d((c.r / 2) / 127.0, (c.g / 2) / 127.0, (c.b / 2) / 127.0);
}

void CBathyDisplay::Label(double x, double y, double z, const char* text)
{
    // The raster position takes on the current colour, so a label's colour has to be set before
    // this call.
    glRasterPos3d(x, y, z);
    PrintText("%s", text);
}

bool CBathyDisplay::DrawScene(bool)
{
    if (!IsReady() || !MakeCurrent())
        return false;
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The unit square of the plot centred in the perspective view.
    glTranslated(-0.5, -0.5, -1.2);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const bool soundings = m_profile.SoundingCount() >= 2;
    // Parted before the axes are labelled too, so a flat first ping gets distinct tick labels.
    if (soundings)
        m_profile.SeparateEqualRanges();
    DrawAxes();
    if (soundings)
        DrawSoundings();
    else if (!m_profile.HasBeamSpacing())
        DrawWaiting();

    glColor3d(1.0, 1.0, 1.0);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glFlush();
    return true;
}

void CBathyDisplay::DrawAxes()
{
    const CBathyProfile& p = m_profile;
    glColor3d(1.0, 1.0, 1.0);
    glBegin(GL_LINES);
    glVertex2d(0.0, 0.0);
    glVertex2d(0.0, 1.0);
    glVertex2d(0.0, 0.0);
    glVertex2d(1.0, 0.0);
    for (double side : {-0.01, 0.01})
    {
        glVertex2d(0.0, 1.0);
        glVertex2d(side, 0.99);
        glVertex2d(1.0, 0.0);
        glVertex2d(0.99, side);
    }
    glEnd();
    Label(-GetTextWidth("Depth [m]") - 0.01, 0.999, 0.0, "Depth [m]");
    Label(1.0, -0.02, 0.0, "Swath [m]");

    char text[64];
    const double h = GetTextHeight();
    // Nine depth ticks: the maximum at the bottom (0.1), the minimum at the top (0.9).
    for (int i = 0; i <= 8; ++i)
    {
        const double y = (i + 1) * 0.1;
        glBegin(GL_LINES);
        glVertex2d(-0.02, y);
        glVertex2d(0.02, y);
        glEnd();
        p.DepthTickLabel(i, text, sizeof text);
        Label(-GetTextWidth(text) - 0.01, y - 0.5 * h, 0.06, text);
    }
    // Nine swath ticks, labelled symmetrically about the swath's centre.
    for (int i = 0; i <= 8; ++i)
    {
        const double x = (i + 1) * 0.1;
        glBegin(GL_LINES);
        glVertex2d(x, -0.02);
        glVertex2d(x, 0.02);
        glEnd();
        p.SwathTickLabel(i, text, sizeof text);
        Label(x - 0.5 * GetTextWidth(text), -0.01 - h, 0.06, text);
    }
    // A third axis from the origin into the depth of the view.
    glBegin(GL_LINES);
    glVertex3d(0.0, 0.0, 0.0);
    glVertex3d(0.0, 0.0, -2.0);
    glEnd();
}

void CBathyDisplay::DrawSoundings()
{
    const CBathyProfile& p = m_profile;
    glPointSize(3.0f);
    glBegin(GL_POINTS);
    for (unsigned i = 0; i < p.SoundingCount(); ++i)
    {
        PaletteColour(p.ColourSlot(i));
        glVertex3d(p.PlotX(i), p.PlotY(p.Depth(i)), 0.0);
    }
    glEnd();
    glPointSize(1.0f);

    // The ping's shallowest and deepest depth, marked on the depth axis.
    GLfloat width = 1.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    glLineWidth(2.0f * width);
    glColor3d(1.0, 0.0, 0.0);
    char text[64];
    const double h = GetTextHeight();
    const double ys[2] = {p.PlotY(p.PingShallowest()), p.PlotY(p.PingDeepest())};
    double labelY[2];
    MarkerLabelHeights(ys[0], ys[1], h, labelY[0], labelY[1]);
    for (int k = 0; k < 2; ++k)
    {
        glBegin(GL_LINES);
        glVertex2d(-0.02, ys[k]);
        glVertex2d(0.02, ys[k]);
        glEnd();
        std::snprintf(text, sizeof text, "%.1f", k == 0 ? p.PingShallowest() : p.PingDeepest());
        // Right of the ticks' ends, on its marker's height, where no tick or tick label lies.
        Label(MarkerLabelX, labelY[k], 0.0, text);
    }
    glLineWidth(width);
}

void CBathyDisplay::DrawWaiting()
{
    const char* text = WaitingText;
    glColor3d(0.8, 0.8, 0.8);
    Label(0.5 - 0.5 * GetTextWidth(text), 0.5, 0.0, text);
}
