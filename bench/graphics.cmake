# Pixel filters, colour matrices, path-gradient shadows and page-grid measuring on page-sized images.
tavio_add_benchmark(graphics_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphics_bench.cpp LIBS tavio_paint)
