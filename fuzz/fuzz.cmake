marl_add_fuzz(fuzz_report_parsers SOURCES fuzz/FuzzReportParsers.cpp monitor/ReportParsers.cpp)
marl_add_fuzz(fuzz_waterfall_image SOURCES fuzz/FuzzWaterfallImage.cpp waterfall/WaterfallImage.cpp waterfall/DibBuffer.cpp waterfall/LineHistory.cpp)
