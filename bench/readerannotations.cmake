# Leaving a page of the reader's real window (offscreen) whose 500 annotations were all changed,
# against a plain turn between two pages without annotations, on a book the maker made, and what
# it adds against the same writes on SQLCipher used bare.
tavio_add_benchmark(readerannotations_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/readerannotations_bench.cpp
                    LIBS tavio_readerwindow tavio_makerbooktestkit PkgConfig::BENCH_SQLCIPHER)
target_compile_definitions(readerannotations_bench PRIVATE TAVIO_APP_DIR="${TAVIO_APP_DIR}" SQLITE_HAS_CODEC)
add_dependencies(readerannotations_bench Tavio)
