# The text tools on a 10 MB novel: the status-line byte count and the table it reads, the
# conversion to GBK with characters GBK lacks against the same without, find, replace all and the
# line tools of the text tool, and the combiner's merge of the novel split into chapter files.
tavio_add_benchmark(glenta_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/glenta_bench.cpp LIBS tavio_glenta)
