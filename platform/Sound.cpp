/*
 * Plays wave resources by number: the first request for an id creates its QSoundEffect, and later
 * ones find and replay it.
 */
#include "platform/Sound.h"

#include <QSoundEffect>
#include <QUrl>

struct CQtSound::Effect
{
    explicit Effect(int resourceId) : id(resourceId) {}
    int id;
    QSoundEffect effect;
};

CQtSound::~CQtSound()
{
    for (Effect* e : m_effects)
        delete e;
}

void CQtSound::PlayWave(int resourceId)
{
    for (Effect* e : m_effects)
        if (e->id == resourceId)
        {
            e->effect.play();
            return;
        }
    auto* e = new Effect(resourceId);
    e->effect.setSource(QUrl(QStringLiteral("qrc:/res/%1.wav").arg(resourceId)));
    m_effects.push_back(e);
    // Loading may still be under way here; the sound then starts once it is ready.
    e->effect.play();
}

namespace platform
{
namespace
{
ISoundService* g_sound = nullptr;
CQtSound* g_real = nullptr;
} // namespace

ISoundService& Sound()
{
    if (g_sound)
        return *g_sound;
    // A static object would be destroyed at exit, after the application object; this one is never
    // deleted.
    if (!g_real)
        g_real = new CQtSound; // lives for the program; QSoundEffect must outlive its play
    return *g_real;
}

void SetSound(ISoundService* s)
{
    g_sound = s;
}
} // namespace platform
