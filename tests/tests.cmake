marl_add_test(test_platform SOURCES tests/platform/AppMessageTest.cpp LIBS marl_core)
marl_add_test(test_report_parsers SOURCES tests/monitor/ReportParsersTest.cpp LIBS marl_core)
marl_add_test(test_system_report SOURCES tests/monitor/SystemReportTest.cpp LIBS marl_ui)
