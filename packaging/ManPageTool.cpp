// marl_manpage VERSION SOURCE OUT: writes the manual page of a program's plain-text source (ManPage.h) as
// roff to OUT. The build runs it for every program of the package.
#include "packaging/ManPage.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: marl_manpage VERSION SOURCE OUT\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "marl_manpage: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string roff, error;
    if (!manpage::ToRoff(source, argv[1], roff, error))
    {
        std::fprintf(stderr, "%s:%s\n", argv[2], error.c_str());
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << roff;
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "marl_manpage: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
