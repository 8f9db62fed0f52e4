marl_add_bench(bench_codec SOURCES bench/CodecBench.cpp LIBS netutils)
marl_add_bench(bench_client SOURCES bench/ClientBench.cpp LIBS remotemarl)
marl_add_bench(bench_waterfall_addline SOURCES bench/waterfall/AddLineBench.cpp LIBS marl_core)
marl_add_bench(bench_waterfall_road SOURCES bench/waterfall/RoadBench.cpp LIBS marl_ui)
