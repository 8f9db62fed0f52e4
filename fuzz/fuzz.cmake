marl_add_fuzz(fuzz_report_parsers SOURCES fuzz/FuzzReportParsers.cpp monitor/ReportParsers.cpp)
