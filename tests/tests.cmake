marl_add_test(test_platform SOURCES tests/platform/AppMessageTest.cpp LIBS marl_core)
