marl_add_bench(bench_waterfall_addline SOURCES bench/waterfall/AddLineBench.cpp LIBS marl_core)
marl_add_bench(bench_intake SOURCES bench/app/IntakeBench.cpp LIBS marl_ui)
marl_add_bench(bench_waterfall_road SOURCES bench/waterfall/RoadBench.cpp LIBS marl_ui)
