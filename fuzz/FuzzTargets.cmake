# The fuzz targets and the library each tests; used by fuzz/CMakeLists.txt (libFuzzer build) and
# tests/reliability/CMakeLists.txt (CTest replay drivers). fuzz/make_corpus.sh uses the same names.
set(LUMEVARA_FUZZ_TARGETS encoding loader tokenizer bracket editor)
set(LUMEVARA_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(lumevara_fuzz_encoding_SOURCE ${CMAKE_CURRENT_LIST_DIR}/EncodingFuzz.cpp)
set(lumevara_fuzz_encoding_LIBS lumevara_document)
set(lumevara_fuzz_loader_SOURCE ${CMAKE_CURRENT_LIST_DIR}/LoaderFuzz.cpp)
set(lumevara_fuzz_loader_LIBS lumevara_document)
set(lumevara_fuzz_tokenizer_SOURCE ${CMAKE_CURRENT_LIST_DIR}/TokenizerFuzz.cpp)
set(lumevara_fuzz_tokenizer_LIBS synedit_model)
set(lumevara_fuzz_bracket_SOURCE ${CMAKE_CURRENT_LIST_DIR}/BracketFuzz.cpp)
set(lumevara_fuzz_bracket_LIBS synedit_model)
set(lumevara_fuzz_editor_SOURCE ${CMAKE_CURRENT_LIST_DIR}/EditorFuzz.cpp)
set(lumevara_fuzz_editor_LIBS synedit_model)
