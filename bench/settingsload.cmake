# The start with a settings file of 100,000 sections (the book test kit's) against the start with
# the file the programs write: the file parsed in-process, the reader to its first painted spread,
# the batch maker from start to exit, the shell and the skinned tools to their main windows, and a
# skinned dialog opened twice in-process.
tavio_add_benchmark(settingsload_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/settingsload_bench.cpp
                    LIBS tavio_booktestkit tavio_gui)
target_compile_definitions(settingsload_bench PRIVATE TAVIO_APP_DIR="${TAVIO_APP_DIR}"
                                                      TAVIO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(settingsload_bench Bindra Pembry Tavio Glenta Plaito Snipra Vocami)
foreach(data_target skins toolbar_pictures)
  if(TARGET ${data_target})
    add_dependencies(settingsload_bench ${data_target})
  endif()
endforeach()
