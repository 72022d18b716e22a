# Book database: the shell's bookshelf scan (summary and cover of 500 books, made by the maker or
# generated) and a maker writing a 10,000-page book in one transaction.
tavio_add_benchmark(bookdb_bench SOURCES bookdb_bench.cpp
                    LIBS tavio_bookdb tavio_makerbooktestkit PkgConfig::BENCH_SQLCIPHER)
target_compile_definitions(bookdb_bench PRIVATE SQLITE_HAS_CODEC)
