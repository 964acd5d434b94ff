// A failure of a publishing command that ends it: the text says what and where.
#pragma once

#include <stdexcept>

class PublishError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
