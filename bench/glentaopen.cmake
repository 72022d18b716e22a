# Glenta opening a long text (10 and 40 MB) in its window against the batch maker on the same file
# and against the maker's import alone: the ratios, and the growth from 10 to 40 MB.
tavio_add_benchmark(glentaopen_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/glentaopen_bench.cpp
                    LIBS tavio_glentawindow tavio_makercore)
target_compile_definitions(glentaopen_bench PRIVATE TAVIO_APP_DIR="${TAVIO_APP_DIR}")
add_dependencies(glentaopen_bench Bindra)
