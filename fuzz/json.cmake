idq_fuzz_target(fuzz_json JsonFuzz.cpp)
target_link_libraries(fuzz_json PRIVATE idq_json idq_text)
