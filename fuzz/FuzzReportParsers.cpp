// Every report parser on any text: nothing may be read past the text, whatever its shape.
#include "monitor/ReportParsers.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly size bytes, so that the sanitizer sees any read past the end.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string_view view(text.data(), text.size());
    report::ParseVersion(view);
    LoggingState state;
    if (report::ParseLogging(view, state))
        report::FolderOf(state.fileName);
    for (const auto& m : report::ParseModules(view))
        report::FormatVersion(m.version);
    report::ParseRunList(view);
    report::ParseHealth(view);
    report::ParsePulseFiles(view);
    return 0;
}
