# One page-turn frame of a 1920 x 1080 spread (curl from either edge, the cross-fade), and a whole
# turn reporting its longest and median frame: the animation must run far below its 25 ms hold.
tavio_add_benchmark(pageturn_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/pageturn_bench.cpp LIBS tavio_readerview)
