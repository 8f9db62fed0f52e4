/*
 * Readies the context Qt makes and keeps font, viewport and readiness in step with it. For a new
 * context initializeGL checks it, builds the font lists and sets the default state; resizeGL
 * stores the size and sets the projection; paintGL puts the stored viewport back and calls the
 * derived DrawScene. m_ready holds back drawing until the checks have passed, and m_newData
 * carries the reason for a paint from RequestDraw to DrawScene. List numbers mean something only
 * in the context that made them, so they are cleared when it goes.
 */
#include "gl/GLWindow.h"

#include "platform/MessageBox.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QOpenGLContext>
#include <QPainter>
#include <QSurfaceFormat>
#include <QTimer>
#include <QWindow>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace
{
// The characters of codes 128 to 159 in the Windows ANSI set the texts are written in; 0 where it has
// none. Codes 160 to 255 are Latin-1.
constexpr char16_t Ansi80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// 0 means no character, and BuildFont then gives the code no width: 0x80 gives 0x20AC, 0x81 gives
// 0, and 0x41 passes through unchanged.
char16_t AnsiChar(int code)
{
    if (code < 32)
        return 0;
    if (code >= 0x80 && code < 0xA0)
        return Ansi80[code - 0x80];
    return char16_t(code);
}

QSurfaceFormat SurfaceFormat()
{
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    f.setRedBufferSize(8);
    f.setGreenBufferSize(8);
    f.setBlueBufferSize(8);
    f.setAlphaBufferSize(0);
    f.setDepthBufferSize(16);
    f.setStencilBufferSize(0);
    // Buffer swaps do not wait for the vertical retrace.
    f.setSwapInterval(0);
    return f;
}
} // namespace

CGLWindow::CGLWindow(QWidget* parent) : QOpenGLWidget(parent)
{
    setFormat(SurfaceFormat());
}

CGLWindow::~CGLWindow()
{
    // The context goes with the widget below; this part of the object is gone by then.
    disconnect(m_contextGone);
    // By now the virtual ReleaseScene is the empty one of this class. A derived override is
    // reached only by a release made before the derived part is destroyed.
    ForgetContext();
}

GLContextFacts CGLWindow::QueryContext()
{
    GLContextFacts f;
    f.surface = window() && window()->windowHandle();
    QOpenGLContext* ctx = context();
    f.created = ctx && ctx->isValid();
    if (f.created)
    {
        const QSurfaceFormat got = ctx->format();
        f.formatOk = got.redBufferSize() >= 8 && got.greenBufferSize() >= 8 && got.blueBufferSize() >= 8 &&
                     got.depthBufferSize() >= 16;
        f.current = QOpenGLContext::currentContext() == ctx;
    }
    if (f.current)
    {
        GLint size = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        f.maxTextureSize = size;
    }
    return f;
}

bool CGLWindow::CreateGLContext()
{
    const GLContextFacts facts = QueryContext();
    const char* error = nullptr;
    // formatOk is also false when there is no context, so it counts only together with created;
    // otherwise a missing context would be reported as a bad pixel format.
    if (!facts.surface)
        error = "Can't Create A GL Device Context.";
    else if (!facts.formatOk && facts.created)
        error = "Can't Find A Suitable PixelFormat.";
    else if (!facts.created)
        error = "Can't Create A GL Rendering Context.";
    else if (!facts.current)
        error = "Can't Activate The GL Rendering Context.";
    if (error)
    {
        ReleaseGLContext();
        // The flag is not reset, so a window reports a failed context once, even if initializeGL
        // and the timer of showEvent both come here.
        if (!m_failureReported)
            ReportLater(QStringLiteral("ERROR"), QString::fromLatin1(error), MsgIcon::Warning);
        m_failureReported = true;
        return false;
    }
    BuildFont();
    // A low limit only warns; the surface still becomes ready.
    if (facts.maxTextureSize < 1024)
        ReportLater(QString(), QStringLiteral("Not enough OpenGL texture map memory!"), MsgIcon::None);
    m_ready = true;
    return true;
}

bool CGLWindow::InitGLState()
{
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    return true;
}

// GL objects can be deleted only while their context is current; failing that is reported only if
// the surface had been ready. ReleaseScene runs on each call that gets the context, even when
// nothing was made or it has run before, so overrides must cope with both.
void CGLWindow::ForgetContext()
{
    if (context() && MakeCurrent())
    {
        if (m_fontBase)
            glDeleteLists(m_fontBase, FontLists);
        ReleaseScene();
    }
    else if (m_ready)
        ReportLater(QStringLiteral("SHUTDOWN ERROR"), QStringLiteral("Release Of DC And RC Failed."),
                    MsgIcon::Information);
    m_fontBase = 0;
    m_ready = false;
}

