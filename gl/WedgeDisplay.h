#pragma once

#include "gl/GLWindow.h"
#include "gl/WedgeModel.h"

#include <cstdint>

// The fan of the wedge imagery display: the water-column image of the latest ping, one spoke per beam
// from the sonar at the apex out to the display range at the arc, with the fan's edges, a dotted nadir
// line, five labelled range rings and each beam's bottom detection in green. The image lives in one
// 512 x 1024 texture allocated once; its samples are turned into palette colours on upload (the drivers
// it runs on offer no paletted textures) and each ping replaces only the part it covers.
class CWedgeDisplay : public CGLWindow
{
    Q_OBJECT
public:
    explicit CWedgeDisplay(QWidget* parent = nullptr);
    ~CWedgeDisplay() override;

    CWedgeModel& Model() { return m_model; }
    const CWedgeModel& Model() const { return m_model; }

    void SetDisplayRange(double metres);
    void SetBeamAngles(unsigned n, double first, double last, const float* angles, unsigned count);
    void SetBeamTimes(const float* times, unsigned count, double soundSpeed);
    void OnImageData(const uint8_t* data, unsigned beams, unsigned samples);
    void SetPalette(uint32_t mode, uint8_t offset, uint8_t gain);

    // The texture, once per context; false (and the display stays black) when it cannot be had.
    bool InitTexture();
    bool TextureReady() const { return m_textureOk; }

    bool DrawScene(bool repaintOnly) override;
    bool SetOrthoProjection() override;
    bool ResizeScene(int cx, int cy) override;

protected:
    bool InitScene() override;
    void ReleaseScene() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void SetWedgeProjection();
    void Upload();
    void DrawWedgeImage();
    void DrawRangeGrid();
    void DrawBottomPoints();

    CWedgeModel m_model;
    unsigned m_texture = 0;
    bool m_textureOk = false;
};
