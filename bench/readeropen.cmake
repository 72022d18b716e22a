# Opening a book in the reader: the sample book against a 10,500-page novel, in the real main
# window (offscreen) to the first painted spread and as whole processes. Both books are made by
# the batch maker of the application folder.
tavio_add_benchmark(readeropen_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/readeropen_bench.cpp
                    LIBS tavio_readerwindow)
target_compile_definitions(readeropen_bench PRIVATE TAVIO_APP_DIR="${TAVIO_APP_DIR}"
                                                    TAVIO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(readeropen_bench Bindra Tavio)
