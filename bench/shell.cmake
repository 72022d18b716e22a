# The shell: reading and showing a bookshelf of 2,000 books, made by the maker or generated, and
# the shelf against a floor that reads the same summaries on SQLCipher used bare.
tavio_add_benchmark(shell_bench SOURCES shell_bench.cpp LIBS tavio_shellui tavio_shelffixture tavio_makerbooktestkit
                    PkgConfig::BENCH_SQLCIPHER)
target_compile_definitions(shell_bench PRIVATE SQLITE_HAS_CODEC)
