// Any bytes as a ".sqv" file played step by step as the playback timer would, through the intake the
// player feeds: every record handed on must be sound, and the file must end in the two failed reads that
// stop the timer, however it is cut or damaged.
#include "FuzzIntake.h"
#include "FuzzTemp.h"

#include "netutils/QvProtocol.h"
#include "playback/QvFilePlayer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
CRecordIntake* g_intake = nullptr;
uint64_t g_records = 0;

void OnRecord(void*, unsigned char* bytes, unsigned long length)
{
    if (CQvProtocol::Check(bytes, length) != QvCheck::Ok)
    {
        std::fprintf(stderr, "the player handed on an unsound record of %lu bytes\n", length);
        std::abort();
    }
    ++g_records;
    CRecordIntake::DataCallback(g_intake, bytes, length);
    g_intake->OnDataReady();
}

// Steps until the end of the file stopped the player; a bound past the records the bytes can hold.
void PlayToTheEnd(CQvFilePlayer& player, size_t size)
{
    const size_t bound = size / QV_MIN_RECORD + 4;
    int previous = 0;
    for (size_t i = 0; i < bound; ++i)
    {
        player.Step();
        if (previous == 1 && player.FailedReads() == 0)
            return;
        previous = player.FailedReads();
    }
    std::fprintf(stderr, "%zu bytes did not end within %zu steps\n", size, bound);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRecordIntake& intake = FuzzIntake();
    static CQvFilePlayer player;
    static const std::string path = FuzzTempPath("input.sqv");
    static bool ready = false;
    if (!ready)
    {
        g_intake = &intake;
        player.Init(nullptr, &OnRecord);
        ready = true;
    }

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (!player.Open(path))
        return 0;
    const uint64_t start = g_records;
    PlayToTheEnd(player, size);
    const uint64_t firstPass = g_records - start;
    // Played again from the start, as "Rewind" does: the same records again.
    if (!player.Rewind())
        std::abort();
    PlayToTheEnd(player, size);
    if (g_records - start - firstPass != firstPass)
    {
        std::fprintf(stderr, "the replay gave %llu records, the first pass %llu\n",
                     (unsigned long long)(g_records - start - firstPass), (unsigned long long)firstPass);
        std::abort();
    }
    player.Close();
    QCoreApplication::removePostedEvents(&intake);
    return 0;
}
