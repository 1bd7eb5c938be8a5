// Stands for GoogleTest's header in the build: compiled with the test objects' flags, this
// source's object is that header precompiled (see cmake/make_test_pch), which every test
// object reads in place of parsing the header again.
#include <gtest/gtest.h>
