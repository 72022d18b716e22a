# Paging a novel-sized GBK text with the maker's default grid.
tavio_add_benchmark(paging_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/paging_bench.cpp LIBS tavio_core)
