# The tools side by side, each from its start to its main window, in one run.
tavio_add_benchmark(toolstart_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolstart_bench.cpp LIBS tavio_core)
target_compile_definitions(toolstart_bench PRIVATE TAVIO_APP_DIR="${TAVIO_APP_DIR}")
add_dependencies(toolstart_bench Glenta Plaito Snipra Vocami)
foreach(data_target skins toolbar_pictures)
  if(TARGET ${data_target})
    add_dependencies(toolstart_bench ${data_target})
  endif()
endforeach()
