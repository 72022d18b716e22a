# Opening a book in the reader: the sample book against a 10,500-page novel and against generated
# books of 100,000 and 1,000,000 pages, in the real main window (offscreen) to the first painted
# spread and as whole processes, the memory of a long book's page list and its time against the
# same select on SQLCipher used bare, and the reader's first start in a new home against a later
# one. The sample book and the novel are made by the batch maker of the application folder.
tavio_add_benchmark(readeropen_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/readeropen_bench.cpp
                    LIBS tavio_readerwindow PkgConfig::BENCH_SQLCIPHER)
target_compile_definitions(readeropen_bench PRIVATE TAVIO_APP_DIR="${TAVIO_APP_DIR}"
                                                    TAVIO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" SQLITE_HAS_CODEC)
add_dependencies(readeropen_bench Bindra Tavio)