bool CGLWindow::ReleaseGLContext()
{
    ForgetContext();
    return true;
}

void CGLWindow::initializeGL()
{
    // Qt makes the context again when the widget moves to another window; this surface starts over.
    disconnect(m_contextGone);
    m_contextGone =
        connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { ForgetContext(); });
    m_fontBase = 0;
    if (!CreateGLContext())
        return;
    InitGLState();
    InitScene();
}

void CGLWindow::showEvent(QShowEvent* event)
{
    QOpenGLWidget::showEvent(event);
    // When Qt could not make a context at all, initializeGL never runs: say so once shown.
    QTimer::singleShot(0, this,
                       [this]
                       {
                           // Without an area Qt has not yet tried to make a context, so that case
                           // is not taken for a failure.
                           if (isVisible() && width() > 0 && height() > 0 && !m_ready && !isValid())
                               CreateGLContext();
                       });
}

void CGLWindow::resizeGL(int w, int h)
{
    // Qt passes logical sizes while the viewport counts device pixels: 480 wide at a ratio of 1.5
    // becomes 720.
    const qreal dpr = devicePixelRatioF();
    ResizeScene(int(w * dpr), int(h * dpr));
}

void CGLWindow::paintGL()
{
    if (!m_ready)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    const bool repaintOnly = !m_newData;
    // Cleared before DrawScene, so new data announced during the drawing is kept for the next
    // paint.
    m_newData = false;
    DrawScene(repaintOnly);
    // The picture is cleared with alpha 0; Qt composes the widget by its alpha, so it is made opaque.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    // With the colour channels masked, this clear sets alpha to 1 and leaves the picture as drawn.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // InitGLState sets the clear colour once per context, so it is put back for the next picture.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

bool CGLWindow::MakeCurrent()
{
    QOpenGLContext* ctx = context();
    if (!ctx || !ctx->isValid())
        return false;
    if (QOpenGLContext::currentContext() != ctx)
        makeCurrent();
    // makeCurrent returns nothing, so success is judged by which context is current afterwards.
    return QOpenGLContext::currentContext() == ctx;
}

void CGLWindow::RequestDraw(bool newData)
{
    // A plain repaint request must not wipe out new data still waiting, since Qt may merge several
    // updates into one paint.
    m_newData = m_newData || newData;
    update();
}

// Both sizes stay at least 1 because the projections divide by the height.
void CGLWindow::StoreClientSize(int cx, int cy)
{
    m_clientWidth = cx > 0 ? cx : 1;
    m_clientHeight = cy > 0 ? cy : 1;
}

void CGLWindow::SetViewport(int x, int y, int w, int h)
{
    m_viewport = {x, y, w, h};
    glViewport(x, y, w, h);
}

void CGLWindow::ReportLater(const QString& caption, const QString& text, MsgIcon icon)
{
    // The texts are captured by value, as the call runs later from the event loop. Qt drops it if
    // the window is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, caption, text, icon]
        {
            if (caption.isEmpty())
                platform::MessageBox(this, text, MsgButtons::Ok, icon);
            else
                platform::CaptionedMessageBox(this, caption, text, MsgButtons::Ok, icon);
        },
        Qt::QueuedConnection);
}

