idq_fuzz_target(fuzz_decode DecodeFuzz.cpp)
target_link_libraries(fuzz_decode PRIVATE idq_app idq_text)
