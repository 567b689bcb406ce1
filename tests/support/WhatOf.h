#pragma once

#include <exception>
#include <functional>
#include <string>

namespace mirsand::test {

// Runs work; the what() of the std::exception it throws, the text a test framework reports for
// it, or "nothing thrown". Anything that is no std::exception goes on up.
inline std::string WhatOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &failure) {
        return failure.what();
    }
    return "nothing thrown";
}

// Work that throws a copy of failure.
template<typename Failure>
std::function<void()> Throwing(Failure failure)
{
    return [failure] { throw failure; };
}

} // namespace mirsand::test
