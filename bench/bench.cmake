marl_add_bench(bench_codec SOURCES bench/CodecBench.cpp LIBS netutils)
marl_add_bench(bench_client SOURCES bench/ClientBench.cpp LIBS remotemarl)
