# The shell: reading and showing a bookshelf of 2,000 generated books.
tavio_add_benchmark(shell_bench SOURCES shell_bench.cpp LIBS tavio_shellui tavio_shelffixture)
