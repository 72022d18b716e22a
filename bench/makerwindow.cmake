# The interactive maker's window against the batch road on the generated 10 MB novel, in one
# process: from the material chosen to the book written.
tavio_add_benchmark(makerwindow_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/makerwindow_bench.cpp
                    LIBS tavio_makerwindows)
target_compile_definitions(makerwindow_bench PRIVATE TAVIO_APP_DIR="${TAVIO_APP_DIR}")
add_dependencies(makerwindow_bench Bindra)
