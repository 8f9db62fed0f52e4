// The multibeam windows' cost per ping on a real Mesa context (needs an X display: Xvfb).
//
// BM_WedgeImage: one 7011 image through the wedge display's upload (colour conversion into the texture
// buffer, one texture sub-image) and a whole picture (fan, grid, bottom points), against its floor: the
// plainest colour conversion of the same samples through a 256-entry table plus one glTexSubImage2D of
// the same texels. Each iteration runs both, so the ratio comes from one run on one machine state; the
// upload alone is counted apart from the picture.
//
// BM_BathyPing: one 7006 ping through the bathymetry processing and a whole picture.
#include "gl/BathyDisplay.h"
#include "gl/WedgeDisplay.h"

#include <GL/gl.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

CWedgeDisplay* g_wedge = nullptr;
CBathyDisplay* g_bathy = nullptr;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

std::vector<uint8_t> Image(unsigned beams, unsigned samples)
{
    std::mt19937 random(7011);
    std::vector<uint8_t> image(size_t(beams) * samples);
    for (auto& v : image)
        v = uint8_t(random());
    return image;
}

void BM_WedgeImage(benchmark::State& state)
{
    const unsigned beams = unsigned(state.range(0)), samples = unsigned(state.range(1));
    CWedgeDisplay& w = *g_wedge;
    // The third argument: with (1) or without (0) the grid's smoothed lines and labels.
    w.Model().SetGridOn(state.range(2) != 0);
    std::vector<float> angles(beams);
    for (unsigned i = 0; i < beams; ++i)
        angles[i] = float(4.71238898038469 - (-1.0 + 2.0 * i / (beams - 1)));
    w.SetBeamAngles(beams, angles.front(), angles.back(), angles.data(), 0);
    std::vector<float> times(beams, 0.03f);
    w.SetBeamTimes(times.data(), beams, 1500.0);
    const std::vector<uint8_t> image = Image(beams, samples);

    // The floor's own texture, table and texels.
    w.makeCurrent();
    GLuint floorTexture = 0;
    glGenTextures(1, &floorTexture);
    glBindTexture(GL_TEXTURE_2D, floorTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 512, 1024, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    uint32_t table[256];
    for (int i = 0; i < 256; ++i)
        std::memcpy(&table[i], w.Model().PaletteColour(i).data(), 4);
    std::vector<uint32_t> texels(size_t(beams) * samples);

    double full = 0, floor = 0, upload = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        w.makeCurrent();
        w.OnImageData(image.data(), beams, samples);
        glFinish();
        const auto tu = Clock::now();
        w.DrawScene(false);
        glFinish();
        const auto t1 = Clock::now();
        upload += Seconds(t0, tu);
        for (size_t i = 0; i < image.size(); ++i)
            texels[i] = table[image[i]];
        glBindTexture(GL_TEXTURE_2D, floorTexture);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(beams), GLsizei(samples), GL_RGBA, GL_UNSIGNED_BYTE,
                        texels.data());
        glFinish();
        const auto t2 = Clock::now();
        full += Seconds(t0, t1);
        floor += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    glDeleteTextures(1, &floorTexture);
    if (!w.Model().CanDrawImage())
        state.SkipWithError("the image was not drawn");
    const double n = double(state.iterations());
    state.counters["upload_draw_us"] = full / n * 1e6;
    state.counters["floor_us"] = floor / n * 1e6;
    state.counters["upload_us"] = upload / n * 1e6;
    state.counters["ratio"] = floor > 0 ? full / floor : 0.0;
}
BENCHMARK(BM_WedgeImage)
    ->Args({256, 512, 1})
    ->Args({512, 1024, 1})
    ->Args({256, 512, 0})
    ->Args({512, 1024, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_BathyPing(benchmark::State& state)
{
    const unsigned beams = unsigned(state.range(0));
    CBathyDisplay& b = *g_bathy;
    b.Profile().SetBeamSpacing(120.0 / (beams - 1));
    std::mt19937 random(7006);
    std::uniform_real_distribution<double> relief(-0.5, 0.5);
    std::vector<float> times(beams);
    for (unsigned i = 0; i < beams; ++i)
    {
        const double angle = std::abs(-60.0 + 120.0 * i / (beams - 1)) * 0.017453292519943295;
        times[i] = float(2.0 * (12.0 + relief(random)) / std::cos(angle) / 1490.0);
    }
    for (auto _ : state)
    {
        b.makeCurrent();
        b.OnPing(times.data(), beams);
        b.DrawScene(false);
        glFinish();
    }
    if (b.Profile().SoundingCount() != beams)
        state.SkipWithError("the ping was not taken");
}
BENCHMARK(BM_BathyPing)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CWedgeDisplay wedge;
    CBathyDisplay bathy;
    wedge.resize(560, 420);
    bathy.resize(560, 420);
    wedge.Model().SetBottomPointsOn(true);
    wedge.Model().SetBeamOrderReversed(true);
    wedge.SetPalette(0, 0, 0);
    wedge.SetDisplayRange(50.0);
    bathy.SetDepthPalette();
    wedge.show();
    bathy.show();
    QElapsedTimer waited;
    waited.start();
    while ((!wedge.isValid() || !bathy.isValid()) && waited.elapsed() < 5000)
    {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    if (!wedge.IsReady() || !wedge.TextureReady() || !bathy.IsReady())
    {
        std::fprintf(stderr, "no OpenGL context\n");
        return 1;
    }
    g_wedge = &wedge;
    g_bathy = &bathy;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
