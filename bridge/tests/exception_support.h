// Catching the library's exception in tests.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "io/cad_exception.h"

namespace test_support {

// The kind of the exception that f raises (its message into *message), or
// -1 when f raises none.
template <class F> ostrel::ErrorKind kindOf(F f, std::string *message = nullptr)
{
    try {
        f();
    } catch (const ostrel::CadException &e) {
        if (message) *message = e.what();
        return e.Kind();
    }
    return static_cast<ostrel::ErrorKind>(-1);
}

// The exception that f raises; a test failure when it raises none.
template <class F> ostrel::CadException raised(F &&f)
{
    try {
        f();
    } catch (const ostrel::CadException &e) {
        return e;
    }
    ADD_FAILURE() << "no exception";
    return ostrel::CadException(ostrel::ErrorKind::InvalidOperation, "none");
}

// The message of the exception that f raises, or "(no error)" when it raises none.
template <class F> std::string messageOf(F f)
{
    try {
        f();
    } catch (const ostrel::CadException &e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace test_support
