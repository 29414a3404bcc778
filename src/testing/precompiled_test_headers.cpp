// The library that compiles precompiled_test_headers.hpp; it holds no code of its own.
