#pragma once

#include "gl/ColourRamp.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// The water-column fan of the latest multibeam ping, without a window: the beam angles and the arc they
// span, the image turned into the texels of a 512 x 1024 texture, the bottom detections, and the
// projection that fits the fan into a window. The wedge display draws what this holds.
//
// Angles are measured from the horizontal (x = cos, y = sin), the fan running from the first beam down
// to the last, through 2 pi when it wraps. Image columns and bottom detections pair with the angles in
// reverse order: column (beam count - 1 - i) lies on beam i.
class CWedgeModel
{
public:
    static constexpr unsigned MaxBeams = 1024;
    static constexpr unsigned MaxArcPoints = 4096;
    static constexpr unsigned TextureWidth = 512;
    static constexpr unsigned TextureHeight = 1024;
    static constexpr size_t TextureBytes = size_t(TextureWidth) * TextureHeight * 4; // 2 MiB

    struct Box
    {
        double left, right, bottom, top;
    };

    CWedgeModel();

    // Non-finite ranges are ignored.
    void SetDisplayRange(double metres);
    double DisplayRange() const { return m_displayRange; }

    // n angles (radians) from index 0, the first and last of the beams in use and their count (0: all
    // beams). Only the first MaxBeams angles are kept. An empty input, or one with an angle that is not
    // finite, is refused and the geometry stays as it was.
    bool SetBeamAngles(unsigned n, double first, double last, const float* angles, unsigned count);
    // The travel times of a ping (count of them, seconds) and the sound speed to turn them into ranges.
    void SetBeamTimes(const float* times, unsigned count, double soundSpeed);
    // beams x samples bytes, row r holding sample r of every beam: the first image-beams bytes of every
    // row become texels from the texture's top-left corner. Ignored without beams or samples; refused
    // (the last image stays) when larger than the texture.
    bool TakeImage(const uint8_t* data, unsigned beams, unsigned samples);

    // The palette the samples are coloured with; mode 0 (the one the display is given) is the ramps from
    // near-black blue at 0 to light yellow at 255.
    void SetPalette(uint32_t mode, uint8_t offset, uint8_t gain);
    const std::array<uint8_t, 4>& PaletteColour(int slot) const { return m_palette[size_t(slot)]; }

    // Texels of the whole texture, RGBA, TextureWidth to a row.
    const uint8_t* Texels() const { return m_texels.get(); }
    // The part the latest image filled: rows of (image beams + 3) truncated to a multiple of 4 texels.
    unsigned UploadWidth() const { return (m_imageBeams + 3) & ~3u; }
    unsigned UploadRows() const { return m_imageSamples; }

    bool GeometryReady() const { return m_geometryReady; }
    bool ImageReceived() const { return m_imageReceived; }
    // The image is drawn only when its beams match the angles'.
    bool CanDrawImage() const
    {
        return m_geometryReady && m_imageReceived && m_imageBeams == m_beamCount && m_vertexCount >= 2;
    }

    unsigned BeamCount() const { return m_beamCount; }
    unsigned FirstValidBeam() const { return m_firstValid; }
    unsigned VertexCount() const { return m_vertexCount; }
    double ArcX(unsigned v) const { return m_arcX[v]; }
    double ArcY(unsigned v) const { return m_arcY[v]; }
    double Aperture() const { return m_aperture; }
    double FirstAngle() const { return m_firstAngle; }
    double LastAngle() const { return m_lastAngle; }
    double WedgeTop() const { return m_wedgeTop; }
    double WedgeBottom() const { return m_wedgeBottom; }
    unsigned ImageBeams() const { return m_imageBeams; }
    unsigned ImageSamples() const { return m_imageSamples; }
    float BeamTime(unsigned i) const { return m_times[i]; }
    double SoundSpeed() const { return m_soundSpeed; }

    // The orthographic box for a window of width x height pixels.
    Box Projection(int width, int height) const;

    // Texture coordinates of arc point v (and of the apex vertex beside it), and of the last sample.
    double TextureS(unsigned v) const;
    double TextureT() const { return m_imageSamples / double(TextureHeight); }

    // Edges, nadir line and rings: not for an empty or too narrow fan.
    bool GridDrawn() const { return m_gridOn && m_beamCount > 0 && m_aperture >= 0.1; }
    // The dotted nadir line runs on x = 0 between these.
    double NadirLow() const { return m_wedgeBottom < -0.95 ? -1.0 : 0.0; }
    double NadirHigh() const { return m_wedgeTop > 0.95 ? 1.0 : 0.0; }
    // Radius of ring k (0 to 4): 1.0 and then 0.2 (single precision) less each time.
    static double RingRadius(int k);
    // Where the two labels of the ring at radius r go, for a label w wide and h high.
    void RingLabelPlaces(double r, double w, double h, double& x1, double& y1, double& x2, double& y2) const;

    // Bottom detection of beam i, inside the arc, at radius (time x speed / 2) / display range. False when
    // the beam has none there: no time, a range of 0 or less, or at or beyond the display range.
    bool BottomPoint(unsigned i, double& x, double& y) const;

    void SetGridOn(bool on) { m_gridOn = on; }
    void SetBottomPointsOn(bool on) { m_bottomPointsOn = on; }
    void SetBeamOrderReversed(bool on) { m_reversed = on; }
    bool BottomPointsOn() const { return m_bottomPointsOn; }

private:
    void ComputeWedgeGeometry();
    void BuildPalette();

    double m_wedgeBottom = 0.0, m_wedgeTop = 0.0;
    bool m_reversed = false;
    bool m_gridOn = false;
    bool m_bottomPointsOn = false;
    uint32_t m_paletteMode = 0;
    uint8_t m_paletteOffset = 0, m_paletteGain = 0;
    unsigned m_countInUse = 0;
    unsigned m_firstValid = 0;
    std::array<double, MaxArcPoints> m_arcY{};
    std::array<double, MaxArcPoints> m_arcX{};
    std::unique_ptr<uint8_t[]> m_texels;
    unsigned m_imageBeams = 0, m_imageSamples = 0;
    unsigned m_angleCount = 0;
    unsigned m_beamCount = 0;
    unsigned m_vertexCount = 0;
    double m_aperture = 0.0;
    double m_displayRange = 0.0;
    double m_firstAngle = 0.0, m_lastAngle = 0.0;
    std::array<float, MaxBeams> m_angles{};
    std::array<std::array<uint8_t, 4>, 256> m_palette;
    bool m_geometryReady = false;
    bool m_imageReceived = false;
    std::array<float, MaxBeams> m_times{};
    double m_soundSpeed = 1500.0;
};
