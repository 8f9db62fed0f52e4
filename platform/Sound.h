#pragma once

#include <vector>

// Plays one of the system's wave resources without waiting for it; silent where no audio device exists.
class ISoundService
{
public:
    virtual ~ISoundService() = default;
    virtual void PlayWave(int resourceId) = 0;
};

// QSoundEffect over the wave resources in res/ (":/res/<id>.wav").
class CQtSound : public ISoundService
{
public:
    ~CQtSound() override;
    void PlayWave(int resourceId) override;

private:
    struct Effect;
    std::vector<Effect*> m_effects;
};

// For tests: remembers what would have been played.
class CFakeSound : public ISoundService
{
public:
    std::vector<int> played;
    void PlayWave(int resourceId) override { played.push_back(resourceId); }
};

namespace platform
{
ISoundService& Sound();
void SetSound(ISoundService* s); // not owned; null restores the real one
} // namespace platform
