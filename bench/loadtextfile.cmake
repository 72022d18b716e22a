# LoadTextFile on generated 10 MB novel-like texts (GBK, UTF-8, UTF-16), in MB/s.
tavio_add_benchmark(loadtextfile_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/loadtextfile_bench.cpp LIBS tavio_core)
