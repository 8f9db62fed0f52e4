marl_add_test(test_platform SOURCES tests/platform/AppMessageTest.cpp LIBS marl_core)
marl_add_test(test_waterfall_image SOURCES tests/waterfall/WaterfallImageTest.cpp LIBS marl_core)
marl_add_test(test_dryendconfig SOURCES tests/app/DryEndConfigTest.cpp LIBS marl_core)
