#pragma once
// Long work of a page runs on a worker thread while the page's own thread keeps the window
// answering, as the scanner pages do for their walks and comparisons.
#include <exception>
#include <functional>
#include <thread>

namespace vx::filetools {

// Runs Work on Worker and calls Pump(pass) about every 50 ms until Work has ended (the first
// pass is 1). Worker is joined on every way out, also when Pump throws, so Work never outlives
// what it borrowed from the caller. What Work threw is returned, not thrown, so the caller can
// keep a partial result first.
std::exception_ptr RunWhilePumping(std::thread& Worker, const std::function<void()>& Work,
                                   const std::function<void(int Pass)>& Pump);

}  // namespace vx::filetools
