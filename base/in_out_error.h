#pragma once
// Failures of file input and output (a file that cannot be opened, created, read, written or
// flushed), raised by the file objects of the base services with an English text that names the
// file and the system's reason.
#include <stdexcept>

namespace vx::base {

class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vx::base