void CGLWindow::BuildFont()
{
    m_fontBase = glGenLists(FontLists);
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setPixelSize(FontHeight);
    // Display-list glyphs are one bit deep: hinted monochrome glyphs read better than thresholded grey.
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    for (int c = 0; c < 256; ++c)
    {
        const char16_t ch = AnsiChar(c);
        m_charWidths[size_t(c)] = ch ? metrics.horizontalAdvance(QChar(ch)) : 0;
    }
    // The widths are already filled in, so text can still be measured without lists, while
    // PrintText draws nothing.
    if (!m_fontBase)
        return;

    const int ascent = metrics.ascent(), descent = metrics.descent();
    const int height = ascent + descent, pad = 2;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Rows are packed to whole bytes; the default alignment of 4 would make glBitmap misread rows
    // of, say, 2 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    std::vector<GLubyte> bits;
    for (int c = 32; c < 256; ++c)
    {
        const char16_t ch = AnsiChar(c);
        const int advance = m_charWidths[size_t(c)];
        // The margin keeps strokes that overhang the advance from being cut off: an advance of 6
        // gives 12 pixels, or 2 bytes a row.
        const int width = advance + 2 * pad + 2;
        QImage glyph(width, height, QImage::Format_RGB32);
        glyph.fill(Qt::black);
        if (ch)
        {
            QPainter painter(&glyph);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(pad, ascent, QString(QChar(ch)));
        }
        // Rows bottom up, most significant bit first, as glBitmap reads them.
        const int rowBytes = (width + 7) / 8;
        bits.assign(size_t(rowBytes) * size_t(height), 0);
        for (int y = 0; y < height; ++y)
        {
            const QRgb* line = reinterpret_cast<const QRgb*>(glyph.constScanLine(height - 1 - y));
            // Pixel 10 of a row lands in byte 1 under the mask 0x80 >> 2, which is 0x20.
            for (int x = 0; x < width; ++x)
                if (qGray(line[x]) > 127)
                    bits[size_t(y * rowBytes + x / 8)] |= GLubyte(0x80 >> (x % 8));
        }
        glNewList(m_fontBase + unsigned(c - 32), GL_COMPILE);
        // The origin puts the raster position on the baseline, past the left margin, and the
        // advance then moves it on for the next character. The bits are copied into the list, so
        // the buffer can be reused.
        glBitmap(width, height, GLfloat(pad), GLfloat(descent), GLfloat(advance), 0.0f, bits.data());
        glEndList();
    }
    glPopClientAttrib();
}

unsigned CGLWindow::GetTextPixelWidth(const char* text) const
{
    unsigned w = 0;
    // Read as unsigned bytes, since codes above 127 could otherwise index below the table. A null
    // text has width 0.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p)
        w += unsigned(m_charWidths[*p]);
    return w;
}

namespace
{
// Object coordinates of a window point at window depth 0, through the current matrices and viewport.
void UnprojectNear(double wx, double wy, double& x, double& y)
{
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble z = 0.0;
    // If the matrices cannot be inverted, both points of a measurement become 0, and so does their
    // difference.
    if (gluUnProject(wx, wy, 0.0, modelview, projection, viewport, &x, &y, &z) != GL_TRUE)
        x = y = 0.0;
}
} // namespace

// Measures from pixel 1 to the text's pixel width, so a text of 20 pixels yields the object width
// of 19.
double CGLWindow::GetTextWidth(const char* text) const
{
    double x1, y1, xw, yw;
    UnprojectNear(double(GetTextPixelWidth(text)), 0.0, xw, yw);
    UnprojectNear(1.0, 0.0, x1, y1);
    return xw - x1;
}

double CGLWindow::GetTextHeight() const
{
    double x1, y1, x10, y10;
    UnprojectNear(0.0, 10.0, x10, y10);
    UnprojectNear(0.0, 1.0, x1, y1);
    return y10 - y1;
}

void CGLWindow::PrintText(const char* format, ...)
{
    if (!format || !m_fontBase)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Covers empty text and a failed format. Longer text is cut to 255 characters, and n then
    // exceeds what is stored, so the loop below stops at the terminator instead.
    if (n <= 0)
        return;
    // Codes below 32 have no list: they are left out rather than call lists that are not the font's.
    GLubyte codes[256];
    int count = 0;
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 32)
            codes[count++] = static_cast<GLubyte>(*p);
    glPushAttrib(GL_LIST_BIT);
    // Codes serve directly as list offsets: 'A', 65, calls list m_fontBase + 33. The attribute
    // push keeps the caller's list base.
    glListBase(m_fontBase - 32);
    glCallLists(count, GL_UNSIGNED_BYTE, codes);
    glPopAttrib();
}

bool CGLWindow::SetOrthoProjection()
{
    if (!MakeCurrent())
        return false;
    SetViewport(0, 0, m_clientWidth, m_clientHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A client area of 800 by 400 gives x from -1 to 1. The matrix mode is left on modelview,
    // whose contents are not reset.
    const double half = 0.5 * m_clientWidth / m_clientHeight;
    glOrtho(-half, half, 0.0, 1.0, 0.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    return true;
}

bool CGLWindow::ResizeScene(int cx, int cy)
{
    StoreClientSize(cx, cy);
    // The size is stored even when the surface is not ready; only the viewport, projection and
    // redraw are skipped.
    if (!m_ready || !MakeCurrent())
        return false;
    SetViewport(0, 0, m_clientWidth + 1, m_clientHeight + 1);
    // At distance 1 the view is 1.2 high and, at an aspect of 2, 2.4 wide; only distances from 1
    // to 11 are drawn.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The field of view whose half has a tangent of 0.6.
    gluPerspective(61.927513122558594, double(m_clientWidth) / m_clientHeight, 1.0, 11.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    RequestDraw(false);
    return true;
}
