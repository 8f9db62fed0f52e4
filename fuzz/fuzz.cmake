marl_add_fuzz(fuzz_intake SOURCES fuzz/app/IntakeFuzz.cpp app/RecordIntake.cpp app/RecordQueue.cpp waterfall/DataScaler.cpp LIBS marl_ui)
marl_add_fuzz(fuzz_report_parsers SOURCES fuzz/FuzzReportParsers.cpp monitor/ReportParsers.cpp)
