# The equalizer tab's drawing and dragging costs (offscreen platform).
add_executable(equalizer_page_bench equalizer_page_bench.cpp)
target_link_libraries(equalizer_page_bench PRIVATE quorin_equalizer_page quorin_ui_base
                                                   benchmark::benchmark)
