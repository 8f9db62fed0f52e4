#ifdef MARL_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
// Tests of the core link no widget library: a core application is all they get.
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <cstring>
#include <gtest/gtest.h>

namespace testenv
{
void Init();
void Cleanup();
} // namespace testenv

int main(int argc, char** argv)
{
    // Listing the tests must work without any display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
        {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    testenv::Init();
    int rc;
    {
        TestApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    testenv::Cleanup();
    return rc;
}
