# The maker's road for a generated 10 MB (and 20 MB) GBK novel: import, paging, table of contents, book writing.
tavio_add_benchmark(makercore_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/makercore_bench.cpp LIBS tavio_makercore tavio_bookdb)
