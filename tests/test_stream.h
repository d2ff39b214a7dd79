// A stream with a buffer of `size` bytes beside it, for the tests that
// open files through the platform layer themselves.
#ifndef TEST_STREAM_H
#define TEST_STREAM_H

#include "plat.h"

template <unsigned size> struct buffered_stream : plat_file {
    unsigned char bytes[size];
    buffered_stream()
    {
        plat_buffer(this, bytes, sizeof bytes);
    }
    buffered_stream(const buffered_stream &) = delete;
};

#endif
