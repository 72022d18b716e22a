# The batch maker as whole processes on 10 MB and 20 MB novels of real Chinese writing, on every
# core and on one: seconds, peak memory, the ratio to the single-core zlib floor of the book's
# pages, and the growth from 10 to 20 MB; and a folder of pictures made into a comic against decoding
# them once on one core.
tavio_add_benchmark(batchmaker_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/batchmaker_bench.cpp
                    LIBS tavio_bookdb tavio_core tavio_chinesetext)
target_compile_definitions(batchmaker_bench PRIVATE TAVIO_APP_DIR="${TAVIO_APP_DIR}")
add_dependencies(batchmaker_bench Bindra)
