# The interactive maker's window against the batch road on a 6 MB novel of real Chinese writing, in one
# process: from the material chosen to the book written.
tavio_add_benchmark(makerwindow_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/makerwindow_bench.cpp
                    LIBS tavio_makerwindows tavio_chinesetext)
target_compile_definitions(makerwindow_bench PRIVATE TAVIO_APP_DIR="${TAVIO_APP_DIR}")
add_dependencies(makerwindow_bench Bindra)
