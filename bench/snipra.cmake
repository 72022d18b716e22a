# The picture cutter on a scanned double page (4960 x 3508 JPEG): one cut into two halves at the
# default quality, and the preview decoded straight to the box.
tavio_add_benchmark(snipra_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/snipra_bench.cpp LIBS tavio_snipracore)
