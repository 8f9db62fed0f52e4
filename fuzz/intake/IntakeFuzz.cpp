// Any bytes as a data record and as a status record, wrapped in a sound header and CRC so the fuzzer
// reaches the dispatcher's own layout checks instead of stopping at the decoder.
#include "FuzzIntake.h"

#include "netutils/QvRecord.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
const uint32_t kTypes[] = {3000, 3001, 3100, 7000, 7001, 7004, 7006, 7011, 7500, 7503, 11000, 11002};
const uint32_t kDevices[] = {11000, 11001, 11002, 7};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRecordIntake& intake = FuzzIntake();
    for (int i = 0; i < CRecordIntake::ScalerCount; ++i)
        intake.Scaler(i).SetEnabled(true);

    if (size < 2)
        return 0;
    const uint32_t type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    const uint32_t device = kDevices[data[1] % (sizeof kDevices / sizeof kDevices[0])];
    CQvRecordWriter w(type, device);
    w.Bytes(data + 2, size - 2);
    std::vector<unsigned char> record = w.Finish();
    if (record.empty())
        return 0;
    CRecordIntake::DataCallback(&intake, record.data(), (unsigned long)record.size());
    intake.OnDataReady();
    CRecordIntake::StatusCallback(&intake, record.data(), (unsigned long)record.size());
    intake.OnStatusReady();
    // Raw bytes too, as a damaged link would hand them over.
    std::vector<unsigned char> raw(data, data + size);
    CRecordIntake::DataCallback(&intake, raw.data(), (unsigned long)raw.size());
    intake.OnDataReady();
    // Nobody runs the event loop here: the messages the callbacks posted would pile up.
    QCoreApplication::removePostedEvents(&intake);
    return 0;
}
