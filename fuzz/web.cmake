idq_fuzz_target(fuzz_web WebFuzz.cpp)
target_link_libraries(fuzz_web PRIVATE idq_web idq_text)
