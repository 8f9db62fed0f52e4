// The in-process fuzz entries of the parts whose whole programs are slow to fuzz (the settings loader
// with the window-place rule, the client's receiving side, plcsim's command handling for several
// consoles), and of the settings file beside the record, run in the normal build's tests over their
// seeds, every prefix of them and a few hundred mutations: they build against today's code, and the
// rules they check hold. Each entry aborts on a broken rule.
#include "FuzzEntry.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

int FuzzSettingsLoader(const uint8_t* data, size_t size);
int FuzzClientReceive(const uint8_t* data, size_t size);
int FuzzPlcServer(const uint8_t* data, size_t size);
int FuzzSettingsFile(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_seeds CORPUS-FOLDER\n");
        return 2;
    }
    struct Entry
    {
        const char* corpus;
        int (*run)(const uint8_t*, size_t);
    };
    const Entry entries[] = {{"fuzz_settings", FuzzSettingsLoader},
                             {"fuzz_client_receive", FuzzClientReceive},
                             {"fuzz_plcsim_server", FuzzPlcServer},
                             {"fuzz_settings_file", FuzzSettingsFile}};
    std::mt19937 random(24);
    for (const Entry& e : entries)
    {
        std::vector<std::vector<unsigned char>> seeds;
        for (const auto& file :
             std::filesystem::directory_iterator(std::filesystem::path(argv[1]) / e.corpus))
        {
            std::ifstream in(file.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (seeds.empty())
        {
            std::fprintf(stderr, "no seeds for %s\n", e.corpus);
            return 1;
        }
        size_t inputs = 0;
        for (const auto& s : seeds)
            for (size_t n = 0; n <= s.size(); n += 1 + s.size() / 200, ++inputs)
                e.run(s.data(), n);
        for (int i = 0; i < 300; ++i, ++inputs)
        {
            std::vector<unsigned char> b = seeds[random() % seeds.size()];
            for (int k = 0, n = 1 + int(random() % 8); k < n && !b.empty(); ++k)
                b[random() % b.size()] ^= uint8_t(1 + random() % 255);
            e.run(b.data(), b.size());
        }
        std::printf("%-20s %zu inputs\n", e.corpus, inputs);
    }
    return 0;
}
