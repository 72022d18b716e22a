# The page renderer: one double-page spread of a text page and of a picture page at 1920 x 1080,
# and the wallpaper with the book's shadow (anew, and through the window's cache), in milliseconds.
tavio_add_benchmark(renderer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/renderer_bench.cpp LIBS tavio_readerrender)
