#pragma once

#include "platform/MessageBoxService.h"

#include <QMetaObject>
#include <QOpenGLWidget>
#include <array>
#include <cstdint>

// What the surface learnt of the context Qt gave it, when it was first made.
struct GLContextFacts
{
    bool surface = false;  // a window to draw into
    bool formatOk = false; // RGBA of 8 bits a channel and a depth buffer of at least 16 bits
    bool created = false;  // a rendering context exists
    bool current = false;  // and is current on the surface
    int maxTextureSize = 0;
};

// The OpenGL child window the multibeam displays draw into: a double-buffered RGBA context with a 16-bit
// depth buffer and a swap interval of 0, on a compatibility profile so the fixed pipeline (GL 1.1) and
// GLU work. It builds a 10-pixel bitmap font into 224 display lists, measures and prints text in the
// current projection, and sets up the projection when the size changes. It draws nothing itself: the
// display's DrawScene does, when Qt paints the widget; data only asks for a paint.
//
// Qt makes the context when the widget is first shown (or grabbed); CreateGLContext then checks it and
// readies the surface. Until it is ready nothing but black is drawn. Its errors go to the platform's
// message boxes, after the GL call in progress has returned.
class CGLWindow : public QOpenGLWidget
{
    Q_OBJECT
public:
    static constexpr int FontHeight = 10;
    static constexpr unsigned FontLists = 224; // codes 32 to 255

    explicit CGLWindow(QWidget* parent = nullptr);
    ~CGLWindow() override;

    bool IsReady() const { return m_ready; }

    // Checks the context, builds the font, warns of a texture limit below 1024; true when ready.
    bool CreateGLContext();
    // The default state of the current context; always true.
    bool InitGLState();
    // Deletes the font and what the display made in the context; the surface is not ready after it.
    bool ReleaseGLContext();
    void BuildFont();

    // The advance widths of the text's characters, pixels.
    unsigned GetTextPixelWidth(const char* text) const;
    // Width of the text and height of 9 pixels, in object units of the current projection, measured
    // at window depth 0. The context must be current.
    double GetTextWidth(const char* text) const;
    double GetTextHeight() const;
    // Formats (below 256 characters) and draws at the current raster position; codes below 32 draw
    // nothing. A null format draws nothing.
    void PrintText(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The whole picture into the surface's framebuffer. repaintOnly: no new data since the last picture.
    virtual bool DrawScene(bool repaintOnly) = 0;
    // A two-dimensional projection for the current client size: x -0.5 to 0.5 times the aspect, y 0 to 1.
    virtual bool SetOrthoProjection();
    // Stores the size (0 becomes 1); when ready, a viewport one pixel larger and a 61.93 degree
    // perspective, then a redraw.
    virtual bool ResizeScene(int cx, int cy);

    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }
    unsigned FontListBase() const { return m_fontBase; }
    int CharWidth(int code) const { return m_charWidths[size_t(code & 0xFF)]; }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void showEvent(QShowEvent* event) override;

    // The facts of the context Qt made; tests stand in for a driver that lacks something.
    virtual GLContextFacts QueryContext();
    // The display's own GL state, after InitGLState; false when it cannot draw.
    virtual bool InitScene() { return true; }
    // The display's GL objects, while the context is current, before it goes.
    virtual void ReleaseScene() {}

    // Makes this surface's context current; false when it has none.
    bool MakeCurrent();
    // The next paint draws the picture; newData tells DrawScene why.
    void RequestDraw(bool newData);
    void StoreClientSize(int cx, int cy);
    void SetViewport(int x, int y, int w, int h);
    // A message box once the current GL call has returned; an empty caption is the program's.
    void ReportLater(const QString& caption, const QString& text, MsgIcon icon);
    void SetReady(bool ready) { m_ready = ready; }

private:
    void ForgetContext();

    bool m_ready = false;
    unsigned m_fontBase = 0;
    std::array<int, 256> m_charWidths{};
    int m_clientWidth = 1;
    int m_clientHeight = 1;
    // Qt sets its own viewport before each paint; the surface's is put back.
    std::array<int, 4> m_viewport{0, 0, 1, 1};
    bool m_newData = false;
    bool m_failureReported = false;
    QMetaObject::Connection m_contextGone;
};
